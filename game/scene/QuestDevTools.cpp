// The developer tools of a scene, for the people who build scenes: function keys that reload the scene and dump its
// state as text, and an editor that nudges and turns objects and edits their paths as curves, copying the result as
// script lines. Everything here is dead in a shipped game: the function keys need the configuration's debug mode,
// the editor keys the engine's developer keys as well, and the mouse hooks only act in an editor mode those keys set.
// Key states come from the host (the application's recorded input), never from the device.
#include "engine/audio/SoundManager.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/platform/WindowMessages.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/EditWidget.h"
#include "engine/widgets/ListWidget.h"
#include "engine/widgets/ScrollbarWidget.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/DevWindows.h"
#include "game/scene/GameApp.h"
#include "game/scene/WInput.h"
#include "game/script/Quest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace Vell {

namespace {

// Turns polled function keys into scene reloads and text dumps, and editor keys and mouse input
// into changes of objects and paths. The editor is a state machine on mEditorMode: 0 is off, 1
// moves and turns an object, 2 edits a path, 3 shows the list. EditorCollect gathers the objects
// hit, PickEditorObject settles on one as mEditorObject, and in path mode its knots are loaded
// into mEditorCurve. Mouse and keys then change that curve alone, until a key stores it in the
// object or copies it as script. DrawEditorOverlay shows the same state.
constexpr int kChoiceDialogId = 4567;
constexpr int kInputDialogId = 4894;
constexpr int kInputEditId = 4895;

// Held while the scene may show a developer window, which runs the main loop nested until it closes.
class DevWindowOpen {
public:
    // A count instead of a flag, because holders can overlap: a window's nested main loop may lead
    // to another one. The destructor balances it on every way out of the scope.
    explicit DevWindowOpen(Quest& quest) : mQuest(quest) { ++mQuest.mDevWindowsOpen; }
    ~DevWindowOpen() { --mQuest.mDevWindowsOpen; }
    // A copy would lower the count without ever having raised it.
    DevWindowOpen(const DevWindowOpen&) = delete;
    DevWindowOpen& operator=(const DevWindowOpen&) = delete;

private:
    Quest& mQuest;
};

// The editor's keys as characters: letters and digits are their own virtual keys; the punctuation it uses is not.
char EditorKeyChar(int key) {
    // A key without a character gives '\0', which matches no case in HandleDeveloperKey. The arrow
    // keys end up so and are told apart there by their raw key code.
    switch (key) {
    case VK_OEM_4: return '[';
    case VK_OEM_6: return ']';
    case VK_OEM_COMMA: return ',';
    case VK_OEM_PERIOD: return '.';
    // Key codes name letters and digits by their upper-case characters; the codes of the lower-case range are
    // the number pad and the function keys (F5 is 't'), which are no editor keys.
    default: return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ? static_cast<char>(key) : '\0';
    }
}

// One name per line, in the sorted order of the set.
std::string NameList(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += "  - " + name + "\r\n";
    return text;
}

// Reads the leading number and ignores what follows: "12ab" gives 12, and text that does not start
// with a number gives 0.
int ParseInt(const std::string& text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

} // namespace

// ----- curves and paths

void LoadObjectPath(const QuestObject& o, QICurve& curve) {
    curve.Clear();
    // The three lists are parallel; the shortest one sets how many knots can be read.
    const size_t knots = std::min({o.mPathKnotTimes.size(), o.mPathKnotX.size(), o.mPathKnotY.size()});
    // An object without a usable path gets a two-point line to start editing from, so path mode
    // has something to grab.
    if (knots < 2) {
        curve.SetClosed(false);
        curve.AddPoint(40, 40, 0);
        curve.AddPoint(500, 400, 100);
        return;
    }
    // A path is closed when its last knot lies exactly on its first, which is how StoreCurveAsPath
    // writes a closed curve.
    const bool closed = o.mPathKnotX[0] == o.mPathKnotX[knots - 1] && o.mPathKnotY[0] == o.mPathKnotY[knots - 1];
    curve.SetClosed(closed);
    // The repeated last knot is no point of its own; only its time is kept, as the value of the
    // closing segment below.
    const size_t used = closed ? knots - 1 : knots;
    for (size_t i = 0; i < used; ++i) {
        // Knots hold running times, curve points the time since the point before: 0, 100, 250
        // become 0, 100, 150. If that path is closed, 150 goes to index -1 instead of a third
        // point.
        const double previous = i == 0 ? 0 : o.mPathKnotTimes[i - 1];
        curve.AddPoint(RoundToInt(o.mPathKnotX[i]), RoundToInt(o.mPathKnotY[i]),
                       TruncToInt(o.mPathKnotTimes[i] - previous));
    }
    if (closed)
        curve.SetPointValue(-1, TruncToInt(o.mPathKnotTimes[knots - 1] - o.mPathKnotTimes[knots - 2]));
}

// The reverse of LoadObjectPath: sums the point values back into running times. It only fills the
// knot lists, so BuildPath has to follow before the object uses the new path.
void StoreCurveAsPath(QuestObject& o, const QICurve& curve) {
    o.mPathKnotTimes.clear();
    o.mPathKnotX.clear();
    o.mPathKnotY.clear();
    double time = 0;
    auto add = [&o](double t, const QICurve::Point& p) {
        o.mPathKnotTimes.push_back(t);
        o.mPathKnotX.push_back(p.mX);
        o.mPathKnotY.push_back(p.mY);
    };
    for (int i = 0; i < curve.GetPointCount(); ++i) {
        time += curve.GetPointValue(i);
        add(time, curve.GetPoint(i));
    }
    // Repeats the first point at the end, so that LoadObjectPath recognises the path as closed.
    if (curve.IsClosed() && curve.GetPointCount() > 0)
        add(time + curve.GetPointValue(-1), curve.GetPoint(0));
}

std::string PathAsScript(const QuestObject& o, const QICurve& curve, bool useIt) {
    std::string text;
    int time = 0;
    auto line = [&](const QICurve::Point& p) {
        // The first line must carry the object's name, as "it" refers back to it: "[add_path_dot
        // NAME 0|40,40]" is followed by "[add_path_dot it 100|500,400]".
        const char* name = useIt && !text.empty() ? "it" : o.mName.c_str();
        text += StrFormat("[add_path_dot %s %d|%d,%d]\r\n", name, time, p.mX, p.mY);
    };
    for (int i = 0; i < curve.GetPointCount(); ++i) {
        time += curve.GetPointValue(i);
        line(curve.GetPoint(i));
    }
    if (curve.IsClosed() && curve.GetPointCount() > 0) {
        time += curve.GetPointValue(-1);
        line(curve.GetPoint(0));
    }
    return text;
}

// ----- editor state

void Quest::ResetEditor() {
    mEditorMode = 0;
    // The pointer leads into mObjects, so it must not be kept once that table is filled anew.
    mEditorObject = nullptr;
    mEditorPicks.clear();
    mEditorCurve.Clear();
    mEditorCurve.SetClosed(false);
    mEditorPoint = mEditorSegment = -1;
    // -1000 means the line has no place yet; DrawEditorOverlay then puts it at the bottom.
    mEditorTimesY = -1000;
}

void Quest::DeleteEditorList() {
    if (!mEditorList)
        return;
    // The list has to leave the widget manager before it is deleted, or the manager would keep a
    // dangling pointer.
    if (mEditorList->mWidgetManager)
        mEditorList->mWidgetManager->RemoveWidget(mEditorList);
    delete mEditorList;
    mEditorList = nullptr;
    if (mEditorMode == 3)
        mEditorMode = 0;
}

void Quest::SetListEditMode(bool on) {
    mEditorMode = on ? 3 : 0;
    mEditorObject = nullptr;
    mHost->ChangeCustomCursors(!on);
    // The mode has already changed by now, so without a list the mode is still 3 and the same key
    // leads back out.
    if (!mEditorList || !mWidgetManager)
        return;
    if (on) {
        mWidgetManager->AddWidget(mEditorList);
        mWidgetManager->SetFocus(mEditorList);
    } else {
        // The list's own manager pointer tells whether it was really added.
        if (mEditorList->mWidgetManager)
            mWidgetManager->RemoveWidget(mEditorList);
        mWidgetManager->SetFocus(this);
    }
}

void Quest::OnListClick(int id, int line, int /*count*/) {
    // The list's fifth line is its way out.
    if (id == 0 && line == 5 && mEditorMode == 3)
        SetListEditMode(false);
}

// ----- function keys of the update

void Quest::HandleReloadKeys() {
    if (!mHost->DebugMode() || !mHost->IsKeyDown(VK_F1))
        return;
    // Of several stacked scenes only the current one answers the key, and none while the
    // application is muted.
    if (mApp && (mApp->IsMuted() || mApp->mCurrentQuestIndex != mStackIndex))
        return;
    // Taken as a copy, because the calls below reset and reload the very scene that holds the
    // string.
    const std::string folder = mSceneFolder;
    if (SoundManager* sounds = ActiveSoundManager())
        sounds->StopAllSounds();
    HideMiniGames();
    ResetScene();
    LoadScene(mParentQuest, folder);
    if (mInput)
        mInput->Hide();
    if (mWidgetManager)
        mWidgetManager->SetFocus(this);
    // With Shift held the scene goes through a second round, this time starting with UnloadScene.
    if (mHost->IsKeyDown(VK_SHIFT)) {
        UnloadScene();
        ResetScene();
        LoadScene(mParentQuest, folder);
        HideMiniGames();
    }
}

void Quest::HandleDumpKeys() {
    if (!mHost->DebugMode())
        return;
    const DevWindowOpen open(*this);
    // The modifiers are read once, before any window opens: a window runs the main loop nested,
    // and the keys may be up again when it closes.
    const bool shift = mHost->IsKeyDown(VK_SHIFT);
    const bool ctrl = mHost->IsKeyDown(VK_CONTROL);

    if ((mHost->IsKeyDown(VK_F1) && shift) || mHost->IsKeyDown(VK_F4)) {
        std::string text = mHintMatrix.empty() ? "Hint matrix is empty" : "Hint matrix:\n";
        for (const HintMatrixRow& row : mHintMatrix) {
            text += "\n" + row.mName + ":\t ";
            // The digits show what is left to do: a row with its first entry done and its second
            // open prints "0 1".
            for (const bool done : row.mDone)
                text += done ? "0 " : "1 ";
        }
        mHost->ShowBox(text, "Brief", 0);
    }

    if (mHost->IsKeyDown(VK_F5)) {
        std::string text;
        for (int k = 0; k < mObjectCount; ++k) {
            const QuestObject* o = mObjZBuf[static_cast<size_t>(k)];
            if (!o)
                continue;
            // Index 0 counts as no parent, just as PickEditorObject refuses it as a pick.
            const bool hasParent = o->mParent > 0 && o->mParent < mObjectCount;
            // X,Y is the first corner after scaling and turning, oX,oY the object's own position,
            // so the two differ for a scaled or turned object.
            text += StrFormat("  - %s X,Y: %.2f,%.2f oX,oY: %.2f,%.2f rot: %d  total_a: %.2f total_sX: %.2f "
                              "total_sY: %.2f v: %d has_particles: %d parent: %s",
                              o->mName.c_str(), o->mCorners[0].mX, o->mCorners[0].mY, o->mX, o->mY,
                              TruncToInt(o->mRotation), o->mTotalOpacity, o->mTotalScaleX, o->mTotalScaleY,
                              o->mVisible ? 1 : 0, o->mHasParticles ? 1 : 0,
                              hasParent ? mObjects[static_cast<size_t>(o->mParent)].mName.c_str() : "--");
            text += "\r\n";
        }
        mHost->ShowTextWindow(text, "Objects:");
    }

    if (mHost->IsKeyDown(VK_F6)) {
        SoundManager* sounds = ActiveSoundManager();
        // Without a sound manager everything is reported as free.
        const int freeSlots = sounds ? sounds->CountFreeSlots() : SoundManager::kMaxSounds;
        const int freeChannels = sounds ? sounds->CountFreeChannels() : SoundManager::kMaxChannels;
        std::string text = "----------- FREE ---------------\r\n";
        text += StrFormat("SAMPLES: %d of %d\r\n", freeSlots, SoundManager::kMaxSounds);
        text += StrFormat("CHANELS: %d of %d\r\n", freeChannels, SoundManager::kMaxChannels);
        text += "-------- SOUNDS -----\r\n";
        for (int i = 0; i < mSoundCount; ++i)
            text += "  - " + mSounds[static_cast<size_t>(i)].mName + "\r\n";
        mHost->ShowTextWindow(text, "Sounds:");
    }

    if (mHost->IsKeyDown(VK_F9)) {
        // Shift wins when both modifiers are held. The names go to the log as well as to the
        // window, so they can be read after it closes.
        const std::set<std::string>& names = shift ? mMessages : (ctrl ? mHost->SaveSet() : mNotes);
        const char* header = shift ? "Messages:" : (ctrl ? "Saves:" : "Notes:");
        mHost->LogLine(header);
        for (const std::string& name : names)
            mHost->LogLine(name);
        mHost->ShowTextWindow(NameList(names), header);
    }

    if (mHost->IsKeyDown(VK_F7)) {
        const char* rule = "--------------------------\n";
        std::string text = std::string(rule) + "Counters:\n" + rule;
        // Slot 0 is left out here and for the timers: a count of 3 lists slots 1 and 2.
        for (int i = 1; i < mCounterCount; ++i)
            text += StrFormat("  - %s val: %d\n", mCounters[static_cast<size_t>(i)].mName.c_str(),
                              mCounters[static_cast<size_t>(i)].mValue);
        text += std::string(rule) + "Timers:\n" + rule;
        for (int i = 1; i < mTimerCount; ++i)
            text += StrFormat("  - %s val: %.2f\n", mTimers[static_cast<size_t>(i)].mName.c_str(),
                              mTimers[static_cast<size_t>(i)].mTime);
        text += std::string(rule) + "Locks:\n" + rule;
        text += StrFormat("  - lock countdown: %.2f\n", mLockTime);
        // -10000 in mLockX marks that no zone is set; DrawEditorOverlay tests for the same value.
        text += mLockX == -10000 ? std::string("  - lock to zone: off")
                                 : StrFormat("  - lock to zone: %d %d|%d %d", mLockX, mLockY, mLockWidth, mLockHeight);
        mHost->ShowBox(text, "Counters, Timers, Locks:", 0);
    }
}

// ----- editor keys

void Quest::HandleDeveloperKey(int key) {
    if (!mHost->DebugMode() || !mHost->DeveloperKeysOn())
        return;
    const char c = EditorKeyChar(key);
    switch (c) {
    case 'C':
        // A developer's shortcut to count loads afresh, not a way to free images: objects still draw the old ones,
        // so the table lets go of them (the leak the message owns up to) rather than deleting them under the objects
        // when new loads take their slots.
        for (int i = 0; i < mImageCount; ++i) {
            (void)mImages[static_cast<size_t>(i)].mImage.release();
            mImages[static_cast<size_t>(i)].mName.clear();
        }
        mImageCount = 0;
        mHost->ShowBox("The number of loaded images was set to 0.\nBut there is a memory leak.", "Done", 0);
        return;
    case 'B': mEditorBoxes = !mEditorBoxes; return;
    case 'L': mEditorLocks = !mEditorLocks; return;
    case 'R': mHost->ReloadConfig(); return;
    case 'T':
        // 1 - mode swaps 0 and 1. In the path and list modes the key leaves the mode alone but
        // still drops the picked object.
        if (mEditorMode == 0 || mEditorMode == 1)
            mEditorMode = 1 - mEditorMode;
        mEditorObject = nullptr;
        return;
    case 'P':
        // 2 - mode swaps 0 and 2. The curve is emptied either way, so edits not stored with 2 or 3
        // are lost.
        if (mEditorMode == 0 || mEditorMode == 2)
            mEditorMode = 2 - mEditorMode;
        mEditorPoint = mEditorSegment = -1;
        mEditorCurve.Clear();
        mEditorObject = nullptr;
        return;
    default: break;
    }
    // Only from the off or list mode: in path mode the same key inserts a point, which is handled
    // further down.
    if (c == 'A' && (mEditorMode == 0 || mEditorMode == 3)) {
        SetListEditMode(mEditorMode == 0);
        return;
    }

    if (mEditorMode == 2) {
        // Storing and copying need both a curve and the object it belongs to.
        const bool ready = mEditorCurve.GetPointCount() > 0 && mEditorObject;
        switch (c) {
        case 'A':
            // The segment comes from the last left click that hit no point; see EditorMouseDown.
            if (mEditorSegment >= 0)
                mEditorCurve.InsertPoint(mEditorSegment);
            break;
        case 'D':
            // EditorDrag keeps mEditorPoint on the point under the pointer, so this removes the
            // hovered point without a click.
            if (mEditorPoint >= 0) {
                mEditorCurve.RemovePoint(mEditorPoint);
                // After the removal the index would name the next point or lie past the end.
                mEditorPoint = -1;
            }
            break;
        case '1': mEditorLabels = !mEditorLabels; break;
        case '2':
        case '3':
            if (ready) {
                // The order matters: BuildPath works from the knots stored just before. Key 3 also
                // starts the path from its beginning.
                StoreCurveAsPath(*mEditorObject, mEditorCurve);
                mEditorObject->BuildPath();
                if (c == '3') {
                    mEditorObject->mPathActive = true;
                    mEditorObject->mPathTime = 0;
                }
            }
            break;
        case '4':
        case '5':
            if (ready)
                mHost->WriteClipboard(PathAsScript(*mEditorObject, mEditorCurve, c == '5'));
            break;
        case '6': mEditorCurve.SetClosed(!mEditorCurve.IsClosed()); break;
        case '7': mEditorTimes = !mEditorTimes; break;
        default: break;
        }
        return;
    }

    if (mEditorMode == 1 && mEditorObject) {
        QuestObject& o = *mEditorObject;
        auto turn = [&o](double degrees) {
            o.mRotation += degrees;
            // Without this flag UpdateBounds would leave the corners unturned, unless the object
            // oscillates.
            o.mRotated = true;
        };
        // The arrows are matched by key code, as EditorKeyChar has no character for them.
        switch (key) {
        case VK_UP: o.mY -= 1; return;
        case VK_DOWN: o.mY += 1; return;
        case VK_LEFT: o.mX -= 1; return;
        case VK_RIGHT: o.mX += 1; return;
        default: break;
        }
        switch (c) {
        // A positive step turns counter-clockwise on screen.
        case '[': turn(1); break;
        case ']': turn(-1); break;
        case ',': turn(10); break;
        case '.': turn(-10); break;
        default: break;
        }
    }
}

// ----- editor mouse

bool Quest::EditorMouseDown(int x, int y, int button) {
    if (mEditorMode != 2 || mEditorCurve.GetPointCount() == 0)
        return false;
    if (button == 0) {
        mEditorPoint = mEditorCurve.FindPointNear(x, y);
        // A point takes precedence over the segment it lies on, so a click selects one or the
        // other, not both.
        mEditorSegment = mEditorPoint < 0 ? mEditorCurve.FindSampleNear(x, y).mSegment : -1;
    } else if (button == 1 && mEditorPoint >= 0) {
        // The first point of a closed curve carries two times, its own and that of the closing
        // segment, edited together as "0,150". An answer without a comma changes only the first.
        const bool withDefault = mEditorPoint == 0 && mEditorCurve.IsClosed();
        std::string text = StrFormat("%d", mEditorCurve.GetPointValue(mEditorPoint));
        if (withDefault)
            text += StrFormat(",%d", mEditorCurve.GetPointValue(-1));
        const std::string answer = ShowInputBox(x, y, 200, "Time", text);
        const size_t comma = answer.find(',');
        if (withDefault && comma != std::string::npos) {
            mEditorCurve.SetPointValue(0, ParseInt(answer.substr(0, comma)));
            mEditorCurve.SetPointValue(-1, ParseInt(answer.substr(comma + 1)));
        } else {
            mEditorCurve.SetPointValue(mEditorPoint, ParseInt(answer));
        }
    } else {
        return false;
    }
    // EditorDrag reads this state to tell dragging from hovering.
    if (button >= 0 && button < 3)
        mButtonDown[static_cast<size_t>(button)] = true;
    return true;
}

bool Quest::EditorCollect(int objectIndex) {
    if (mEditorMode != 1 && mEditorMode != 2)
        return false;
    // Nothing is chosen yet: several objects may lie under the pointer, and PickEditorObject
    // decides among them.
    mEditorPicks.push_back(objectIndex);
    return true;
}

void Quest::EditorDrag(int x, int y) {
    if (mEditorMode != 2 || mEditorCurve.GetPointCount() == 0)
        return;
    // With the left button up the point under the pointer becomes the current one; with it down
    // the point stays fixed and is moved.
    if (!mButtonDown[0])
        mEditorPoint = mEditorCurve.FindPointNear(x, y);
    else if (mEditorPoint >= 0)
        mEditorCurve.SetPoint(mEditorPoint, x, y);
}

void Quest::PickEditorObject() {
    if (mEditorPicks.empty())
        return;
    std::vector<int> picks;
    // Empties the member before the menu opens, since its nested main loop could collect new picks
    // meanwhile.
    picks.swap(mEditorPicks);
    int chosen = 0;
    if (picks.size() > 1) {
        std::vector<std::string> names;
        // Each pick adds a name, even an empty one for a bad index, so that the menu's answer also
        // counts in picks.
        for (const int index : picks)
            names.push_back(index >= 0 && index < mObjectCount ? mObjects[static_cast<size_t>(index)].mName : "");
        chosen = std::clamp(ShowChoiceMenu(mMouseX, mMouseY, names), 0, static_cast<int>(picks.size()) - 1);
    }
    const int index = picks[static_cast<size_t>(chosen)];
    if (index <= 0 || index >= mObjectCount)
        return;
    mEditorObject = &mObjects[static_cast<size_t>(index)];
    if (mEditorMode == 1)
        ExecuteWords({"take", mEditorObject->mName});
    else if (mEditorMode == 2)
        LoadObjectPath(*mEditorObject, mEditorCurve);
}

// ----- modal choices

namespace {

// Shows a modal dialog holding controls of ours at a place kept inside the scene, runs the main loop until it is
// answered or closed, and takes the controls back (the first has the focus). The controls are never the dialog's to
// delete: a dialog closed from elsewhere is already on its way out, and the caller still reads its controls
// afterwards.
void RunControlDialog(GameApp& app, Dialog* dialog, std::initializer_list<Widget*> controls, const Rect& place,
                      const Rect& scene) {
    // A control that already has a parent was placed beforehand, as ShowChoiceMenu does with its
    // list and bar.
    for (Widget* control : controls)
        if (!control->mParent)
            dialog->AddWidget(control);
    // The inner max keeps the upper limit from going below 0 when the dialog is larger than the
    // scene, as std::clamp needs ordered limits. In a scene 800 wide, a dialog 248 wide asked for
    // at x 700 lands at 552.
    dialog->Resize(std::clamp(place.mX, 0, std::max(scene.mWidth - place.mWidth, 0)),
                   std::clamp(place.mY, 0, std::max(scene.mHeight - place.mHeight, 0)), place.mWidth, place.mHeight);
    // The first control is read without a check, so the list must not be empty.
    RunDevDialog(app, dialog, *controls.begin(), [&] {
        for (Widget* control : controls)
            dialog->RemoveWidget(control);
    });
}

} // namespace

int Quest::ShowChoiceMenu(int x, int y, const std::vector<std::string>& names) {
    if (names.empty())
        return -1;
    // With a single name, or no application to show a window, the first entry is the answer
    // without asking.
    if (names.size() == 1 || !mApp || !mWidgetManager)
        return 0;
    const DevWindowOpen open(*this);
    // Created before the bar, which refers to it, and therefore destroyed after it.
    auto list = std::make_unique<ListWidget>(mApp->DeveloperFont());
    auto bar = std::make_unique<ScrollbarWidget>(list.get());
    for (const std::string& name : names)
        list->AddLine(name, false);
    // The first name is the answer if the dialog closes without a choice.
    list->SetSelected(0);
    const int width = std::min(list->GetOptimalWidth() + 24, 700);
    const int height = std::min(list->GetOptimalHeight(), 500);
    auto* dialog = new Dialog(kChoiceDialogId, true, "", "", "OK", Dialog::BUTTONS_FOOTER);
    // Names that do not fit are reached through the bar beside them.
    PlaceListWithScrollbar(*dialog, *list, *bar, Rect(24, 24, width + kDevScrollbarWidth, height));
    RunControlDialog(*mApp, dialog, {list.get(), bar.get()},
                     Rect(x, y, width + kDevScrollbarWidth + 48, height + 58 + dialog->mButtonHeight),
                     Rect(0, 0, mWidth, mHeight));
    // Keeps the result a valid index even if the list ends up with nothing selected.
    return std::clamp(list->mSelectIdx, 0, static_cast<int>(names.size()) - 1);
}

std::string Quest::ShowInputBox(int x, int y, int width, const std::string& caption, const std::string& text) {
    if (!mApp || !mWidgetManager)
        return text;
    const DevWindowOpen open(*this);
    auto edit = std::make_unique<EditWidget>(kInputEditId, nullptr);
    edit->SetFont(mApp->DeveloperFont());
    edit->SetText(text);
    edit->Resize(24, 40, width, 24);
    RunControlDialog(*mApp, new Dialog(kInputDialogId, true, caption, "", "OK", Dialog::BUTTONS_FOOTER), {edit.get()},
                     Rect(x, y, width + 48, 120), Rect(0, 0, mWidth, mHeight));
    // The field's text is returned however the dialog ended; closing it does not bring back the
    // text passed in.
    return edit->mString;
}

// ----- overlay

void Quest::DrawEditorOverlay(Graphics* g) {
    Font* font = mHost->GetFont(FONT_DEFAULT);
    const int lineHeight = font ? font->GetHeight() : 12;
    const Color white(255, 255, 255);
    if (mEditorBoxes) {
        g->SetColor(white);
        for (int k = 0; k < mObjectCount; ++k) {
            const QuestObject* o = mObjZBuf[static_cast<size_t>(k)];
            if (!o || !o->mVisible)
                continue;
            for (int e = 0; e < 4; ++e) {
                const QuestPoint& a = o->mCorners[e];
                // The modulo joins the last corner to the first and closes the outline.
                const QuestPoint& b = o->mCorners[(e + 1) % 4];
                g->DrawLine(TruncToInt(a.mX), TruncToInt(a.mY), TruncToInt(b.mX), TruncToInt(b.mY));
            }
            g->DrawRect(TruncToInt(o->mWorldX) - 3, TruncToInt(o->mWorldY) - 3, 6, 6);
        }
    }
    g->SetFont(font);
    if (mEditorMode == 1 && mEditorObject && font) {
        const QuestObject& o = *mEditorObject;
        g->SetColor(white);
        g->DrawString(StrFormat("%d,%d,%.2f", RoundToInt(o.mX), RoundToInt(o.mY), o.mRotation),
                      TruncToInt(o.mWorldX), TruncToInt(o.mWorldY));
        g->DrawString(o.mName, TruncToInt(o.mWorldX), TruncToInt(o.mWorldY) + lineHeight + o.mHeight);
    }
    if (mEditorMode == 2 && mEditorCurve.GetPointCount() > 0 && mEditorCurve.GetSegmentCount() > 0) {
        for (int s = 0; s < mEditorCurve.GetSegmentCount(); ++s) {
            g->SetColor(s == mEditorSegment ? Color(255, 170, 170) : Color(170, 170, 255));
            mEditorCurve.DrawSegment(*g, s);
        }
        for (int p = 0; p < mEditorCurve.GetPointCount(); ++p) {
            // The current point is the hovered one, or the dragged one while the button is down.
            const bool hovered = p == mEditorPoint;
            g->SetColor(hovered ? Color(255, 255, 170) : Color(170, 255, 170));
            mEditorCurve.DrawPoint(*g, p, hovered ? 8 : 4, mEditorLabels);
        }
        if (mEditorTimes && mEditorPoint >= 0 && font) {
            // The line keeps away from the pointer: at the bottom unless the pointer comes near it, then at the top.
            const int bottom = mHeight - 5, top = lineHeight + 5;
            if (mEditorTimesY == -1000)
                mEditorTimesY = bottom;
            // With a height of 600 and lines of 12, the places are 595 and 17: a pointer at 560 is
            // 35 away, less than 36, so the line jumps to 17 and stays until the pointer nears it
            // there.
            if (std::abs(mMouseY - mEditorTimesY) < 3 * lineHeight)
                mEditorTimesY = mEditorTimesY == bottom ? top : bottom;
            const std::vector<float>& lengths = mEditorCurve.GetSegmentLengths();
            const int segments = static_cast<int>(lengths.size());
            // Segment p runs from point p to the next. On an open curve of three points the first
            // shows segment 0, the middle one both lengths, the last segment 1.
            const int before = mEditorPoint - 1, after = mEditorPoint;
            const bool hasBefore = before >= 0 && before < segments, hasAfter = after < segments;
            std::string text;
            if (hasBefore && hasAfter)
                text = StrFormat("%.2f,%.2f", lengths[static_cast<size_t>(before)], lengths[static_cast<size_t>(after)]);
            else if (hasBefore || hasAfter)
                text = StrFormat("%.2f", lengths[static_cast<size_t>(hasBefore ? before : after)]);
            g->SetColor(white);
            g->DrawString(text, 10, mEditorTimesY);
        }
    }
    if (mEditorLocks) {
        g->SetColor(Color(255, 0, 0));
        if (mLockX != -10000)
            g->DrawRect(mLockX, mLockY, mLockWidth, mLockHeight);
        // A running lock countdown is shown as a frame around the whole scene, a lock zone as its
        // own rectangle.
        if (mLockTime > 0)
            g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
    }
    // What follows is text only; the shapes above are drawn even without a font.
    if (!font)
        return;
    g->SetColor(white);
    const int y = mHeight - 10;
    if (mEditorMode == 1)
        g->DrawString(StrFormat("MOVE MODE \t\t\t%d %d", mMouseX, mMouseY), 10, y);
    else if (mEditorMode == 2)
        g->DrawString("PATH MODE", 10, y);
    if (mEditorLocks)
        g->DrawString("DRAW LOCKS", 10, y - lineHeight);
}

} // namespace Vell
