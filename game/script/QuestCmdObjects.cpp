// Object creation, loading, group, mask, parent and highlight commands: objects with or without pictures, groups and
// hints, special objects, slicing, file tests, click masks, parents, group membership and the random "show only",
// and how objects answer the pointer.
#include "engine/foundation/Common.h"
#include "engine/foundation/MersenneTwister.h"
#include "game/script/Quest.h"
#include "game/script/QuestCmdSupport.h"
#include "game/script/QuestCommands.h"
#include <algorithm>
#include <utility>
#include <vector>

namespace Vell {

namespace {

// ----- files and objects

bool CmdCheckFile(Quest& q) {
    if (!HasWords(q, 2, "No file name for checking")) return true;
    std::string path;
    // The path has to be worked out first, since the host is asked with the resolved path and not
    // with the script's word.
    if (q.ScriptFilePath(q.Word(1), Quest::FileRoot::Scene, path) && q.mHost->SceneFileExists(path)) {
        // Two events go out, a general one and one with the name, such as "door.png_exists". A
        // file that is not found posts nothing, so a script learns of it by the missing event.
        q.Post("file_exists");
        q.Post(q.Word(1) + "_exists");
    }
    return true;
}

// load and reload: the object's name is word 3 after "as", else the file's; the word after the name may ask for a
// 32-bit picture.
bool LoadObject(Quest& q, bool privateImage, const char* missing) {
    if (!HasWords(q, 2, missing)) return true;
    // "as" counts only when a name follows it. In a three-word command it is taken for a flag and
    // reported.
    const bool as = q.mWordCount >= 4 && q.Word(2) == "as";
    const std::string name = as ? q.Word(3) : q.Word(1);
    // The flag follows the name: word 4 in "load a.png as hero 32bit", word 2 in "load a.png
    // 32bit".
    const int flagWord = as ? 4 : 2;
    bool bit32 = false;
    if (q.mWordCount > flagWord) {
        // A wrong flag is reported, but the object is still loaded, without the 32-bit request.
        bit32 = q.Word(flagWord) == "32bit";
        if (!bit32)
            q.ReportError(StrFormat("Not supported flag: %s for loading. Only '32bit' supported",
                                    q.Word(flagWord).c_str()));
    }
    // Load and reload differ in the privateImage argument alone.
    q.MakeObject(q.Word(1), name, bit32, privateImage);
    return true;
}

bool CmdLoad(Quest& q) { return LoadObject(q, false, "No name for an object loading"); }
bool CmdReload(Quest& q) { return LoadObject(q, true, "No name for an object reloading"); }

bool CmdLoadHint(Quest& q) {
    if (!HasWords(q, 2, "No name for a hint loading")) return true;
    const bool as = q.mWordCount >= 4 && q.Word(2) == "as";
    // A wrong word is reported and the hint is loaded under the file's name.
    if (q.mWordCount >= 3 && q.Word(2) != "as") q.ReportError("no \"as\" in loading");
    // The count is kept to tell whether MakeObject added an object. If it did not grow, no kind is
    // set, so an object that was there before is not turned into a hint.
    const int before = q.mObjectCount;
    q.MakeObject(q.Word(1), as ? q.Word(3) : q.Word(1), false, false);
    if (q.mObjectCount > before) ObjectSlot(q, q.mItObject).mKind = 2;
    return true;
}

// The kind is 0 for a plain object, 1 for a group and 2 for a hint; IsGroup relies on the 1. As
// with hints, it is set only when the object count has grown.
bool MakePlain(Quest& q, int kind, const char* missing) {
    if (!HasWords(q, 2, missing)) return true;
    const int before = q.mObjectCount;
    q.MakeObject(std::string(), q.Word(1), false, false);
    if (q.mObjectCount > before) ObjectSlot(q, q.mItObject).mKind = kind;
    return true;
}

bool CmdMake(Quest& q) { return MakePlain(q, 0, "No name for a new object"); }
bool CmdMakeGroup(Quest& q) { return MakePlain(q, 1, "No name for a new group"); }
bool CmdMakeHint(Quest& q) { return MakePlain(q, 2, "No name for a new hint"); }

bool CmdMakeSpecObj(Quest& q) {
    if (!q.CheckParamCount(q.mWordCount, 2, 2)) return true;
    const std::string& name = q.Word(1);
    // The name doubles as the choice of kind, so a special object is always called SO_SPOT or
    // SO_CAMERA.
    const int kind = name == "SO_SPOT" ? SO_SPOT : (name == "SO_CAMERA" ? SO_CAMERA : SO_NONE);
    // This is checked before MakeObject, so an unknown name leaves no half-made object behind.
    if (kind == SO_NONE) {
        q.ReportError(StrFormat("Unknown parameter '%s' in command '%s'.", name.c_str(), q.Word(0).c_str()));
        return true;
    }
    const int before = q.mObjectCount;
    q.MakeObject(std::string(), name, false, false);
    if (q.mObjectCount > before) ObjectSlot(q, q.mItObject).mSpecialKind = kind;
    return true;
}

bool CmdSlice(Quest& q) {
    if (!HasWords(q, 4, "'slice' needs a name for an object and numbers of rows and cols to slice")) return true;
    q.SliceObject(q.find_obj(q.Word(1)), WordInt(q, 2), WordInt(q, 3));
    return true;
}

// ----- masks

bool CmdAddMask(Quest& q) {
    if (!HasWords(q, 3, "No name set for a mask")) return true;
    QuestObject& o = ObjectWord(q, 1);
    std::string path;
    // Both an unusable path and a failed load end as a null entry.
    const QuestImage* entry = q.ScriptFilePath(q.Word(2), Quest::FileRoot::Scene, path) ? q.LoadImage(path, false) : nullptr;
    // The object borrows the picture; the image entry owns it, so it must not be deleted through
    // this pointer. A failed load also drops the mask the object had before.
    o.mClickMask = entry ? entry->mImage.get() : nullptr;
    o.mHasClickMask = o.mClickMask != nullptr;
    return true;
}

bool CmdUseAlphaMask(Quest& q) {
    if (!HasWords(q, 2, "'use_alpha_mask' requires an object name. And it can set trashold for alpha too")) return true;
    QuestObject& o = ObjectWord(q, 1);
    o.mPixelTest = true;
    // The threshold is optional. Without it the test is switched on and the object keeps the
    // threshold it has.
    if (q.mWordCount == 3) o.mAlphaThreshold = WordDouble(q, 2, o.mAlphaThreshold);
    return true;
}

bool CmdSetAlphaObj(Quest& q) {
    if (!HasWords(q, 3, "'set_alpha_obj' requires a name for an object and a name for its mask")) return true;
    QuestObject& o = ObjectWord(q, 1);
    const int mask = q.find_obj(q.Word(2));
    // The mask is held as a slot index, not a pointer.
    o.mAlphaSource = mask;
    QuestObject& m = ObjectSlot(q, mask);
    // The mask object lends its alpha and should not show up itself, so it is both hidden and made
    // fully transparent.
    m.mVisible = false;
    m.mOpacity = 0;
    return true;
}

// ----- parents

bool CmdSetParent(Quest& q) {
    if (!HasWords(q, 3, "'set_parent' requires two names: for an object and for its parent")) return true;
    const bool obedient = q.mWordCount >= 4 && q.Word(3) == "obedient";
    // Another word is reported, but the parent is still set, just not in obedient mode.
    if (q.mWordCount >= 4 && !obedient) q.ReportError("You can only set 'obedient' mode for 'set_parent' or none");
    if (IsStringWord(q.Word(1))) {
        QuestString& s = q.mStrings[static_cast<size_t>(q.FindString(q.Word(1)))];
        s.mParentObject = q.find_obj(q.Word(2));
        // The text's present position becomes its offset from the parent, so it should be placed
        // before this command is given.
        s.mParentOffsetX = s.mX;
        s.mParentOffsetY = s.mY;
        return true;
    }
    const int object = q.find_obj(q.Word(1));
    const int parent = q.find_obj(q.Word(2));
    // Both names are looked up before anything is changed, so the refusal leaves the old parent in
    // place. Slot 0 is left out because parent indexes count only above 0.
    if (object == parent && object > 0) {
        q.ReportError(StrFormat("Object '%s' can't be its own parent", q.Word(1).c_str()));
        return true;
    }
    q.mItObject = object;
    QuestObject& o = ObjectSlot(q, object);
    o.mParent = parent;
    o.mObedient = obedient;
    return true;
}

bool CmdClearParent(Quest& q) {
    if (!HasWords(q, 2, "No object set for 'clear_parent'")) return true;
    const bool jumpy = q.mWordCount >= 3 && q.Word(2) == "jumpy";
    if (q.mWordCount >= 3 && !jumpy) q.ReportError("You can only set 'jumpy' mode for 'clear_parent' or none");
    QuestObject& o = ObjectWord(q, 1);
    // "jumpy" just cuts the link: mX and mY keep the values that were relative to the parent, so
    // the object appears to jump. Otherwise the parent is handed to DetachFromParent, once its
    // index is known to be a real slot.
    if (jumpy) o.mParent = -1;
    else if (o.mParent > 0 && o.mParent < q.mObjectCount) o.DetachFromParent(&ObjectSlot(q, o.mParent));
    return true;
}

// ----- groups

bool IsGroup(Quest& q, const QuestObject& group) {
    if (group.mKind == 1) return true;
    // The report is made here, so callers simply skip their work on false.
    q.ReportError("Group setting error: object " + group.mName + " is not a group");
    return false;
}

// Loops over mMembers take their limit from here, so a count out of range cannot lead them past
// the array.
int MemberCount(const QuestObject& group) { return std::clamp(group.mMemberCount, 0, QuestObject::kMaxMembers); }

bool HasMember(const QuestObject& group, const QuestObject* member) {
    // Members are compared by address, so two objects with the same name are still different
    // members.
    return std::find(group.mMembers, group.mMembers + MemberCount(group), member) != group.mMembers + MemberCount(group);
}

bool CmdSetGroup(Quest& q) {
    if (!HasWords(q, 3, "'set_group' requires two names: for an object and for a group")) return true;
    QuestObject& o = ObjectWord(q, 1);
    QuestObject& group = ObjectWord(q, 2);
    // The words give the object first and the group second.
    if (IsGroup(q, group)) AddMember(q, group, o);
    return true;
}

bool CmdRemoveFromGroup(Quest& q) {
    if (!HasWords(q, 2, "'remove from group' requires at least one object name")) return true;
    QuestObject& o = ObjectWord(q, 1);
    if (q.mWordCount >= 3) {
        QuestObject& group = ObjectWord(q, 2);
        if (IsGroup(q, group)) group.RemoveMember(&o);
        return true;
    }
    // With no group named, the object is taken out of the member list of each slot, whatever its
    // kind.
    for (int i = 0; i < q.mObjectCount; ++i) ObjectSlot(q, i).RemoveMember(&o);
    return true;
}

bool CmdGetGroupObjName(Quest& q) {
    if (!HasWords(q, 3, "'get_group_obj_name' requires group name and a number of object")) return true;
    const QuestObject& group = ObjectWord(q, 1);
    const int n = WordInt(q, 2);
    // Scripts count members from 1, so 1 reads mMembers[0]. A number out of range or an empty
    // place answers with an empty text. The range must be tested before the array is read.
    q.mQuestion = n >= 1 && n <= MemberCount(group) && group.mMembers[n - 1] ? group.mMembers[n - 1]->mLabel
                                                                              : std::string();
    return true;
}

// The display name of the first object (from slot 1) whose members hold the object, skipping one slot; "NONE".
void GroupNameOf(Quest& q, const QuestObject& o, int skipped) {
    // If several lists hold the object, the lowest slot wins. The kind is not looked at, so any
    // object with members can be the answer.
    for (int i = 1; i < q.mObjectCount; ++i) {
        if (i == skipped) continue;
        if (HasMember(ObjectSlot(q, i), &o)) {
            q.mQuestion = ObjectSlot(q, i).mLabel;
            return;
        }
    }
    q.mQuestion = "NONE";
}

bool CmdGetGroupName(Quest& q) {
    // The count is tested by hand because a failed command must also write its answer; otherwise
    // the script would read the one from an earlier question.
    if (q.mWordCount < 2) {
        q.ReportError("'get_group_name' requires object name");
        q.mQuestion = "NONE";
        return true;
    }
    // No slot has the index -1, so nothing is skipped.
    GroupNameOf(q, ObjectWord(q, 1), -1);
    return true;
}

bool CmdGetGroupNameButNot(Quest& q) {
    if (q.mWordCount < 2) {
        q.ReportError("'get_group_name' requires a group name for exception and an object name");
        q.mQuestion = "NONE";
        return true;
    }
    // The group to leave out comes first, then the object. For an object held by slots 3 and 5,
    // leaving out 3 answers with the label of 5.
    const int skipped = q.find_obj(q.Word(1));
    GroupNameOf(q, ObjectWord(q, 2), skipped);
    return true;
}

bool CmdShowOnly(Quest& q) {
    if (!HasWords(q, 4, "No data for 'show_only' command.")) return true;
    int n = WordInt(q, 1);
    int groupWord = 3;
    if (q.mWordCount == 6) {
        if (q.Word(2) != "or") q.ReportError("There should be 'or' in an extended 'show_only'");
        if (q.Word(4) != "from") q.ReportError("There should be 'from' in an extended 'show_only'");
        // The longer form is "show_only 5 or 3 from group", and the smaller number is used, here
        // 3. Wrong joining words are reported, but the command goes on.
        n = std::min(n, WordInt(q, 3));
        groupWord = 5;
    } else if (q.Word(2) != "from") {
        q.ReportError("There should be 'from' in a 'show_only'");
    }
    QuestObject& group = ObjectWord(q, groupWord);
    const int count = MemberCount(group);
    // An empty group has to stop here, since the shuffle reads mixed[0] and draws a number below
    // count.
    if (count < 1) {
        q.ReportError(StrFormat("'show_only' needs a group with members. '%s' has none", group.mName.c_str()));
        return true;
    }
    if (n < 0 || n > count) {
        q.ReportError(StrFormat("'show_only' can show from 0 to %d objects of '%s'. Found: %d", count,
                                group.mName.c_str(), n));
        return true;
    }
    // A copy is shuffled, so the group keeps its own order and the numbers used by
    // get_group_obj_name stay valid.
    std::vector<QuestObject*> mixed(group.mMembers, group.mMembers + count);
    // Each round swaps the first place with a random one, which may be the first itself.
    for (int k = 0; k < 1000; ++k) std::swap(mixed[0], mixed[static_cast<size_t>(RandomInt(count))]);
    for (int k = 0; k < count; ++k) {
        if (!mixed[static_cast<size_t>(k)]) continue;
        // The first n of the shuffled list are shown and the rest hidden: with 5 members and n =
        // 2, places 0 and 1 show. Opacity is set too, so an earlier fade does not linger.
        mixed[static_cast<size_t>(k)]->mVisible = k < n;
        mixed[static_cast<size_t>(k)]->mOpacity = k < n ? 1 : 0;
    }
    return true;
}

// ----- highlighting and the pointer

bool Highlight(Quest& q, int mode, char letter) {
    if (!HasWords(q, 2, "All highlights require object name")) return true;
    QuestObject& o = ObjectWord(q, 1);
    // An object without members takes the setting directly. A group goes through the two setters,
    // whose false result means that groups contain one another in a circle.
    if (o.mMemberCount <= 0) {
        o.mCursorMode = mode;
        o.mCursorLetter = letter;
        return true;
    }
    const std::string cycle = StrFormat("Circular groups found! One of the groups in the cycle: %s", o.mName.c_str());
    if (!o.SetHighlightMode(mode)) q.ReportError(cycle);
    if (!o.SetCursorKind(letter)) q.ReportError(cycle);
    return true;
}

bool CmdHighlight(Quest& q) { return Highlight(q, 1, 'l'); }
bool CmdHighlightFinger(Quest& q) { return Highlight(q, 1, 'f'); }
bool CmdHighlightZoom(Quest& q) { return Highlight(q, 12, 'l'); }
bool CmdDontHighlight(Quest& q) { return Highlight(q, 0, 'l'); }

// The pointer to a member picks the field, so four commands share one body. Word 0 puts the
// command's own name into the message.
bool SetFlag(Quest& q, bool QuestObject::*flag, bool value) {
    if (HasWords(q, 2, StrFormat("'%s' requires an object name", q.Word(0).c_str()).c_str())) ObjectWord(q, 1).*flag = value;
    return true;
}

bool CmdNoClickingThrough(Quest& q) { return SetFlag(q, &QuestObject::mStopsClicks, true); }
bool CmdClickThrough(Quest& q) { return SetFlag(q, &QuestObject::mStopsClicks, false); }
bool CmdNoHighlightThrough(Quest& q) { return SetFlag(q, &QuestObject::mStopsHover, true); }
bool CmdHighlightThrough(Quest& q) { return SetFlag(q, &QuestObject::mStopsHover, false); }

} // namespace

bool AddMember(Quest& q, QuestObject& list, QuestObject& member) {
    // A member already in the list counts as success, so repeating set_group neither doubles the
    // entry nor raises an error.
    if (HasMember(list, &member)) return true;
    // The list is a fixed array. When it is full the member is refused with a report, and false
    // tells the caller so.
    if (list.mMemberCount >= QuestObject::kMaxMembers) {
        q.ReportError(StrFormat("'%s' already holds %d objects. '%s' is not added", list.mName.c_str(),
                                QuestObject::kMaxMembers, member.mName.c_str()));
        return false;
    }
    // The list keeps the object's address, not a copy, so the object must stay where it is for as
    // long as it is listed. The kind is not checked here; CmdSetGroup does that before calling.
    list.mMembers[list.mMemberCount++] = &member;
    return true;
}

void AddObjectCommands(QuestCommandTable& table) {
    // "highlight" and "highlight_loupe" are two names for one handler.
    table.Add({{"check_file", CmdCheckFile},
               {"load", CmdLoad},
               {"reload", CmdReload},
               {"load_hint", CmdLoadHint},
               {"make", CmdMake},
               {"make_group", CmdMakeGroup},
               {"make_hint", CmdMakeHint},
               {"make_spec_obj", CmdMakeSpecObj},
               {"slice", CmdSlice},
               {"add_mask", CmdAddMask},
               {"use_alpha_mask", CmdUseAlphaMask},
               {"set_alpha_obj", CmdSetAlphaObj},
               {"set_parent", CmdSetParent},
               {"clear_parent", CmdClearParent},
               {"set_group", CmdSetGroup},
               {"remove_from_group", CmdRemoveFromGroup},
               {"get_group_obj_name", CmdGetGroupObjName},
               {"get_group_name", CmdGetGroupName},
               {"get_group_name_but_not", CmdGetGroupNameButNot},
               {"show_only", CmdShowOnly},
               {"highlight", CmdHighlight},
               {"highlight_loupe", CmdHighlight},
               {"highlight_finger", CmdHighlightFinger},
               {"highlight_zoom", CmdHighlightZoom},
               {"dont_highlight", CmdDontHighlight},
               {"no_clicking_through", CmdNoClickingThrough},
               {"click_through", CmdClickThrough},
               {"no_highlight_through", CmdNoHighlightThrough},
               {"highlight_through", CmdHighlightThrough}});
}

} // namespace Vell
