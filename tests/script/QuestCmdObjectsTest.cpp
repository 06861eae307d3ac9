// Object creation, group, mask, parent and highlight commands.
#include "ObjectCmdTestSupport.h"
#include "engine/foundation/MersenneTwister.h"

namespace VellTest {
namespace {

using ObjectsTest = ObjectCmdTest;

TEST_F(ObjectsTest, LoadNamesAndFlags) {
    Run("load table.png");
    // The same file may be loaded twice: without "as" the object is named after the file, with it
    // the object gets the name given.
    Run("load table.png as table 32bit");
    Run("load chair.png 16bit");
    EXPECT_GT(mQuest->FindObjectQuiet("table.png"), 0);
    EXPECT_GT(mQuest->FindObjectQuiet("table"), 0);
    EXPECT_GT(mQuest->FindObjectQuiet("chair.png"), 0) << "a bad flag is reported and the object still made";
    // Counts this one text instead of comparing the whole list, so other boxes raised by the loads
    // do not matter.
    const auto flagged = std::count(Boxes().begin(), Boxes().end(),
                                    "Not supported flag: 16bit for loading. Only '32bit' supported");
    EXPECT_EQ(flagged, 1);
    // Only the object made by reload owns its image; the one loaded before keeps sharing.
    Run("reload table.png as own");
    EXPECT_TRUE(Object("own").mPrivateImage);
    EXPECT_FALSE(Object("table").mPrivateImage);
    Run("make_spec_obj SO_CAMERA");
    EXPECT_EQ(Object("SO_CAMERA").mSpecialKind, SO_CAMERA);
    Run("make_group g");
    Run("make_hint h");
    EXPECT_EQ(Object("g").mKind, 1);
    EXPECT_EQ(Object("h").mKind, 2);
}

TEST_F(ObjectsTest, CheckFilePostsForExistingSceneFiles) {
    mQuest->mSceneFolder = "scene/";
    // The key is the scene folder followed by the name, which is how check_file has to look it up.
    // A file that is found posts two messages, one with its name and one without; a missing file
    // posts none.
    mHost.mFiles["scene/extra.txt"] = "x";
    Run("check_file extra.txt");
    Run("check_file missing.txt");
    EXPECT_EQ(Messages(), "extra.txt_exists file_exists");
}

TEST_F(ObjectsTest, GroupsAndQuestions) {
    Run("make_group box");
    Make("a");
    Make("b");
    Run("set_group a box");
    Run("set_group b box");
    // Setting the same group again must not enter the object twice, so the count stays at 2.
    Run("set_group a box");
    EXPECT_EQ(Object("box").mMemberCount, 2);
    // Members are numbered from 1, so 2 is b. A number past the end answers with an empty text and
    // no box.
    Run("get_group_obj_name box 2");
    EXPECT_EQ(mQuest->mQuestion, "b");
    Run("get_group_obj_name box 3");
    EXPECT_EQ(mQuest->mQuestion, "");
    Run("get_group_name a");
    EXPECT_EQ(mQuest->mQuestion, "box");
    // The only group that holds a is the one excluded, so the answer is the word NONE, the same as
    // for an object in no group.
    Run("get_group_name_but_not box a");
    EXPECT_EQ(mQuest->mQuestion, "NONE");
    Run("remove_from_group a");
    Run("get_group_name a");
    EXPECT_EQ(mQuest->mQuestion, "NONE");
    Run("set_group a b");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Group setting error: object b is not a group"}));
}

TEST_F(ObjectsTest, ShowOnlyShowsExactlyNSeededAndRefusesBadCounts) {
    Run("make_group fruits");
    for (int i = 0; i < 5; ++i) {
        Make("f" + std::to_string(i));
        Run("set_group f" + std::to_string(i) + " fruits");
    }
    auto shown = [&] {
        int n = 0;
        for (int i = 0; i < 5; ++i) n += Object("f" + std::to_string(i)).mVisible ? 1 : 0;
        return n;
    };
    // The same seed before both runs must lead to the same choice, so the second run is compared
    // object by object with the first.
    SeedRandom(7);
    Run("show_only 2 from fruits");
    EXPECT_EQ(shown(), 2);
    std::vector<bool> first;
    for (int i = 0; i < 5; ++i) first.push_back(Object("f" + std::to_string(i)).mVisible);
    SeedRandom(7);
    Run("show_only 2 from fruits");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Object("f" + std::to_string(i)).mVisible, first[static_cast<size_t>(i)]);
    Run("show_only 3 or 5 from fruits");
    EXPECT_EQ(shown(), 3);
    EXPECT_TRUE(Boxes().empty());
    Run("make_group empty");
    // One object from none and six from five are both more than the group holds; each is refused
    // with its own box before any object is hidden or shown.
    Run("show_only 1 from empty");
    Run("show_only 6 from fruits");
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(shown(), 3) << "refused counts change nothing";
}

TEST_F(ObjectsTest, GroupMembersStopAtTheLimit) {
    Run("make_group g");
    // The <= makes one object more than a group can hold. The last set_group is refused with a box
    // and the count stays at the limit.
    for (int i = 0; i <= QuestObject::kMaxMembers; ++i) {
        Make("m" + std::to_string(i));
        Run("set_group m" + std::to_string(i) + " g");
    }
    EXPECT_EQ(Object("g").mMemberCount, QuestObject::kMaxMembers);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(ObjectsTest, ParentsMasksAndHighlight) {
    QuestObject& parent = Make("parent");
    QuestObject& child = Make("child");
    Run("set_parent child parent obedient");
    EXPECT_EQ(child.mParent, parent.mIndex);
    EXPECT_TRUE(child.mObedient);
    child.mX = child.mY = 10;
    // With "jumpy" the object's own coordinates are left as they are when the parent goes.
    Run("clear_parent child jumpy");
    EXPECT_EQ(child.mParent, -1);
    EXPECT_DOUBLE_EQ(child.mX, 10);
    // Clearing a parent that is no longer there reports nothing; the single box counted below
    // belongs to the object named as its own parent.
    Run("clear_parent child");
    EXPECT_EQ(child.mParent, -1);
    Run("set_parent child child");
    EXPECT_EQ(child.mParent, -1);
    EXPECT_EQ(Boxes().size(), 1u);

    // The object that lends its alpha is hidden by the command, so it is not drawn as a picture of
    // its own.
    Run("set_alpha_obj child parent");
    EXPECT_EQ(child.mAlphaSource, parent.mIndex);
    EXPECT_FALSE(parent.mVisible);
    Run("use_alpha_mask child 40");
    EXPECT_TRUE(child.mPixelTest);
    EXPECT_DOUBLE_EQ(child.mAlphaThreshold, 40);

    Run("make_group g");
    Run("set_group child g");
    // A highlight command given a group is passed on to its members, which is why the mode is read
    // from the child.
    Run("highlight_zoom g");
    EXPECT_EQ(child.mCursorMode, 12);
    Run("highlight_finger child");
    EXPECT_EQ(child.mCursorLetter, 'f');
    // Makes the group a member of itself. The walk through the members has to notice the cycle and
    // stop; one highlight statement reports it twice.
    Run("set_group g g");
    mHost.mBoxes.clear();
    Run("highlight g");
    EXPECT_EQ(Boxes(), std::vector<std::string>(2, "Circular groups found! One of the groups in the cycle: g"));
    Run("no_clicking_through child");
    Run("no_highlight_through child");
    EXPECT_TRUE(child.mStopsClicks && child.mStopsHover);
}

} // namespace
} // namespace VellTest
