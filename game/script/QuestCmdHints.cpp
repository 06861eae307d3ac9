// Hint, cursor, screen-mode and inventory commands: the hint object and the hint matrix that decides what it points
// at, the pointer and the screen mode, the inventory slots and contents with their save in the profile, the object
// held on the cursor and the flight of a picked object into the inventory.
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "engine/graphics/ParticleSystem.h"
#include "game/minigames/MGMatch3.h"
#include "game/minigames/MiniGameSet.h"
#include "game/scene/GameConfig.h"
#include "game/script/Quest.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace Vell {

namespace {

// The most cells a hint matrix row may hold: a cell number beyond it is refused rather than growing the row.
constexpr int kMaxHintCells = 1000;

// ----- hints

bool IsHint(Quest& q, const QuestObject& hint, const char* what) {
    // Only objects of kind 2 pass as hints. The caller supplies the start of the message, so
    // set_hint and the removing commands report the same failure in their own words.
    if (hint.mKind == 2) return true;
    q.ReportError(std::string(what) + hint.mName + " is not a hint");
    return false;
}

// Chooses the hint that show_hint will use, without showing it. Like the other handlers here it
// returns true even after a reported error.
bool CmdHint(Quest& q) {
    if (!HasWords(q, 2, "No hint specified")) return true;
    const int hint = q.find_obj(q.Word(1));
    const bool changed = hint != q.mHint;
    q.mHint = hint;
    // Naming the same hint again leaves its timer running; only a different hint starts from zero.
    if (changed) q.mHintTimer = 0;
    // Mode 1 points at all targets together and mode 0 at one of them. The mode goes back to 1 on
    // each call, so a missing third word, or a wrong one after its report, means "all".
    q.mHintMode = 1;
    if (q.mWordCount >= 3) {
        if (q.Word(2) == "any") {
            q.mHintMode = 0;
            // The remembered target belongs to the former hint. When the hint is unchanged it is
            // kept, so that repeated "any" hints go on pointing at the same object.
            if (changed) q.mHintPrevious = -1;
        } else if (q.Word(2) != "all") {
            q.ReportError("Hint may be shown either on 'any' object or 'all' objects");
        }
    }
    // Both times are optional and keep their values from earlier commands when the words are
    // absent.
    if (q.mWordCount >= 4) q.mHintTime = WordDouble(q, 3, q.mHintTime);
    if (q.mWordCount >= 5) q.mHintParticleTime = WordDouble(q, 4, q.mHintParticleTime);
    return true;
}

bool CmdDehint(Quest& q) {
    // Only the hint number is cleared, which is enough to make show_hint return at once. The
    // chosen and previous targets stay as they were.
    if (q.CheckParamCount(q.mWordCount, 1, 1)) q.mHint = -1;
    return true;
}

// Shared ending for show_hint when no target is left. With the hint number at -1, later show_hint
// calls do nothing until a new "hint" command, so the event is not posted again by them.
void NothingToHint(Quest& q) {
    q.Post("nothing_to_hint");
    q.mHint = q.mHintChosen = q.mHintPrevious = -1;
}

// The hint's targets from the first cell of the matrix not yet done; false when every cell is done.
bool TargetsFromMatrix(Quest& q, QuestObject& hint) {
    // Rows are tried in the order they were added and cells from 0 up, so this order is the order
    // in which the player is led through the tasks.
    for (const HintMatrixRow& row : q.mHintMatrix) {
        for (size_t c = 0; c < row.mCells.size(); ++c) {
            if (row.mDone[c]) continue;
            // The hint's members are rebuilt from the cell, which replaces whatever set_hint or an
            // earlier cell had put there.
            hint.mMemberCount = 0;
            int k = 0;
            for (int index : row.mCells[c]) {
                // The cell holds object numbers as find_obj gave them. Number 0 and numbers
                // outside the object table are not usable objects and are skipped without using up
                // a place in the numbering.
                if (index <= 0 || index >= q.mObjectCount) continue;
                QuestObject& target = ObjectSlot(q, index);
                // When the hint takes no more members the rest of the cell is dropped, and k
                // counts only the targets that were added.
                if (!AddMember(q, hint, target)) break;
                ++k;
                // Publishes the targets' labels to the scripts, numbered from 1 and padded to two
                // digits: the first target goes to $hint_object_name_01, the tenth to
                // $hint_object_name_10.
                q.SetString(StrFormat(k < 10 ? "$hint_object_name_0%d" : "$hint_object_name_%d", k), target.mLabel);
            }
            // A separated cell hints at one of its objects, an ordinary cell at all of them. This
            // overrides the "any" or "all" given with the "hint" command whenever the matrix is in
            // use.
            q.mHintMode = row.mSeparated[c] ? 0 : 1;
            return true;
        }
    }
    return false;
}

// Works in a fixed order: find the targets, choose one in "any" mode, then start the timer-driven
// fade, the blinking and the particles. The steps before the fade may end the command when there
// is nothing to point at.
bool CmdShowHint(Quest& q) {
    if (q.mHint <= 0 || q.mHint >= q.mObjectCount) return true;
    QuestObject& hint = ObjectSlot(q, q.mHint);
    // The match-three hint goes to a token whose swap makes a run.
    if (hint.mName == "MG_MATCH3_HINT" && q.mMiniGames)
        if (auto* match3 = q.mMiniGames->Get<MGMatch3>(MiniGameKind::Match3))
            match3->PlaceHint(q.mHint);
    // With an empty matrix the members collected by set_hint are used as they are. Once the matrix
    // has a row, it alone decides the targets.
    if (!q.mHintMatrix.empty() && !TargetsFromMatrix(q, hint)) {
        NothingToHint(q);
        return true;
    }
    q.mHintTimer = q.mHintTime;
    // One target is to be chosen, and only visible members qualify. In "all" mode this block is
    // skipped, so visibility is not tested here.
    if (q.mHintMode == 0) {
        std::vector<int> visible;
        // The count is clamped before it is used as a bound on the fixed member array, and empty
        // places are passed over.
        for (int i = 0; i < std::clamp(hint.mMemberCount, 0, QuestObject::kMaxMembers); ++i)
            if (hint.mMembers[i] && hint.mMembers[i]->mVisible) visible.push_back(hint.mMembers[i]->mIndex);
        if (visible.empty()) {
            NothingToHint(q);
            return true;
        }
        // A new random target is drawn only when the previous one is no longer among the visible
        // members. With members 4, 7 and 9 and previous 7, the hint stays on 7 until that object
        // is hidden or removed.
        if (std::find(visible.begin(), visible.end(), q.mHintPrevious) == visible.end())
            q.mHintPrevious = visible[static_cast<size_t>(RandomInt(static_cast<int>(visible.size())))];
        q.mHintChosen = q.mHintPrevious;
    }
    // The fade track is rewound before it is activated, so a hint shown again during its fade
    // starts from the beginning.
    hint.mFadeTrackTime = 0;
    hint.mFadeTrackActive = true;
    hint.mBlinking = true;
    if (hint.mParticles) {
        // Particles left from an earlier showing are cleared before emission is switched on again,
        // so each showing starts with an empty system.
        hint.mParticles->KillAllParticles();
        hint.mParticles->ArmGenerateTimers();
        hint.mParticles->SetEmitting(true);
        // Emission is ended by a script statement queued for mHintParticleTime later, not by a
        // timer of the hint itself. It names the hint object, so it still reaches the right system
        // after another hint has been chosen.
        DelayedStatement stop;
        stop.mTime = q.mHintParticleTime;
        stop.mText = "stop_ps_emit " + hint.mName;
        // The source position of the present command goes with the queued statement, so that it
        // can be traced back to this place in the script.
        stop.mLine = q.mCurrentLine;
        stop.mFile = q.mCurrentFile;
        stop.mStatement = q.mWarningStatement;
        q.mDelayed.push_back(std::move(stop));
    }
    return true;
}

bool CmdSetHint(Quest& q) {
    if (!HasWords(q, 3,
                  "'set_hint' requires two object names: object with hint on it and a hit object"))
        return true;
    QuestObject& hint = ObjectWord(q, 1);
    QuestObject& target = ObjectWord(q, 2);
    // The target is added only to an object of the hint kind; otherwise the report is the sole
    // effect.
    if (IsHint(q, hint, "Group setting error: object ")) AddMember(q, hint, target);
    return true;
}

bool CmdRemoveHint(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 3, 3)) return true;
    // The timer is reset before the hint is checked, so this happens even when the named object
    // turns out not to be a hint.
    q.mHintTimer = 0;
    QuestObject& hint = ObjectWord(q, 1);
    QuestObject& target = ObjectWord(q, 2);
    if (IsHint(q, hint, "Hint removing error: object ")) hint.RemoveMember(&target);
    return true;
}

bool CmdRemoveHintFromAll(Quest& q) {
    if (!HasWords(q, 2, "'remove_hint_from_all' requires hint name")) return true;
    q.mHintTimer = 0;
    QuestObject& hint = ObjectWord(q, 1);
    if (!IsHint(q, hint, "Hint removing error: object ")) return true;
    // Setting the count to zero empties the group, since the members are read only up to the
    // count. The chosen target is forgotten with it, so the next "any" hint draws afresh.
    hint.mMemberCount = 0;
    q.mHintChosen = q.mHintPrevious = -1;
    return true;
}

// ----- hint matrix

HintMatrixRow* FindRow(Quest& q, const std::string& name) {
    // Rows are found by exact name and the first match wins. Null tells the caller that there is
    // no such row.
    for (HintMatrixRow& row : q.mHintMatrix)
        if (row.mName == name) return &row;
    return nullptr;
}

// Gets the row or appends an empty one, so a script may put objects into a row without
// make_hint_matrix_row before it.
HintMatrixRow& RowMade(Quest& q, const std::string& name) {
    if (HintMatrixRow* row = FindRow(q, name)) return *row;
    q.mHintMatrix.push_back(HintMatrixRow{name, {}, {}, {}});
    return q.mHintMatrix.back();
}

bool CmdMakeHintMatrixRow(Quest& q) {
    // Appends a row without looking for one of the same name. The place of this command among the
    // others fixes the row's turn in the hint order.
    if (HasWords(q, 2, "No data for making hint matrix row")) q.mHintMatrix.push_back(HintMatrixRow{q.Word(1), {}, {}, {}});
    return true;
}

// The cell of word 3 (a new last cell without it), made with the cells before it; null after the report for a
// number below 0 or beyond the row's reach.
std::vector<int>* CellMade(Quest& q, HintMatrixRow& row) {
    // Without word 3 the number equals the present cell count, so a row of two cells (0 and 1)
    // gets a new cell 2.
    const int cell = q.mWordCount >= 4 ? WordInt(q, 3) : static_cast<int>(row.mCells.size());
    if (cell < 0 || cell >= kMaxHintCells) {
        q.ReportError(StrFormat("Hint matrix cell must be from 0 to %d. Found: %d", kMaxHintCells - 1, cell));
        return nullptr;
    }
    // Cells made only to reach a higher number hold nothing to hint at: they start done, so that "show_hint"
    // never picks an empty one. The caller marks the cell that gets an object.
    while (static_cast<int>(row.mCells.size()) <= cell) {
        // The three lists run in parallel and must grow together, because a cell's number indexes
        // each of them. Asking for cell 4 in a row of two cells adds 2, 3 and 4.
        row.mCells.emplace_back();
        row.mDone.push_back(true);
        row.mSeparated.push_back(false);
    }
    // The pointer leads into the row's own storage and holds only until the row gains another
    // cell, so callers use it at once.
    return &row.mCells[static_cast<size_t>(cell)];
}

bool CmdPutInHintMatrix(Quest& q) {
    if (!HasWords(q, 3, "No data for puting in a hint matrix")) return true;
    const int object = q.find_obj(q.Word(1));
    HintMatrixRow& row = RowMade(q, q.Word(2));
    if (std::vector<int>* cell = CellMade(q, row)) {
        cell->push_back(object);
        // The cell's number is recovered from its distance to the start of the list. Clearing the
        // flag opens a cell made just now, and also reopens one that was already done.
        row.mDone[static_cast<size_t>(cell - row.mCells.data())] = false;
    }
    return true;
}

bool CmdRemoveFromHintMatrix(Quest& q) {
    if (!HasWords(q, 3, "No data for removing from a hint matrix")) return true;
    const int object = q.find_obj(q.Word(1));
    if (std::vector<int>* cell = CellMade(q, RowMade(q, q.Word(2)))) {
        // One occurrence is erased per command, so an object put into the cell twice remains there
        // once. The cell's done flag is not changed by this.
        const auto found = std::find(cell->begin(), cell->end(), object);
        if (found != cell->end()) cell->erase(found);
    }
    return true;
}

// do, undo and separate: a flag of an existing cell.
bool MarkCell(Quest& q, const char* what, bool separate, bool value) {
    if (!HasWords(q, 3, StrFormat("No data for marking hint matrix cell %s", what).c_str())) return true;
    const int cell = WordInt(q, 2);
    HintMatrixRow* row = FindRow(q, q.Word(1));
    if (!row) {
        q.ReportError("No task found in hint matrix");
        return true;
    }
    // Unlike put_in_hint_matrix, marking never creates anything: both the row and the cell must
    // exist, and each has its own report.
    if (cell < 0 || cell >= static_cast<int>(row->mCells.size())) {
        q.ReportError(StrFormat("No cell number in this task for marking hint matrix cell %s", what));
        return true;
    }
    if (separate) {
        // Separation is only ever switched on here; the value argument plays no part in it.
        row->mSeparated[static_cast<size_t>(cell)] = true;
        return true;
    }
    row->mDone[static_cast<size_t>(cell)] = value;
    // Marking the last cell also notes the state of the whole row. In a row "door" of three cells,
    // doing cell 2 adds the note door_complete and undoing it adds door_undone; cells 0 and 1 add
    // no note.
    if (cell + 1 == static_cast<int>(row->mCells.size())) q.AddNote(row->mName + (value ? "_complete" : "_undone"));
    return true;
}

bool CmdDoHintMatrix(Quest& q) { return MarkCell(q, "done", false, true); }
bool CmdUndoHintMatrix(Quest& q) { return MarkCell(q, "undone", false, false); }
bool CmdSeparateHintMatrix(Quest& q) { return MarkCell(q, "separated", true, true); }

// ----- cursor and screen

bool CmdHideCursor(Quest& q) {
    q.mCursorHidden = true;
    return true;
}

bool CmdShowCursor(Quest& q) {
    q.mCursorHidden = false;
    return true;
}

bool CmdEnableCustomCursors(Quest& q) {
    q.mHost->ChangeCustomCursors(true);
    return true;
}

bool CmdDisableCustomCursors(Quest& q) {
    q.mHost->ChangeCustomCursors(false);
    return true;
}

bool CmdCursorFinger(Quest& q) {
    // The letter is the scene's own record of the pointer, while the host is told the kind
    // separately: 1 here and 0 for the loupe.
    q.mCursorLetter = 'f';
    q.mHost->ChangeCursorKind(1);
    return true;
}

bool CmdCursorLoupe(Quest& q) {
    q.mCursorLetter = 'l';
    q.mHost->ChangeCursorKind(0);
    return true;
}

bool CmdCursorNone(Quest& q) {
    // Only the scene's letter changes; the host keeps the kind it was last given.
    q.mCursorLetter = 'n';
    return true;
}

bool CmdTportCursor(Quest& q) {
    if (!HasWords(q, 4, "'tport_cursor' requires 'by' or 'to' and a pair of ccordinates")) return true;
    // With "by" the numbers are added to the present pointer position, with "to" they are the
    // position itself. From 300, 200 the words "by 10 -5" lead to 310, 195. Another word moves
    // nothing.
    const int x = WordInt(q, 2), y = WordInt(q, 3);
    // The scene's pointer is in the window's coordinates; moving it moves the system pointer too.
    if (q.Word(1) == "by") q.WarpCursor(q.mMouseX + x, q.mMouseY + y);
    else if (q.Word(1) == "to") q.WarpCursor(x, y);
    return true;
}

bool CmdScreenMode(Quest& q) {
    // The opposite of the present mode is the default, so screen_mode without a word toggles. A
    // wrong word is reported and leaves the mode alone.
    bool windowed = !q.mHost->IsWindowed();
    if (q.mWordCount >= 2) {
        if (q.Word(1) == "full") {
            windowed = false;
        } else if (q.Word(1) == "windowed") {
            windowed = true;
        } else {
            q.ReportError("You can set 'screen_mode' 'full' or 'windowed' only");
            return true;
        }
    }
    q.mHost->ChangeScreenMode(windowed);
    return true;
}

// ----- inventory slots and contents

// A slot number from 1 to 32, as a 0-based index; -1 after the report for another number.
int SlotIndex(Quest& q, int number) {
    if (number >= 1 && number <= Quest::kInvSlots) return number - 1;
    q.ReportError(StrFormat("Inventory slot number must be from 1 to %d. Found: %d", Quest::kInvSlots, number));
    return -1;
}

bool CmdSetSlot(Quest& q) {
    if (!HasWords(q, 4, "'set_slot' requires a number of inventory slot and a pair of coordinates")) return true;
    const int n = SlotIndex(q, WordInt(q, 1));
    if (n < 0) return true;
    InvSlot& slot = q.mInvSlots[static_cast<size_t>(n)];
    const int x = WordInt(q, 2), y = WordInt(q, 3);
    // The shift is taken from the old position and so must be computed before the slot is
    // overwritten. It then moves objects along with the slot without a new layout.
    const int dx = x - slot.mX, dy = y - slot.mY;
    slot = {x, y};
    int resting = 0;
    for (int i = 1; i < q.mObjectCount; ++i) {
        QuestObject& o = ObjectSlot(q, i);
        // The held object follows the cursor and has no resting place, so it is neither moved nor
        // counted.
        if (!o.mInInventory || i == q.mHeldObject) continue;
        if (o.mFlightTime > 0) {
            // These are the constant terms of the flight curves that pick_up sets, so adding the
            // shift moves the whole path, its end included, without changing its shape.
            o.mFlightCoef[2] += dx;
            o.mFlightCoef[5] += dy;
        } else if (resting++ == n) {
            // Drawn, world and home positions shift by the same amount, so the object does not
            // slide back to its old home afterwards.
            o.mX += dx, o.mWorldX += dx, o.mHomeX += dx;
            o.mY += dy, o.mWorldY += dy, o.mHomeY += dy;
        }
    }
    return true;
}

bool CmdResetSlots(Quest& q) {
    const auto& slots = q.Config().mInvSlots;
    for (int i = 0; i < Quest::kInvSlots; ++i)
        q.mInvSlots[static_cast<size_t>(i)] = {slots[static_cast<size_t>(i)].mX, slots[static_cast<size_t>(i)].mY};
    return true;
}

bool CmdMergeSlots(Quest& q) {
    // Without a number the first slot is meant. Its place comes from the configuration, not from a
    // set_slot made earlier, and reset_slots spreads the slots out again.
    const int n = SlotIndex(q, q.mWordCount >= 2 ? WordInt(q, 1) : 1);
    if (n < 0) return true;
    const InventorySlot& slot = q.Config().mInvSlots[static_cast<size_t>(n)];
    for (InvSlot& s : q.mInvSlots) s = {slot.mX, slot.mY};
    return true;
}

// Searches only the used part of the array. Membership here and the mInInventory flag are
// separate, which is why JoinInventory and LeaveInventory handle both.
bool InInventoryList(const Quest& q, const QuestObject& o) {
    return std::find(q.mInventory.begin(), q.mInventory.begin() + q.mInventoryCount, &o) !=
           q.mInventory.begin() + q.mInventoryCount;
}

void JoinInventory(Quest& q, QuestObject& o) {
    o.mInInventory = true;
    // An object already listed is not added twice, so joining can be repeated and keeps the
    // object's place in the order.
    if (!InInventoryList(q, o) && q.mInventoryCount < Quest::kMaxObjects) q.mInventory[static_cast<size_t>(q.mInventoryCount++)] = &o;
}

void LeaveInventory(Quest& q, QuestObject& o) {
    o.mInInventory = false;
    auto* begin = q.mInventory.begin();
    auto* end = begin + q.mInventoryCount;
    auto* found = std::find(begin, end, &o);
    if (found == end) return;
    // Later objects move down one place, which keeps their order and leaves no gap. The freed last
    // place is then nulled: from A, B, C, removing A gives B, C, null.
    std::copy(found + 1, end, found);
    q.mInventory[static_cast<size_t>(--q.mInventoryCount)] = nullptr;
}

bool CmdInvent(Quest& q) {
    if (!HasWords(q, 2, "No name for putting to inventory")) return true;
    QuestObject& o = ObjectWord(q, 1);
    o.mInInventory = true;
    // An object already in the list keeps its position; only a new one is laid out and moved.
    if (InInventoryList(q, o)) return true;
    JoinInventory(q, o);
    q.LayOutInventory();
    // The layout has to run first, because the home position read here is the one it assigns. The
    // object jumps there with no flight.
    o.mX = o.mWorldX = o.mHomeX;
    o.mY = o.mWorldY = o.mHomeY;
    return true;
}

bool CmdDeinvent(Quest& q) {
    if (!HasWords(q, 2, "No name for droping from inventory")) return true;
    const int index = q.find_obj(q.Word(1));
    QuestObject& o = ObjectSlot(q, index);
    // The present position becomes both home and return target, and a running return is stopped,
    // so the object stays where it was let go instead of travelling back.
    o.mHomeX = o.mReturnTargetX = o.mX;
    o.mHomeY = o.mReturnTargetY = o.mY;
    o.mReturnTime = 0;
    LeaveInventory(q, o);
    // An object that leaves the inventory while on the cursor is released as well.
    if (index == q.mHeldObject) q.mHeldObject = q.mTakenObject = -1;
    return true;
}

bool CmdMultiuse(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 3)) return true;
    QuestObject& o = ObjectWord(q, 1);
    o.mMultiUse = true;
    // The optional third word names a partner object; -1 stands for none and also clears a partner
    // set earlier.
    o.mMultiUsePartner = q.mWordCount == 3 ? q.find_obj(q.Word(2)) : -1;
    return true;
}

bool CmdSaveInventory(Quest& q) {
    // Hidden objects are left out of the save, and therefore do not come back with load_inventory.
    std::vector<const QuestObject*> shown;
    for (int i = 0; i < q.mInventoryCount; ++i)
        if (q.mInventory[static_cast<size_t>(i)] && q.mInventory[static_cast<size_t>(i)]->mVisible)
            shown.push_back(q.mInventory[static_cast<size_t>(i)]);
    // Objects are numbered from left to right as they lie, not in the order they were picked up. A
    // visible "key" leftmost is saved as _INV_0_key, the object to its right with number 1.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const QuestObject* a, const QuestObject* b) { return a->mHomeX < b->mHomeX; });
    for (size_t i = 0; i < shown.size(); ++i)
        q.ExecuteWords({"save", StrFormat("_INV_%d_", static_cast<int>(i)) + shown[i]->mName});
    return true;
}

bool CmdLoadInventory(Quest& q) {
    // The saved entries are collected first and forgotten afterwards: forgetting changes the set being read.
    struct Saved {
        int mPosition;
        std::string mName;
    };
    std::vector<Saved> saved;
    for (const std::string& entry : q.mHost->SaveSet()) {
        if (entry.compare(0, 5, "_INV_") != 0) continue;
        // The number ends at the first underscore after the prefix, so names may hold underscores
        // themselves. In _INV_12_old_key the cut is at 7, which gives position 12 and the name
        // old_key.
        const size_t cut = entry.find('_', 5);
        if (cut == std::string::npos) continue;
        int position = 0;
        q.ArgToInt(entry.substr(5, cut - 5), position);
        saved.push_back({position, entry.substr(cut + 1)});
    }
    for (const Saved& s : saved) q.ExecuteWords({"forget", StrFormat("_INV_%d_", s.mPosition) + s.mName});
    // The saved set need not be in numeric order, so the left-to-right order is restored from the
    // numbers.
    std::stable_sort(saved.begin(), saved.end(), [](const Saved& a, const Saved& b) { return a.mPosition < b.mPosition; });

    // The names are copied first, because "deinvent" shifts the inventory list and would upset a
    // loop running over it.
    std::vector<std::string> held;
    for (int i = 0; i < q.mInventoryCount; ++i)
        if (q.mInventory[static_cast<size_t>(i)]) held.push_back(q.mInventory[static_cast<size_t>(i)]->mName);
    for (const std::string& name : held) {
        q.ExecuteWords({"deinvent", name});
        q.ExecuteWords({"hide", name});
    }
    // Whatever the commands above left in the list loses its flag too, so that flags and list
    // agree before both are filled again.
    for (int i = 0; i < q.mInventoryCount; ++i)
        if (q.mInventory[static_cast<size_t>(i)]) q.mInventory[static_cast<size_t>(i)]->mInInventory = false;
    q.mInventory.fill(nullptr);
    q.mInventoryCount = 0;

    int k = 0;
    for (const Saved& s : saved) {
        // The search goes on after a match, so several objects sharing the saved name are all
        // restored, each taking the next slot.
        for (int i = 1; i < q.mObjectCount; ++i) {
            QuestObject& o = ObjectSlot(q, i);
            if (o.mName != s.mName) continue;
            if (k >= Quest::kInvSlots) {
                q.ReportError(StrFormat("The inventory holds %d objects. '%s' is not restored", Quest::kInvSlots,
                                        o.mName.c_str()));
                continue;
            }
            JoinInventory(q, o);
            q.LayOutInventory();
            const InvSlot& slot = q.mInvSlots[static_cast<size_t>(k)];
            // Each position the object could move towards is set to slot k, and the return and
            // flight times are cleared, so it appears at rest there. The y is half the object's
            // height above the slot's, as in pick_up.
            o.mX = o.mWorldX = o.mHomeX = o.mReturnTargetX = o.mSlideTargetX = slot.mX;
            o.mY = o.mWorldY = o.mHomeY = o.mReturnTargetY = o.mSlideTargetY = slot.mY - o.mHeight / 2;
            o.mReturnTime = o.mFlightTime = 0;
            q.ExecuteWords({"show", o.mName});
            ++k;
        }
    }
    return true;
}

// ----- the held object

bool CmdTake(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 4)) return true;
    const int index = q.find_obj(q.Word(1));
    QuestObject& o = ObjectSlot(q, index);
    q.mHeldObject = q.mTakenObject = index;
    q.mHeldScale = o.mTotalScaleX;
    if (q.mWordCount == 2) {
        // The offset between pointer and object is kept so that the object does not jump when
        // taken. With the pointer at x 130 and the object at 100, the offset is 30.
        q.mGrabOffsetX = RoundToInt(q.mMouseX - o.mX);
        q.mGrabOffsetY = RoundToInt(q.mMouseY - o.mY);
    } else if (q.Word(2) == "center") {
        q.mGrabOffsetX = o.mWidth / 2;
        q.mGrabOffsetY = o.mHeight / 2;
    } else {
        // A single number gives the x offset only, and the y offset keeps its last value.
        q.mGrabOffsetX = WordInt(q, 2);
        if (q.mWordCount == 4) q.mGrabOffsetY = WordInt(q, 3);
    }
    return true;
}

bool CmdDrop(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 1, 2)) return true;
    // With a name, the object is dropped only if it is the one held; without one, whatever is held
    // is released.
    if (q.mWordCount == 1 || q.find_obj(q.Word(1)) == q.mHeldObject) q.mHeldObject = q.mTakenObject = -1;
    return true;
}

bool CmdTakePoint(Quest& q) {
    if (!HasWords(q, 4, "'take_point' requires an object name and point coordinates")) return true;
    QuestObject& o = ObjectWord(q, 1);
    o.mGrabX = WordDouble(q, 2);
    o.mGrabY = WordDouble(q, 3);
    return true;
}

bool ReleaseFlags(Quest& q, const char* missing, bool stay, bool untouched) {
    if (!HasWords(q, 2, missing)) return true;
    QuestObject& o = ObjectWord(q, 1);
    // Both flags are written on each call, so the three let_it commands replace one another:
    // let_it_drop also ends the untouched state set by let_it_be.
    o.mNeverDropped = stay;
    o.mIgnoresClicks = untouched;
    return true;
}

bool CmdLetItStay(Quest& q) { return ReleaseFlags(q, "No object name to let stay with cursor", true, false); }
bool CmdLetItDrop(Quest& q) { return ReleaseFlags(q, "No object name to let drop of cursor", false, false); }
bool CmdLetItBe(Quest& q) { return ReleaseFlags(q, "No object name to let be untouched", true, true); }

bool CmdPickUp(Quest& q) {
    if (!HasWords(q, 2, "No object set for picking up")) return true;
    QuestObject& picked = ObjectWord(q, 1);
    // Without "as" the picked object flies itself. With it, another object makes the flight in its
    // place and is the one that enters the inventory.
    std::string flyingName = q.Word(1);
    if (q.mWordCount >= 4) {
        if (q.Word(2) != "as") q.ReportError("There could be only 'as' in 'pick_up' command");
        flyingName = q.Word(3);
    }
    QuestObject& flying = ObjectSlot(q, q.find_obj(flyingName));
    const double scale = q.mWordCount >= 5 ? WordDouble(q, 4, 1) : 1;
    const double dx = q.mWordCount >= 6 ? WordDouble(q, 5) : 0;
    const double dy = q.mWordCount >= 7 ? WordDouble(q, 6) : 0;
    // Objects already owned, hidden or still flying are passed over silently, so a repeated click
    // cannot restart a flight.
    if (picked.mInInventory || !picked.mVisible || picked.mFlightTime > 0) return true;

    // The flight ends where the inventory lays the flying object out: the pair after the visible objects already
    // in the inventory. There are 32 pairs; a 33rd object is refused.
    int shown = 0;
    for (int i = 0; i < q.mInventoryCount; ++i) {
        const QuestObject* item = q.mInventory[static_cast<size_t>(i)];
        // The flying object is not counted even if it is already listed, since its own place is
        // the one being looked for.
        if (item && item != &flying && item->mVisible) ++shown;
    }
    const int slotIndex = shown;
    if (slotIndex >= Quest::kInvSlots) {
        q.ReportError(StrFormat("The inventory holds %d objects. '%s' is not picked up", Quest::kInvSlots,
                                flying.mName.c_str()));
        return true;
    }

    const GameConfig& config = q.Config();
    if (&flying != &picked) {
        picked.mFlightTime = config.mFlightTime;
        LeaveInventory(q, picked);
        flying.mFlightTime = config.mFlightTime;
    } else {
        flying.mFlightTime = config.mFlightTime - config.mFlightFadeTime;
    }
    JoinInventory(q, flying);
    q.LayOutInventory();

    const InvSlot& slot = q.mInvSlots[static_cast<size_t>(slotIndex)];
    const double targetX = slot.mX, targetY = slot.mY - flying.mHeight / 2;
    double startX = picked.mX + dx, startY = picked.mY + dy;
    // A child's coordinates are relative to its parent, so the parent's position is added to start
    // the flight where the object is seen.
    if (picked.mParent > 0 && picked.mParent < q.mObjectCount) {
        startX += ObjectSlot(q, picked.mParent).mX;
        startY += ObjectSlot(q, picked.mParent).mY;
    }
    const double mx = config.mFlightMidX, my = config.mFlightMidY;
    // The coefficients form a quadratic that gives the start at 1, the middle point at 0 and the
    // target at -1. With start 100, middle 400 and target 500 they are -100, -200 and 400: 1 gives
    // 100, 0 gives 400, -1 gives 500.
    flying.mFlightCoef[0] = (startX + targetX - 2 * mx) / 2;
    flying.mFlightCoef[1] = (startX - targetX) / 2;
    flying.mFlightCoef[2] = mx;
    flying.mFlightCoef[3] = (startY + targetY - 2 * my) / 2;
    flying.mFlightCoef[4] = (startY - targetY) / 2;
    flying.mFlightCoef[5] = my;
    // The object is put at the start of the curve at once, because the layout above may have given
    // it another position.
    flying.mX = startX;
    flying.mY = startY;
    flying.mFlightStartScale = flying.mScaleX = flying.mScaleY = scale;
    if (flying.mParticles) {
        flying.mEmissionCountdown = flying.mParticleLifetime;
        RestartParticleSystem(flying);
        flying.mParticles->SetEmitting(false);
        flying.mParticles->ArmGenerateTimers();
    }
    return true;
}

} // namespace

// Binds the script words to the handlers above. Several words share a helper through thin
// wrappers, so a change in MarkCell or ReleaseFlags affects three commands each.
void AddHintCommands(QuestCommandTable& table) {
    table.Add({{"hint", CmdHint},
               {"dehint", CmdDehint},
               {"show_hint", CmdShowHint},
               {"set_hint", CmdSetHint},
               {"remove_hint", CmdRemoveHint},
               {"remove_hint_from_all", CmdRemoveHintFromAll},
               {"make_hint_matrix_row", CmdMakeHintMatrixRow},
               {"put_in_hint_matrix", CmdPutInHintMatrix},
               {"remove_from_hint_matrix", CmdRemoveFromHintMatrix},
               {"do_hint_matrix", CmdDoHintMatrix},
               {"undo_hint_matrix", CmdUndoHintMatrix},
               {"separate_hint_matrix", CmdSeparateHintMatrix},
               {"hide_cursor", CmdHideCursor},
               {"show_cursor", CmdShowCursor},
               {"enable_custom_cursors", CmdEnableCustomCursors},
               {"disable_custom_cursors", CmdDisableCustomCursors},
               {"cursor_finger", CmdCursorFinger},
               {"cursor_loupe", CmdCursorLoupe},
               {"cursor_none", CmdCursorNone},
               {"tport_cursor", CmdTportCursor},
               {"screen_mode", CmdScreenMode},
               {"set_slot", CmdSetSlot},
               {"reset_slots", CmdResetSlots},
               {"merge_slots", CmdMergeSlots},
               {"invent", CmdInvent},
               {"deinvent", CmdDeinvent},
               {"multiuse", CmdMultiuse},
               {"save_inventory", CmdSaveInventory},
               {"load_inventory", CmdLoadInventory},
               {"take", CmdTake},
               {"drop", CmdDrop},
               {"take_point", CmdTakePoint},
               {"let_it_stay", CmdLetItStay},
               {"let_it_drop", CmdLetItDrop},
               {"let_it_be", CmdLetItBe},
               {"pick_up", CmdPickUp}});
}

} // namespace Vell
