/*
 * Ties a rule engine to its scene and gives it one narrow way to reach the scene's tables.
 * CreateLogic looks the kind word up in the factory and binds the new logic, which runs its Init;
 * after that Update runs DoUpdateF once per call. Both entries raise the scene's mLogicRunning
 * before the kind's code and call LogicFinished after it, so a logic replaced by its own script
 * statement outlives that code. The remaining methods mostly forward to the scene and add the
 * checks that the kinds would otherwise repeat.
 */
#include "game/minigames/MgLogicBase.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/Image.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"
#include "game/script/QuestCmdSupport.h"

#include <algorithm>

namespace Vell {

namespace {

// Takes a picture off every record that shows it: the scene's objects and text pads, and the application's flights.
void ForgetImage(Quest& quest, const Image* image) {
    // One picture can sit in several slots of the same object, so all four are compared.
    const auto clear = [image](QuestObject& o) {
        for (Image** slot : {&o.mImage, &o.mHoverImage, &o.mPressedImage, &o.mClickMask})
            if (*slot == image)
                *slot = nullptr;
    };
    for (int i = 0; i < quest.mObjectCount; ++i)
        clear(quest.mObjects[static_cast<size_t>(i)]);
    for (int i = 0; i < quest.mStringCount; ++i)
        if (quest.mStrings[static_cast<size_t>(i)].mPadImage == image)
            quest.mStrings[static_cast<size_t>(i)].mPadImage = nullptr;
    if (quest.mApp)
        for (int i = 0; i < quest.mApp->mFlightCount; ++i)
            clear(quest.mApp->mFlights[static_cast<size_t>(i)]);
}

} // namespace

// The body runs before the members are destroyed, so the owned pictures still exist while their
// addresses are compared and taken off the scene.
c_MgLogicBase::~c_MgLogicBase() {
    for (c_MgLogicBase** slot : mPublished)
        if (*slot == this)
            *slot = nullptr;
    // A logic that was made but not bound has no scene to clean up.
    if (mQuest)
        for (const auto& image : mOwnedImages)
            ForgetImage(*mQuest, image.get());
}

void c_MgLogicBase::Bind(Quest* quest, bool autoUpdate) {
    mQuest = quest;
    mAutoUpdate = autoUpdate;
    mApp = quest->mApp;
    // A press made before the binding must not count as the first click of the new game.
    quest->mButtonPressed = {};
    ++quest->mLogicRunning;
    // Init already reads through mQuest and mApp, so both are set before it.
    Init();
    quest->LogicFinished();
}

void c_MgLogicBase::Update(float step) {
    // A statement the step runs ("mg_logic" among a game's animation lines) would step it again from inside, and
    // that step would run the same lines: refused, so that a script slip cannot recurse without end.
    if (mStepping) {
        mQuest->ReportError("Logic step called from inside its own step");
        return;
    }
    mStepping = true;
    ++mQuest->mLogicRunning;
    DoUpdateF(step);
    // The flag is reset before LogicFinished, because a logic retired during the step may be
    // deleted there; no member may be used after that call.
    mStepping = false;
    mQuest->LogicFinished();
}

int c_MgLogicBase::GetCounter(const std::string& name) {
    return mQuest->mCounters[static_cast<size_t>(mQuest->FindCounter(name))].mValue;
}

double c_MgLogicBase::GetCounterF(const std::string& name) {
    return mQuest->mCounters[static_cast<size_t>(mQuest->FindCounter(name))].mDouble;
}

// A counter holds a whole and a fractional value. Both are written, so that after setting 3
// GetCounter gives 3 and GetCounterF gives 3.0.
void c_MgLogicBase::SetCounter(const std::string& name, int value) {
    QuestCounter& counter = mQuest->mCounters[static_cast<size_t>(mQuest->FindCounter(name))];
    counter.mDouble = value;
    counter.mValue = value;
}

// The result refers to the scene's own text: writing through it changes the script's variable.
std::string& c_MgLogicBase::GetStringVar(const std::string& name) {
    return mQuest->mStrings[static_cast<size_t>(mQuest->FindString(name))].mText;
}

// "a|b" becomes "a|b|" in the variable itself and stays so, while an empty text stays empty and
// thus means no items.
std::string& c_MgLogicBase::GetListVar(const std::string& name) {
    std::string& text = GetStringVar(name);
    if (!text.empty() && text.back() != '|')
        text += '|';
    return text;
}

// "a||b" gives "a", an empty line and "b"; "a|" gives only "a", because nothing is left after the
// last bar.
void c_MgLogicBase::SplitLines(const std::string& name, std::vector<std::string>& lines) {
    lines.clear();
    const std::string& text = GetStringVar(name);
    size_t start = 0;
    for (size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start)) {
        lines.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
}

void c_MgLogicBase::ReadIntVector4(const std::string& name, std::vector<int>& values) {
    values.clear();
    // A copy: converting an item may run the expression language, which may write texts.
    const std::string text = GetStringVar(name);
    size_t start = 0;
    // Each item adds one value, starting from 0, so the count checked below is the number of
    // items. "1,2,3," has three, since an empty rest adds none, and is reported.
    const auto append = [&](const std::string& item) {
        int value = 0;
        mQuest->ArgToInt(item, value);
        values.push_back(value);
    };
    for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
        append(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < text.size())
        append(text.substr(start));
    if (values.size() != 4)
        mQuest->ReportError(StrFormat("Size of vector %s must be %d elements. Found: %d", name.c_str(), 4,
                                      static_cast<int>(values.size())));
}

int c_MgLogicBase::EvalInt(const std::string& text) {
    int value = 0;
    mQuest->ArgToInt(text, value);
    return value;
}

// Testing and removing together make a signal count once; the script has to set it again for
// another round.
bool c_MgLogicBase::ConsumeSignal(const std::string& name) {
    if (!mQuest->EvalCondition(name))
        return false;
    mQuest->RemoveNote(name);
    return true;
}

// The object is handed over by name through the script's own "reference" statement, so it must
// carry the name the script knows.
void c_MgLogicBase::ReferenceObject(const std::string& reference, const QuestObject& object) {
    mQuest->ExecuteWords({"reference", reference, object.mName});
}

void c_MgLogicBase::RunLines(const std::vector<std::string>& lines) {
    // Each statement is copied first: a statement may replace this logic, whose lines would then go with it once
    // the step unwinds; the list itself stays alive until then.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string statement = lines[i];
        mQuest->Execute(statement);
    }
}

bool c_MgLogicBase::DrawRandom(int range, const std::string& what, int& out) {
    out = 0;
    // The range is checked before the generator is called, so a refused draw does not advance the
    // random sequence.
    if (range <= 0) {
        mQuest->ReportError(StrFormat("Nothing to choose from for %s: the count is %d", what.c_str(), range));
        return false;
    }
    out = RandomInt(range);
    return true;
}

QuestObject& c_MgLogicBase::Object(const std::string& name) {
    return mQuest->mObjects[static_cast<size_t>(mQuest->find_obj(name))];
}

// Index 0 stands for the null object, so only indices above 0 count as found.
QuestObject* c_MgLogicBase::ObjectQuiet(const std::string& name) {
    const int index = mQuest->FindObjectQuiet(name);
    return index > 0 ? &mQuest->mObjects[static_cast<size_t>(index)] : nullptr;
}

QuestObject* c_MgLogicBase::MakeObject(const std::string& name) {
    if (FreeObjectSlots() <= 0) {
        mQuest->MakeObject(std::string(), name, false, false);  // the scene reports its full table
        return nullptr;
    }
    mQuest->MakeObject(std::string(), name, false, false);
    // mItObject is read right after the creation, before another statement can point it elsewhere.
    return &mQuest->mObjects[static_cast<size_t>(mQuest->mItObject)];
}

int c_MgLogicBase::FreeObjectSlots() const { return Quest::kMaxObjects - mQuest->mObjectCount; }

void c_MgLogicBase::PutObject(QuestObject& object, double x, double y) {
    object.mX = object.mSlideTargetX = x;
    object.mY = object.mSlideTargetY = y;
    // A child's place in the world follows its parent's at the scene's next transformation pass.
    if (object.mParent <= 0) {
        object.mWorldX = x;
        object.mWorldY = y;
    }
}

Image* c_MgLogicBase::DrawableImage(QuestObject& object) { return WritableImage(*mQuest, object); }

bool c_MgLogicBase::HitTest(const QuestObject& object, int x, int y) {
    return mQuest->HitTestObject(object.mIndex, x, y, -1);
}

void c_MgLogicBase::Post(const std::string& name) { mQuest->Post(name); }

void c_MgLogicBase::AddNote(const std::string& name) { mQuest->AddNote(name); }

void c_MgLogicBase::RemoveNote(const std::string& name) { mQuest->RemoveNote(name); }

void c_MgLogicBase::Run(const std::string& statement) {
    const std::string copy = statement;  // the statement may replace this logic and whatever held the text
    mQuest->Execute(copy);
}

void c_MgLogicBase::RemoveTimer(const std::string& name) {
    const int index = mQuest->FindTimerQuiet(name);
    if (index > 0)
        mQuest->RemoveTimer(index);
}

int c_MgLogicBase::MouseX() const { return mQuest->mMouseX; }

int c_MgLogicBase::MouseY() const { return mQuest->mMouseY; }

bool c_MgLogicBase::LeftPressed() const { return mQuest->mButtonPressed[0]; }

void c_MgLogicBase::PublishInstance(c_MgLogicBase** slot) {
    *slot = this;
    // A slot is listed once, even when the instance publishes itself there repeatedly.
    if (std::find(mPublished.begin(), mPublished.end(), slot) == mPublished.end())
        mPublished.push_back(slot);
}

// The returned pointer stays valid when the list grows: growing moves the owning pointers, not the
// pictures.
Image* c_MgLogicBase::OwnImage(std::unique_ptr<Image> image) {
    mOwnedImages.push_back(std::move(image));
    return mOwnedImages.back().get();
}

void LogicFactory::Add(const std::string& word, LogicMaker maker) {
    Remove(word);
    mRows.emplace_back(word, std::move(maker));
}

void LogicFactory::Remove(const std::string& word) {
    mRows.erase(std::remove_if(mRows.begin(), mRows.end(), [&](const auto& row) { return row.first == word; }),
                mRows.end());
}

// Add keeps one row per word, so the first match is the only one. The caller takes over the new
// logic.
c_MgLogicBase* LogicFactory::Make(const std::string& word) const {
    for (const auto& [kind, maker] : mRows)
        if (kind == word)
            return maker();
    return nullptr;
}

LogicFactory& LogicKinds() {
    // The table is built during the first call. RegisterLogicKinds must fill the factory it is
    // given and not call LogicKinds, which would re-enter this unfinished initialisation.
    static LogicFactory factory = [] {
        LogicFactory f;
        RegisterLogicKinds(f);
        return f;
    }();
    return factory;
}

c_MgLogicBase* CreateLogic(const std::string& word, Quest* quest, bool autoUpdate) {
    c_MgLogicBase* logic = LogicKinds().Make(word);
    if (logic)
        logic->Bind(quest, autoUpdate);
    return logic;
}

} // namespace Vell
