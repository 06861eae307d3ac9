// State commands: tests that answer by posting names, counters, the three name sets, named timers, the pause, the
// input lock and the background picture.
#include "engine/app/VellAppBase.h"
#include "engine/audio/SoundManager.h"
#include "engine/foundation/Common.h"
#include "game/scene/GameApp.h"
#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"
#include <cmath>

namespace Vell {

namespace {

// Each '?' multiplies the names forget_all has to erase by ten, so five of them already mean
// 100000 names, each looked up in three sets.
constexpr int kForgetAllPlaces = 5;

// The index is not range-checked here. Callers pass what find_obj returned, so an index from a
// quiet lookup, which can be below 0, must be tested before it comes here.
QuestObject& ObjectAt(Quest& q, int index) { return q.mObjects[static_cast<size_t>(index)]; }
QuestCounter& CounterAt(Quest& q, int index) { return q.mCounters[static_cast<size_t>(index)]; }

// The sign becomes part of a posted name such as "coins>5", so scripts match it character by
// character. Equality is what remains when neither comparison holds.
char Relation(double value, double reference) { return value > reference ? '>' : (value < reference ? '<' : '='); }

// Direction from the pointer to the object's centre, in whole degrees within 360..719.
bool ValueProperty(Quest& q, const QuestObject& object, const std::string& property, double& value) {
    // Angles are truncated to whole degrees and folded into 0..359. As % keeps the sign in C++,
    // 360 is added before the second %: -30.7 becomes -30, then 330. For a word that is not a
    // numeric property, value stays untouched and false lets CmdCheck go on to the yes/no states.
    if (property == "x") value = object.mX;
    else if (property == "y") value = object.mY;
    else if (property == "rot") value = ((TruncToInt(object.mRotation) % 360) + 360) % 360;
    else if (property == "drot") value = object.mRotationSpeed;
    else if (property == "opacity") value = object.mOpacity;
    else if (property == "frame") value = object.mFrame;
    else if (property == "scaleX") value = object.mScaleX;
    else if (property == "scaleY") value = object.mScaleY;
    else if (property == "stretchX") value = object.mStretchX;
    else if (property == "stretchY") value = object.mStretchY;
    else if (property == "mrot") value = 360 + PointerDirection(q, object);
    else return false;
    return true;
}

// The collision test of a kind; false (after the report) for an unknown kind.
bool Collide(Quest& q, QuestObject& a, QuestObject& b, const std::string& kind, bool& known) {
    // Both bounds are recomputed first, so that the test sees where the objects stand now,
    // including changes made by earlier statements of the same pass.
    a.UpdateBounds();
    b.UpdateBounds();
    known = true;
    if (kind == "bound") return q.CollideBound(a, b);
    if (kind == "pixel") return q.CollidePixel(a, b);
    if (kind == "primitive") return q.CollidePrimitive(a, b);
    known = false;
    q.ReportError(StrFormat("Collision check type is not recognized. Must be: \"bound\",\"pixel\" or \"primitive\".\n"
                            "Found:\"%s\".",
                            kind.c_str()));
    return false;
}

// Handles "check a is_over b", optionally followed by a collision kind or by "by" and a
// percentage. Posted names are built from the objects' stored names, not from the words in the
// statement.
void CheckIsOver(Quest& q) {
    if (q.mWordCount < 4) {
        q.ReportError("Not enough data for checking 'is_over' state");
        return;
    }
    QuestObject& a = ObjectAt(q, q.find_obj(q.Word(1)));
    QuestObject& b = ObjectAt(q, q.find_obj(q.Word(3)));
    // The percentage form needs all six words. "check a is_over b by 50" posts "a_is_over_b_by_50"
    // when it holds, with the number spelled as the script wrote it, and it posts no shorter form.
    if (q.mWordCount >= 6 && q.Word(4) == "by") {
        int percent = 0;
        q.ArgToInt(q.Word(5), percent);
        if (q.IsOverBy(a, b, percent))
            q.Post(StrFormat("%s_is_over_%s_by_%s", a.mName.c_str(), b.mName.c_str(), q.Word(5).c_str()));
        return;
    }
    if (q.mWordCount >= 6) q.ReportError("The right preposition for checking 'is_over' is 'by'");
    // Without a kind the test is "bound". A hit then posts both "a_is_over_b_bound" and
    // "a_is_over_b", so a script can wait for either the exact kind or any kind.
    const std::string kind = q.mWordCount == 4 ? std::string("bound") : q.Word(4);
    bool known = false;
    if (Collide(q, a, b, kind, known)) {
        q.Post(StrFormat("%s_is_over_%s_%s", a.mName.c_str(), b.mName.c_str(), kind.c_str()));
        q.Post(StrFormat("%s_is_over_%s", a.mName.c_str(), b.mName.c_str()));
    }
}

// The answer is a posted name, not the return value: true merely lets the pass go on. The
// two-object tests come first because they have word layouts of their own, then the numeric
// properties, then the yes/no states.
bool CmdCheck(Quest& q) {
    if (q.mWordCount < 3) {
        q.ReportError("Not enough data for checking");
        return true;
    }
    const std::string& property = q.Word(2);
    if (property == "is_over") {
        CheckIsOver(q);
        return true;
    }
    if (property == "is_collide") {
        if (!q.CheckParamCount(q.mWordCount, 5, 5)) return true;
        QuestObject& a = ObjectAt(q, q.find_obj(q.Word(1)));
        QuestObject& b = ObjectAt(q, q.find_obj(q.Word(3)));
        const std::string kind = q.Word(4);
        bool known = false;
        // Unlike is_over, this test requires its kind word and posts just the name that includes
        // it, for example "a_is_collide_b_pixel".
        if (Collide(q, a, b, kind, known))
            q.Post(StrFormat("%s_is_collide_%s_%s", a.mName.c_str(), b.mName.c_str(), kind.c_str()));
        return true;
    }
    const std::string subject = q.Word(1);
    const int index = q.find_obj(subject);
    QuestObject& object = ObjectAt(q, index);
    double value = 0;
    if (ValueProperty(q, object, property, value)) {
        double reference = 0;
        // Exactly four words mean that a reference value was given. With any other count the
        // reference stays 0 and the flag tells PostStateMessage to disregard it.
        const bool hasReference = q.mWordCount == 4;
        if (hasReference) q.ArgToDouble(q.Word(3), reference);
        q.PostStateMessage(object.mName, property, value, hasReference, reference);
        return true;
    }
    if (property == "is_visible" || property == "is_ready") {
        if (!q.CheckParamCount(q.mWordCount, 3, 3)) return true;
        // The posted name starts with the word the script used, not with the object's stored name.
        // The two can differ, so a script waits for the same word it checked.
        if (property == "is_visible" ? object.mVisible : object.IsReady()) q.Post(subject + "_" + property);
    } else if (property == "is_visible_any" || property == "is_visible_all" || property == "is_ready_any" ||
               property == "is_ready_all") {
        if (q.CheckParamCount(q.mWordCount, 3, 3)) q.PostGroupStates(index);
    } else if (property == "name") {
        q.Post(subject + "_name=" + object.mName);
    } else {
        // These states post a name while they hold and nothing when they don't. An unlisted
        // property leaves holds false and so posts nothing either.
        bool holds = false;
        bool byStoredName = false;
        if (property == "is_scaling")
            holds = object.mScaleTargetX != object.mScaleX || object.mScaleTargetX != object.mScaleY;
        else if (property == "is_rotating") holds = object.mRotationSpeed != 0;
        else if (property == "is_fading") holds = object.mOpacitySpeed != 0;
        else if (property == "is_blinking") holds = object.mBlinking;
        else if (property == "is_animating") holds = object.mAnimated && object.mFrameSpeed != 0;
        else if (property == "is_moving") {
            // Slide speeds up to 0.0001 in size count as standing still, so a tiny remainder of a
            // motion is not reported as movement.
            holds = std::fabs(object.mSlideSpeedX) > 0.0001 || std::fabs(object.mSlideSpeedY) > 0.0001;
            byStoredName = true;
        } else if (property == "is_crawling") {
            holds = object.mPathActive;
            byStoredName = true;
        }
        // is_moving and is_crawling are posted under the stored name, the other states under the
        // word from the statement. Scripts wait for the exact text, so changing either choice
        // would leave them waiting.
        if (holds) q.Post((byStoredName ? object.mName : subject) + "_" + property);
    }
    return true;
}

// ----- counters

bool CmdCheckCounter(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 3)) return true;
    const QuestCounter& counter = CounterAt(q, q.FindCounter(q.Word(1)));
    if (q.mWordCount == 3) {
        int reference = 0;
        q.ArgToInt(q.Word(2), reference);
        // The reference is posted as written, not as converted: "check_counter coins 05" with
        // coins at 7 posts "coins>05", not "coins>5".
        q.Post(counter.mName + Relation(counter.mValue, reference) + q.Word(2));
        return true;
    }
    // A one-digit value is posted in two spellings: 7 gives "coins=07" and "coins=7". This matches
    // scripts that build names with two-digit numbers, such as the "%02d" round number of a
    // repeat.
    if (counter.mValue < 10) q.Post(StrFormat("%s=0%d", counter.mName.c_str(), counter.mValue));
    q.Post(StrFormat("%s=%d", counter.mName.c_str(), counter.mValue));
    return true;
}

bool ChangeCounter(Quest& q, double sign) {
    if (!q.CheckParamCount(q.mWordCount, 2, 3)) return true;
    double amount = 1.0;
    if (q.mWordCount == 3) q.ArgToDouble(q.Word(2), amount);
    QuestCounter& counter = CounterAt(q, q.FindCounter(q.Word(1)));
    // The exact sum is kept in mDouble, and mValue is its rounded copy. Adding 0.4 three times
    // gives 0.4, 0.8 and 1.2, so mValue reads 0, 1 and 1; summing the rounded value instead would
    // stay at 0.
    counter.mDouble += sign * amount;
    counter.mValue = RoundToInt(counter.mDouble);
    return true;
}

bool CmdIncCounter(Quest& q) { return ChangeCounter(q, 1.0); }
bool CmdDecCounter(Quest& q) { return ChangeCounter(q, -1.0); }

bool CmdSetCounter(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 3, 3)) return true;
    double value = 0;
    q.ArgToDouble(q.Word(2), value);
    QuestCounter& counter = CounterAt(q, q.FindCounter(q.Word(1)));
    // Both fields must be set together: a stale mDouble would bring the old value back at the next
    // inc_counter or dec_counter.
    counter.mDouble = value;
    counter.mValue = RoundToInt(value);
    return true;
}

bool CmdKillCounter(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("No counter name set for killing");
        return true;
    }
    // The quiet lookup makes killing an unknown counter a silent no-op. Slot 0 is never removed;
    // the counters that can be killed start at 1.
    const int index = q.FindCounterQuiet(q.Word(1));
    if (index <= 0 || index >= q.mCounterCount) return true;
    // Later counters move down one slot so that the table stays without gaps. With a count of 5,
    // killing slot 2 moves 3 to 2 and 4 to 3, then the count drops to 4 and the vacated slot 4 is
    // reset.
    for (int k = index; k + 1 < q.mCounterCount; ++k) CounterAt(q, k).Assign(CounterAt(q, k + 1));
    --q.mCounterCount;
    CounterAt(q, q.mCounterCount) = QuestCounter();
    // The shift changed the index of each counter after the killed one, so the name map is
    // rebuilt. Without this, names would lead to the wrong slot.
    q.mCounterMap.clear();
    for (int k = 1; k < q.mCounterCount; ++k) q.mCounterMap[CounterAt(q, k).mName] = k;
    return true;
}

// ----- name sets

bool CmdPost(Quest& q) {
    if (q.mWordCount < 2) q.ReportError("No posts given");
    else q.Post(q.Word(1));
    return true;
}

bool CmdNote(Quest& q) {
    if (q.mWordCount < 2) q.ReportError("No notes given");
    else q.AddNote(q.Word(1));
    return true;
}

// The value of a numbered save entry "name_<integer>"; false for any other entry.
bool SavedNumber(const std::string& entry, const std::string& name, int& value) {
    // For the name "gold", "gold_12" gives 12 and "gold_-3" gives -3. "gold", "gold_" and
    // "golden_1" fail this first test, while "gold_-" and "gold_key_2" fail the digit test below.
    if (entry.size() <= name.size() + 1 || entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '_')
        return false;
    const std::string rest = entry.substr(name.size() + 1);
    const size_t digits = rest[0] == '-' ? 1 : 0;
    if (rest.size() == digits || rest.find_first_not_of("0123456789", digits) != std::string::npos) return false;
    return StringToInt(rest, value);
}

// With one name the save is a plain flag. With a number it becomes the entry "name_number",
// replacing an earlier number of that name, so "save gold 5" turns "gold_12" into "gold_5".
bool CmdSave(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("No save data given");
        return true;
    }
    if (q.mWordCount > 3) {
        q.ReportError("Too much arguments for a mere 'save'");
        return true;
    }
    std::set<std::string>& saves = q.mHost->SaveSet();
    const std::string name = q.Word(1);
    if (q.mWordCount == 2) {
        saves.insert(name);
        return true;
    }
    int value = 0;
    q.ArgToInt(q.Word(2), value);
    // Only the numbered entry of this name is replaced: a flag that merely begins with the name stays.
    int old = 0;
    // The set is sorted, so entries that begin with the name stand together from lower_bound on,
    // and the loop can stop at the first that doesn't. The break after erase is required, since
    // erasing invalidates the iterator.
    for (auto it = saves.lower_bound(name); it != saves.end() && it->compare(0, name.size(), name) == 0; ++it) {
        if (SavedNumber(*it, name, old)) {
            saves.erase(it);
            break;
        }
    }
    saves.insert(StrFormat("%s_%d", name.c_str(), value));
    return true;
}

bool CmdLoadCounter(Quest& q) {
    if (q.mWordCount != 3) {
        q.ReportError("'load_counter' needs a save name and a counter to store save value");
        return true;
    }
    const std::string name = q.Word(1);
    bool found = false;
    int best = 0;
    // If several numbered entries match, the highest wins by value, not by text order: "gold_3"
    // and "gold_12" give 12. The found flag lets a negative number be taken although best starts
    // at 0.
    for (const std::string& entry : q.mHost->SaveSet()) {
        int value = 0;
        if (!SavedNumber(entry, name, value)) continue;
        if (!found || value > best) best = value;
        found = true;
    }
    const int counter = q.FindCounter(q.Word(2));
    // When nothing was saved under the name, the counter keeps its present value instead of being
    // set to 0.
    if (found) CounterAt(q, counter).SetValue(best);
    return true;
}

// One name is removed from the saves, the notes and the messages alike; a set that lacks it is
// unaffected. The match is exact, so forgetting "gold" leaves "gold_12" in place.
void Forget(Quest& q, const std::string& name) {
    q.mHost->SaveSet().erase(name);
    q.mNotes.erase(name);
    q.mMessages.erase(name);
}

bool CmdForget(Quest& q) {
    if (q.mWordCount < 2) q.ReportError("No forget data given");
    else Forget(q, q.Word(1));
    return true;
}

bool CmdForgetAll(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("No forget data given");
        return true;
    }
    std::string name = q.Word(1);
    std::vector<size_t> places;
    // The positions are recorded up front because the first round overwrites the '?' characters;
    // later rounds write digits to the same places.
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == '?') places.push_back(i);
    if (places.size() > kForgetAllPlaces) {
        q.ReportError(StrFormat("'forget_all' takes at most %d '?' in '%s'", kForgetAllPlaces, name.c_str()));
        return true;
    }
    int combinations = 1;
    for (size_t k = 0; k < places.size(); ++k) combinations *= 10;
    for (int n = 0; n < combinations; ++n) {
        int digits = n;
        for (size_t place : places) {
            name[place] = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
        Forget(q, name);
    }
    return true;
}

// ----- voice of a text

bool CmdSaySound(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 3, 3)) return true;
    std::string file = q.Word(2);
    // A bare file name is taken from the chase folder, so "hello.ogg" becomes
    // "sounds\chase\hello.ogg". A name that contains a slash of either kind is used as given.
    if (file.find_first_of("\\/") == std::string::npos) file = "sounds\\chase\\" + file;
    if (!q.ScriptFilePath(file, Quest::FileRoot::Game, file)) return true;
    const int text = q.FindString(q.Word(1));
    SoundManager* sounds = q.mApp ? q.mApp->GetSoundManager() : nullptr;
    // A missing app or sound manager gives the same -1 as a failed load. The return below
    // therefore also protects the later use of sounds, which is not null once id differs from -1.
    const int id = sounds ? sounds->LoadSound(file) : -1;
    if (id == -1) {
        q.ReportError(StrFormat("File was not loaded at '%s'", file.c_str()));
        return true;
    }
    q.mStrings[static_cast<size_t>(text)].mSoundId = id;
    sounds->SetSoundGroup(id, 0);
    return true;
}

// ----- waiting and the input lock

bool CmdPause(Quest& q) {
    double time = q.mHost->DefaultPause();
    if (q.mWordCount >= 2) q.ArgToDouble(q.Word(1), time);
    // A time of 0 or below becomes 0.01, so the statement still starts a very short pause.
    q.mPauseTimer = time <= 0 ? 0.01 : time;
    return true;
}

// The hovered object's index and name describe the same thing and are cleared together. Both lock
// and locking_timer do this, so no object remains marked as hovered when a lock begins.
void ClearHover(Quest& q) {
    q.mHoverObject = -1;
    q.mHoverName.clear();
}

bool CmdLock(Quest& q) {
    if (q.mApp) q.mApp->SetCursorKind(q.mCursorLetter == 'l' ? 0 : 1);
    // Without a time the lock lasts 1e10, in practice until unlock shortens it.
    double time = 1e10;
    if (q.mWordCount >= 2) q.ArgToDouble(q.Word(1), time);
    q.mLockTime = time <= 0 ? 0.01 : time;
    ClearHover(q);
    return true;
}

bool CmdUnlock(Quest& q) {
    // The lock rectangle returns to the full width and height, which undoes lock_zone,
    // lock_to_object and unlock_zone.
    q.mLockX = 0;
    q.mLockY = 0;
    q.mLockWidth = q.mWidth;
    q.mLockHeight = q.mHeight;
    // A running lock is cut to a last 0.01 rather than to 0; one with less time left is not
    // lengthened.
    if (q.mLockTime > 0.01) q.mLockTime = 0.01;
    return true;
}

bool CmdLockZone(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 5, 5)) return true;
    q.ArgToInt(q.Word(1), q.mLockX);
    q.ArgToInt(q.Word(2), q.mLockY);
    q.ArgToInt(q.Word(3), q.mLockWidth);
    q.ArgToInt(q.Word(4), q.mLockHeight);
    return true;
}

bool CmdLockToObject(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 2)) return true;
    const QuestObject& object = ObjectAt(q, q.find_obj(q.Word(1)));
    // Corners 0 and 2 are taken as opposite corners. Position and size are truncated separately:
    // corners at x 10.6 and 50.4 give a left edge of 10 and a width of 39.
    q.mLockX = TruncToInt(object.mCorners[0].mX);
    q.mLockY = TruncToInt(object.mCorners[0].mY);
    q.mLockWidth = TruncToInt(object.mCorners[2].mX - object.mCorners[0].mX);
    q.mLockHeight = TruncToInt(object.mCorners[2].mY - object.mCorners[0].mY);
    return true;
}

bool CmdUnlockZone(Quest& q) {
    // Just the x position changes; y, width and height keep their values until another zone
    // command or unlock sets them.
    if (q.CheckParamCount(q.mWordCount, 1, 1)) q.mLockX = -10000;
    return true;
}

// ----- named timers

// The timer of a name, made at the end of the table when it is new; -1 when the table is full.
int MakeTimer(Quest& q, const std::string& name) {
    // An existing timer is returned with its time unchanged; resetting or setting it is left to
    // the caller. Valid indexes are above 0, which is what callers test for.
    const int found = q.FindTimerQuiet(name);
    if (found > 0) return found;
    if (q.mTimerCount >= Quest::kMaxTimers) {
        q.ReportError(StrFormat("No room for the timer '%s': max number of timers reached", name.c_str()));
        return -1;
    }
    const int index = q.mTimerCount++;
    q.mTimers[static_cast<size_t>(index)] = QuestTimer{name, 0};
    q.mTimerMap[name] = index;
    // This is a warning about the next timer: the one that filled the last slot has been made and
    // works.
    if (q.mTimerCount == Quest::kMaxTimers) q.ReportError("Warning: max number of timers reached!");
    return index;
}

bool CmdMakeTimer(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'make_timer' requires a name for a timer to make");
        return true;
    }
    const int index = MakeTimer(q, q.Word(1));
    if (index > 0) q.mTimers[static_cast<size_t>(index)].mTime = 0;
    return true;
}

// set_timer and locking_timer: makes or finds the timer and sets its time; false when words are missing.
bool SetTimer(Quest& q, const char* missing, double& time) {
    if (q.mWordCount < 3) {
        q.ReportError(missing);
        return false;
    }
    const std::string name = q.Word(1);
    time = 0;
    q.ArgToDouble(q.Word(2), time);
    const int index = MakeTimer(q, name);
    if (index > 0) q.mTimers[static_cast<size_t>(index)].mTime = time;
    return true;
}

bool CmdSetTimer(Quest& q) {
    double time = 0;
    SetTimer(q, "'set_timer' requires a name for a timer to set and an amount of time", time);
    return true;
}

bool CmdLockingTimer(Quest& q) {
    double time = 0;
    if (!SetTimer(q, "'locking_timer' requires a name for a timer to set and an amount of time", time)) return true;
    q.mLockTime = time;
    ClearHover(q);
    return true;
}

bool CmdCheckTimer(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 3, 3)) return true;
    const int index = q.FindTimerQuiet(q.Word(1));
    // A timer that doesn't exist posts nothing and reports nothing, so scripts may check a timer
    // before making it.
    if (index <= 0) return true;
    const QuestTimer& timer = q.mTimers[static_cast<size_t>(index)];
    // Being in the table is what counts as active here; the remaining time is not looked at.
    if (q.Word(2) == "is_active") {
        q.Post(timer.mName + "_is_active");
        return true;
    }
    double reference = 0;
    q.ArgToDouble(q.Word(2), reference);
    q.Post(timer.mName + Relation(timer.mTime, reference) + q.Word(2));
    return true;
}

// ----- background

bool CmdBack(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("No name for a background loading");
        return true;
    }
    bool bit32 = false;
    if (q.mWordCount >= 3) {
        if (q.Word(2) == "32bit") bit32 = true;
        else q.ReportError(StrFormat("Not supported flag: %s", q.Word(2).c_str()));
    }
    std::string path;
    const QuestImage* entry = q.ScriptFilePath(q.Word(1), Quest::FileRoot::Scene, path) ? q.LoadImage(path, bit32) : nullptr;
    // The background is stored as the image's table position plus one, leaving 0 for no
    // background: the first image is 1. The subtraction relies on LoadImage returning a pointer
    // into mImages. A path or load that fails clears the previous background.
    q.mBackground = entry ? static_cast<int>(entry - q.mImages.data()) + 1 : 0;
    return true;
}

} // namespace

// These rows match whole words, since mPrefix stays false, so "check" does not catch "check_timer"
// and the order of rows has no effect.
void AddStateCommands(QuestCommandTable& table) {
    table.Add({
        {"check", CmdCheck},
        {"check_counter", CmdCheckCounter},
        {"check_timer", CmdCheckTimer},
        {"inc_counter", CmdIncCounter},
        {"dec_counter", CmdDecCounter},
        {"set_counter", CmdSetCounter},
        {"kill_counter", CmdKillCounter},
        {"post", CmdPost},
        {"note", CmdNote},
        {"save", CmdSave},
        {"load_counter", CmdLoadCounter},
        {"forget", CmdForget},
        {"forget_all", CmdForgetAll},
        {"say_sound", CmdSaySound},
        {"pause", CmdPause},
        {"lock", CmdLock},
        {"unlock", CmdUnlock},
        {"lock_zone", CmdLockZone},
        {"lock_to_object", CmdLockToObject},
        {"unlock_zone", CmdUnlockZone},
        {"locking_timer", CmdLockingTimer},
        {"make_timer", CmdMakeTimer},
        {"set_timer", CmdSetTimer},
        {"back", CmdBack},
    });
}

} // namespace Vell
