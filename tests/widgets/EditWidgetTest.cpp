// Edit fields: typing, selection, undo, clipboard, limits, word selection, scrolling and the caret blink in ticks.
#include "engine/widgets/EditWidget.h"
#include "engine/platform/Clipboard.h"
#include "tests/widgets/AppWidgetFixture.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace VellTest {
namespace {

// Listener whose answers a test can change midway: AllowEditText hands back mAllowText,
// AllowEditChar refuses the one character in mRefuseChar, and entered texts are kept in order for
// comparison.
class VetoListener : public EditListener {
public:
    bool mAllowText = true;
    char mRefuseChar = 0;
    std::vector<std::string> mEntered;
    void OnEditEnter(int, const std::string& text) override { mEntered.push_back(text); }
    bool AllowEditChar(int, char c) override { return c != mRefuseChar; }
    bool AllowEditText(int, const std::string&) override { return mAllowText; }
};

class EditWidgetTest : public AppWidgetFixture {
protected:
    void SetUp() override {
        AppWidgetFixture::SetUp();
        mEdit = std::make_unique<EditWidget>(3, &mListener);
        TestFont font;
        mEdit->SetFont(&font);
        mEdit->Resize(10, 10, 200, 20);
        mManager->AddWidget(mEdit.get());
        mManager->SetFocus(mEdit.get());
    }
    void TearDown() override {
        // The manager was handed a raw pointer, so it has to drop the widget before reset destroys
        // it; the base teardown comes last because mManager is still used here.
        mManager->RemoveAllWidgets();
        mEdit.reset();
        AppWidgetFixture::TearDown();
    }
    // Sends characters without key presses, whereas Key sends presses without characters, so a
    // test chooses which input path it exercises.
    void Type(const std::string& text) {
        for (char c : text) mManager->KeyChar(c);
    }
    // The modifier is itself a key code, 16 for Shift or 17 for Ctrl, and stays down until the key
    // is released; 0 means none.
    void Key(int key, int modifier = 0) {
        if (modifier) mManager->KeyDown(modifier);
        mManager->KeyDown(key);
        mManager->KeyUp(key);
        if (modifier) mManager->KeyUp(modifier);
    }
    // Ctrl with a letter arrives as a control character: 'c' becomes 3 and 'z' becomes 26. The
    // letter must be lower case for the subtraction to work.
    void Ctrl(char letter) {
        mManager->KeyDown(17);
        mManager->KeyChar(static_cast<char>(letter - 'a' + 1));
        mManager->KeyUp(17);
    }
    // The cursor may stand on either side of mHilitePos, so the two ends are sorted first. After
    // Shift+Left in "ab" they are 1 and 2, and substr(1, 1) gives "b".
    std::string Selected() const {
        if (!mEdit->HasSelection()) return "";
        const int a = std::min(mEdit->mCursorPos, mEdit->mHilitePos);
        const int b = std::max(mEdit->mCursorPos, mEdit->mHilitePos);
        return mEdit->mString.substr(a, b - a);
    }

    VetoListener mListener;
    std::unique_ptr<EditWidget> mEdit;
};

TEST_F(EditWidgetTest, TypingOverASelectionUndoesInOneStep) {
    Type("ab");
    Key(37, 16);  // Shift+Left
    EXPECT_EQ(Selected(), "b");
    Type("c");
    EXPECT_EQ(mEdit->mString, "ac");
    Ctrl('z');
    EXPECT_EQ(mEdit->mString, "ab");
    EXPECT_EQ(Selected(), "b");
}

TEST_F(EditWidgetTest, ConsecutiveTypingIsOneUndoStep) {
    Type("hello");
    Ctrl('z');
    EXPECT_EQ(mEdit->mString, "");
    Ctrl('z');  // undo of the undo
    EXPECT_EQ(mEdit->mString, "hello");
    Key(36);  // Home
    Type("x");
    Key(35);  // End
    Type("y");
    // Moving the cursor ends a run of typing, so "x" and "y" are separate steps and one undo takes
    // only the "y" off "xhelloy".
    Ctrl('z');
    EXPECT_EQ(mEdit->mString, "xhello");
}

TEST_F(EditWidgetTest, EditingKeys) {
    Type("one two");
    Key(37, 17);  // Ctrl+Left: start of "two"
    EXPECT_EQ(mEdit->mCursorPos, 4);
    Key(37, 17);
    EXPECT_EQ(mEdit->mCursorPos, 0);
    Key(39, 17);  // Ctrl+Right: start of "two"
    EXPECT_EQ(mEdit->mCursorPos, 4);
    // The cursor stays at 4 while Delete removes the "t" after it; Backspace then removes the
    // space at index 3.
    Key(46);  // Delete
    EXPECT_EQ(mEdit->mString, "one wo");
    Key(8);  // Backspace
    EXPECT_EQ(mEdit->mString, "onewo");
    Key(13);
    EXPECT_EQ(mListener.mEntered, (std::vector<std::string>{"onewo"}));
    Key(65);  // letter keys arrive as characters only
    EXPECT_EQ(mEdit->mString, "onewo");
    Key(36);
    Key(35, 16);
    EXPECT_EQ(Selected(), "onewo");
    Key(37);  // Left without Shift goes to the selection's start
    EXPECT_EQ(mEdit->mCursorPos, 0);
    EXPECT_FALSE(mEdit->HasSelection());
}

TEST_F(EditWidgetTest, ClipboardCutCopyAndPaste) {
    Type("secret");
    Key(36);
    Key(39, 16);
    Key(39, 16);
    Ctrl('c');
    EXPECT_EQ(GetClipboardText(), "se");
    EXPECT_EQ(Selected(), "se");
    Ctrl('x');
    EXPECT_EQ(mEdit->mString, "cret");
    EXPECT_EQ(GetClipboardText(), "se");
    // Only the first line is pasted: "paste" lands in front of "cret" and leaves the cursor behind
    // its five characters.
    ASSERT_TRUE(SetClipboardText("pa\x01ste\r\nsecond line"));
    Ctrl('v');
    EXPECT_EQ(mEdit->mString, "pastecret");  // the control character has no width in the font
    EXPECT_EQ(mEdit->mCursorPos, 5);

    mEdit->mPasswordChar = '*';
    Key(35);
    Key(36, 16);
    // Copying from a masked field yields the mask, one character for each of the nine in
    // "pastecret".
    Ctrl('c');
    EXPECT_EQ(GetClipboardText(), "*********");
}

TEST_F(EditWidgetTest, LimitsAndVetoes) {
    mEdit->mMaxChars = 5;
    Type("abcdef");
    EXPECT_EQ(mEdit->mString, "abcde");
    mEdit->SetText("", true);
    // A limit of -1 means none; otherwise the pixel limit below could not be tested by itself.
    mEdit->mMaxChars = -1;
    mEdit->mMaxPixels = 20;  // three 6-pixel characters
    Type("abcdef");
    EXPECT_EQ(mEdit->mString, "abc");

    mEdit->mMaxPixels = -1;
    mEdit->SetText("abc", true);
    mListener.mRefuseChar = 'z';
    Type("z");
    EXPECT_EQ(mEdit->mString, "abc");
    EXPECT_TRUE(mEdit->HasSelection());  // a refused character keeps the selection
    mListener.mAllowText = false;
    // The whole text is still selected, so both keys below would change it if allowed. A vetoed
    // edit must leave the undo text alone too, or a later undo would restore the wrong state.
    const std::string undoBefore = mEdit->mUndoString;
    Type("q");
    Key(8);
    EXPECT_EQ(mEdit->mString, "abc");
    EXPECT_EQ(mEdit->mUndoString, undoBefore);
    mListener.mAllowText = true;

    Type("\xE9");
    EXPECT_EQ(mEdit->mString, "\xE9");  // replaced the whole text set before
    mApp->mAllowExtendedChars = false;
    Type("\xE9");
    EXPECT_EQ(mEdit->mString, "\xE9");
    Type("\x7F");  // DEL is no character to type, with or without the extended ones
    mApp->mAllowExtendedChars = true;
    Type("\x7F");
    EXPECT_EQ(mEdit->mString, "\xE9");
}

TEST_F(EditWidgetTest, DoubleClickSelectsTheWordUnderThePointer) {
    mEdit->SetText("one two", true);
    // Character 5 ("w") spans 30..36 in the field; the click lands inside it.
    mManager->MouseMoveOrDrag(10 + 4 + 33, 15);
    mManager->MouseDown(10 + 4 + 33, 15, 1);
    mManager->MouseUp(10 + 4 + 33, 15, 1);
    // A double click is a complete single click followed by a press with a click count of 2.
    mManager->MouseDown(10 + 4 + 33, 15, 2);
    mManager->MouseUp(10 + 4 + 33, 15, 2);
    EXPECT_EQ(Selected(), "two");

    // A drag selects from the press to the pointer.
    mManager->MouseDown(10 + 1, 15, 1);
    // The text starts at 14, so the press at 11 falls before the first character. The pointer at
    // 28 is 14 pixels into the text, nearest to the boundary after two 6-pixel characters.
    mManager->MouseMoveOrDrag(10 + 18, 15);
    mManager->MouseUp(10 + 18, 15, 1);
    EXPECT_EQ(Selected(), "on");
}

TEST_F(EditWidgetTest, LongTextScrollsByTenCharactersToShowTheCursor) {
    mEdit->Resize(10, 10, 60, 20);  // room for 52 / 6 = 8 characters
    mEdit->SetText(std::string(40, 'x'), true);
    Key(36);
    EXPECT_EQ(mEdit->mLeftPos, 0);
    Key(35);
    EXPECT_EQ(mEdit->mLeftPos, 39);  // at most the last character
    Key(36);
    EXPECT_EQ(mEdit->mLeftPos, 0);
    // Writing mCursorPos directly does not scroll. Position 12 is beyond the eight visible
    // characters, and one step of ten brings it into view.
    mEdit->mCursorPos = 12;
    mEdit->ScrollToCursor(true);
    EXPECT_EQ(mEdit->mLeftPos, 10);
}

TEST_F(EditWidgetTest, CaretBlinksInTicksWhileFocused) {
    EXPECT_TRUE(mEdit->mShowingCursor);
    for (int i = 0; i < 40; ++i) mManager->UpdateFrame();
    EXPECT_TRUE(mEdit->mShowingCursor);
    // The 41st update flips the caret, and another 41 flip it back.
    mManager->UpdateFrame();
    EXPECT_FALSE(mEdit->mShowingCursor);
    for (int i = 0; i < 41; ++i) mManager->UpdateFrame();
    EXPECT_TRUE(mEdit->mShowingCursor);
    mManager->SetFocus(nullptr);
    EXPECT_FALSE(mEdit->mShowingCursor);
    for (int i = 0; i < 100; ++i) mManager->UpdateFrame();
    EXPECT_FALSE(mEdit->mShowingCursor);
}

TEST_F(EditWidgetTest, PointerShowsTheTextCursorOverTheField) {
    mManager->MouseMoveOrDrag(50, 15);
    EXPECT_EQ(mApp->GetCursorKind(), CURSOR_TEXT);
    mManager->MouseMoveOrDrag(500, 500);
    EXPECT_EQ(mApp->GetCursorKind(), CURSOR_POINTER);
}

} // namespace
} // namespace VellTest
