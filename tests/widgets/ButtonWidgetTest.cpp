// Buttons: listener calls through a click, focus and toggles, the hover fade in ticks, and label placement.
#include "engine/widgets/ButtonWidget.h"
#include "engine/graphics/SysFont.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace VellTest {
namespace {

// Turns each callback into a line of text with the button's id, so a test can check kind, order,
// count and id with one vector comparison. Moves also carry their coordinates, which shows the
// space they are reported in.
class RecordingButtonListener : public ButtonListener {
public:
    std::vector<std::string> mCalls;
    void OnButtonPress(int id) override { mCalls.push_back("press " + std::to_string(id)); }
    void OnButtonRelease(int id) override { mCalls.push_back("release " + std::to_string(id)); }
    void OnButtonHeld(int id) override { mCalls.push_back("held " + std::to_string(id)); }
    void OnButtonEnter(int id) override { mCalls.push_back("enter " + std::to_string(id)); }
    void OnButtonLeave(int id) override { mCalls.push_back("leave " + std::to_string(id)); }
    void OnButtonMove(int id, int x, int y) override {
        mCalls.push_back("move " + std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

class ButtonWidgetTest : public WidgetFixture {
protected:
    // The base set-up runs first because mManager is needed here. The button covers x 100 to 179
    // and y 100 to 119, so the tests use (110,105) as a point on it and (300,300) as a point off
    // it.
    void SetUp() override {
        WidgetFixture::SetUp();
        mButton = std::make_unique<ButtonWidget>(7, &mListener);
        mButton->Resize(100, 100, 80, 20);
        mManager->AddWidget(mButton.get());
    }
    // The manager is given a raw pointer, so the widgets are taken out before the button is
    // destroyed, and the base is torn down last.
    void TearDown() override {
        mManager->RemoveAllWidgets();
        mButton.reset();
        WidgetFixture::TearDown();
    }
    // Hands over the record and leaves it empty, so a check sees just the calls made since the
    // previous one.
    std::vector<std::string> Calls() { return std::exchange(mListener.mCalls, {}); }

    RecordingButtonListener mListener;
    std::unique_ptr<ButtonWidget> mButton;
};

TEST_F(ButtonWidgetTest, AClickReportsInOrder) {
    mManager->MouseMoveOrDrag(110, 105);
    mManager->MouseDown(110, 105, 1);
    mManager->UpdateFrame();
    mManager->UpdateFrame();
    mManager->MouseUp(110, 105, 1);
    mManager->MouseMoveOrDrag(300, 300);
    // Moves are relative to the button: 110 - 100 = 10 and 105 - 100 = 5. The two updates while
    // pressed give one "held" each, and the release precedes the leave because the pointer was
    // still on the button.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"enter 7", "move 7 10,5", "press 7", "held 7", "held 7",
                                                 "release 7", "leave 7"}));
}

TEST_F(ButtonWidgetTest, NoReleaseWhenDraggedOffOrWithoutFocus) {
    for (int code : {1, -1, 3}) {  // every button reports alike
        mManager->MouseDown(110, 105, code);
        mManager->MouseMoveOrDrag(300, 300);
        mManager->MouseUp(300, 300, code);
        // Calls() empties the record, so both searches need this one copy.
        const auto calls = Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "press 7"), calls.end()) << code;
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "release 7"), calls.end()) << code;

        // The counterpart: pressed and released on the button. The release is the last call
        // because the pointer has not left yet.
        mManager->MouseMoveOrDrag(110, 105);
        mManager->MouseDown(110, 105, code);
        mManager->MouseUp(110, 105, code);
        EXPECT_EQ(Calls().back(), "release 7") << code;
        mManager->MouseMoveOrDrag(300, 300);
        // Discards the "leave" so that the next code starts with an empty record.
        Calls();
    }
    mManager->MouseMoveOrDrag(110, 105);
    mManager->MouseDown(110, 105, 1);
    // The pointer stays on the button here, so the loss of focus alone has to suppress the
    // release.
    mManager->AppLostFocus();
    mManager->MouseUp(110, 105, 1);
    const auto calls = Calls();
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "release 7"), calls.end());
}

TEST_F(ButtonWidgetTest, ToggleModeFlipsOnEveryPress) {
    mButton->mToggleMode = true;
    mManager->MouseDown(110, 105, 1);
    mManager->MouseMoveOrDrag(300, 300);
    // Letting go outside gives no release call, yet the button stays down: the press does the
    // toggling. The second press flips it back up.
    mManager->MouseUp(300, 300, 1);
    EXPECT_TRUE(mButton->IsButtonDown());
    mManager->MouseDown(110, 105, 1);
    mManager->MouseUp(110, 105, 1);
    EXPECT_FALSE(mButton->IsButtonDown());
}

TEST_F(ButtonWidgetTest, HoverHighlightFadesInAndOutInTicks) {
    // One image has just the low byte (blue) set and the other just bits 16 to 23 (red), so a
    // drawn pixel tells which image contributed.
    const std::vector<uint32_t> blue(80 * 20, 0xFF0000C8u), red(80 * 20, 0xFFC80000u);
    MemoryImage normal, over;
    normal.SetPixels(blue.data(), 80, 20, true);
    over.SetPixels(red.data(), 80, 20, true);
    mButton->mButtonImage = &normal;
    mButton->mOverImage = &over;
    mButton->mOverAlphaFadeInSpeed = 0.1;
    mButton->mOverAlphaSpeed = 0.25;
    mManager->MouseMoveOrDrag(110, 105);
    // Nine steps of 0.1 reach about 0.9, and the tenth completes the fade. EXPECT_DOUBLE_EQ
    // absorbs the rounding of the repeated additions.
    for (int tick = 0; tick < 9; ++tick) mManager->UpdateFrame();
    EXPECT_LT(mButton->mOverAlpha, 1.0);
    mManager->DrawScreen();
    EXPECT_NE(Pixel(150, 110) & 0xFF, 0u);  // the normal image still shows through
    mManager->UpdateFrame();
    EXPECT_DOUBLE_EQ(mButton->mOverAlpha, 1.0);
    mManager->DrawScreen();
    EXPECT_EQ(Pixel(150, 110) & 0xFFFF, 0u);  // only the over image, fully
    // The red value is 0xC8; blending may lose up to two levels.
    EXPECT_GE(Pixel(150, 110) >> 16, 0xC6u);

    mManager->MouseMoveOrDrag(300, 300);
    // Leaving changes nothing by itself. The fade-out runs in updates, four steps of 0.25.
    EXPECT_DOUBLE_EQ(mButton->mOverAlpha, 1.0);
    for (int tick = 0; tick < 4; ++tick) mManager->UpdateFrame();
    EXPECT_DOUBLE_EQ(mButton->mOverAlpha, 0.0);
    // Leaving before any fade-in restarts the fade from full.
    mButton->mOverAlphaFadeInSpeed = 0;
    mManager->MouseMoveOrDrag(110, 105);
    mManager->MouseMoveOrDrag(300, 300);
    EXPECT_DOUBLE_EQ(mButton->mOverAlpha, 1.0);
}

TEST_F(ButtonWidgetTest, LabelSitsByTheFontMetrics) {
    TestFont font(6, 13, 16);
    mButton->SetFont(&font);
    mButton->mLabel = "ab";
    mButton->Resize(100, 100, 80, 20);
    mManager->DrawScreen();
    // y = (13 + 20 - 2 - 1) / 2 = 15: the boxes stand on row 115 and reach up 13 rows; x = (80 - 12) / 2 = 34.
    EXPECT_EQ(Pixel(134, 114), 0u);
    // Thirteen rows ending at 114 start at 102, so rows 101 and 115 must still show the face, as
    // must column 133, left of the label.
    EXPECT_EQ(Pixel(134, 102), 0u);
    EXPECT_NE(Pixel(134, 101), 0u);  // just above the label: the face
    EXPECT_NE(Pixel(133, 110), 0u);
    EXPECT_NE(Pixel(134, 115), 0u);  // just below it
    SettleAndClear();
    mButton->mLabelJustify = ButtonWidget::BUTTON_LABEL_RIGHT;
    // The field is set directly, so the test asks for the repaint itself.
    mButton->MarkDirty();
    mManager->DrawScreen();
    // Two characters of 6 pixels make 12, so the label's first column is 180 - 12 = 168.
    EXPECT_EQ(Pixel(100 + 80 - 12, 110), 0u);  // right-aligned label
}

TEST_F(ButtonWidgetTest, MakesItsOwnSystemFontForALabel) {
    // No font is set, so drawing the label has to supply one.
    mButton->mLabel = "OK";
    mManager->DrawScreen();
    auto* font = dynamic_cast<SysFont*>(mButton->mFont);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->mLogFont.mFaceName, "Arial Unicode MS");
    // The label's ink: darker than the face somewhere in the button's middle.
    int ink = 0;
    // Counts dark pixels in a 40 by 16 area clear of the button's edges, without assuming
    // particular glyph shapes.
    for (int y = 102; y < 118; ++y)
        for (int x = 120; x < 160; ++x) ink += (Pixel(x, y) & 0xFF) < 0x80;
    EXPECT_GT(ink, 5);
}

} // namespace
} // namespace VellTest
