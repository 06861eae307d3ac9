// One small reference picture per widget kind, drawn with the fixed-advance test font. A difference fails with the
// picture written beside the build for a look; VELL_UPDATE_GOLDEN=1 rewrites the references. Exact: no tolerance.
#include "engine/graphics/ImageLib.h"
#include "engine/widgets/ButtonWidget.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/DialogButton.h"
#include "engine/widgets/EditWidget.h"
#include "engine/widgets/ListWidget.h"
#include "engine/widgets/ScrollbarWidget.h"
#include "tests/GoldenImage.h"
#include "tests/widgets/WidgetTestSupport.h"
#include <cstdlib>

namespace VellTest {
namespace {

// Each test sets up local widgets, adds them to the manager and calls ExpectGolden. It must remove
// them before it returns, as the manager would otherwise keep pointers to dead widgets.
class GoldenImageTest : public WidgetFixture {
protected:
    // Draws everything attached to the manager onto a fresh w x h screen and compares it with the reference.
    void ExpectGolden(const std::string& name, int width, int height) {
        MemoryImage screen;
        screen.Create(width, height);
        mManager->SetScreenImage(&screen);
        // The new screen is empty, so widgets that count as already drawn have to be drawn again.
        mManager->MarkAllDirty();
        mManager->DrawScreen();
        // The local screen dies with this method, so the manager gets the fixture's own screen
        // back before the comparison.
        mManager->SetScreenImage(mScreen.get());

        ExpectGoldenImage(screen.GetPixels(), width, height,
                          std::string(VELL_TEST_DATA_DIR "/widgets/") + name + ".png", name);
    }

    // A member, so it outlives the widgets that the test bodies create.
    TestFont mFont;
};

TEST_F(GoldenImageTest, Button) {
    ButtonWidget normal(1, nullptr), pressed(2, nullptr);
    for (ButtonWidget* button : {&normal, &pressed}) {
        button->SetFont(&mFont);
        button->mLabel = "Play";
    }
    normal.Resize(4, 4, 60, 22);
    pressed.Resize(4, 30, 60, 22);
    // Toggling gives the pressed look without a mouse press, so both states fit in one picture.
    pressed.mToggleMode = pressed.mToggled = true;
    mManager->AddWidget(&normal);
    mManager->AddWidget(&pressed);
    // The size leaves a margin of 4 around the buttons: 4 + 60 + 4 wide and 30 + 22 + 4 high.
    ExpectGolden("button", 68, 56);
    mManager->RemoveAllWidgets();
}

TEST_F(GoldenImageTest, ScrollBar) {
    ScrollbarWidget vertical(nullptr), horizontal(nullptr);
    vertical.ResizeScrollbar(2, 2, 16, 80);
    vertical.SetMaxValue(40);
    vertical.SetPageSize(10);
    vertical.SetValue(15);
    horizontal.SetHorizontal(true);
    // No range or value is set for this one, so the picture also covers a bar in its initial
    // state.
    horizontal.ResizeScrollbar(22, 2, 80, 16);
    mManager->AddWidget(&vertical);
    mManager->AddWidget(&horizontal);
    ExpectGolden("scrollbar", 104, 84);
    mManager->RemoveAllWidgets();
}

TEST_F(GoldenImageTest, List) {
    ListWidget list(&mFont);
    list.Resize(0, 0, 80, 68);
    for (const char* line : {"Ash", "Birch", "Cedar", "Elm"}) list.AddLine(line, false);
    // Index 1 is "Birch", so the selected line and the hilited one differ and both looks are in
    // the picture.
    list.SetSelected(1);
    list.mDrawOutline = true;
    list.SetColor(ListWidget::COLOR_OUTLINE, Color(0, 0, 0));
    mManager->AddWidget(&list);
    mManager->MouseMoveOrDrag(10, 28);  // hilite "Cedar"
    ExpectGolden("list", 80, 68);
    mManager->RemoveAllWidgets();
}

TEST_F(GoldenImageTest, EditField) {
    EditWidget edit(1, nullptr), password(2, nullptr);
    edit.SetFont(&mFont);
    password.SetFont(&mFont);
    edit.Resize(2, 2, 90, 18);
    password.Resize(2, 24, 90, 18);
    password.mPasswordChar = '*';
    mManager->AddWidget(&edit);
    mManager->AddWidget(&password);
    edit.SetText("hello", true);  // all selected
    password.SetText("secret", true);
    // Only one field gets the focus, which puts a focused and an unfocused selection side by side.
    mManager->SetFocus(&edit);
    ExpectGolden("edit", 94, 44);
    mManager->RemoveAllWidgets();
}

TEST_F(GoldenImageTest, Dialog) {
    Vell::Dialog dialog(1, false, "Header", "Some words to wrap over lines", "", Vell::Dialog::BUTTONS_OK_CANCEL);
    dialog.mDialogListener = nullptr;
    dialog.SetHeaderFont(&mFont);
    dialog.SetLinesFont(&mFont);
    dialog.SetButtonFont(&mFont);
    // The fonts are set beforehand because the height depends on how the text wraps at this width.
    // The same 160 goes to both calls, and the picture then takes the dialog's resulting height.
    dialog.Resize(0, 0, 160, dialog.GetPreferredHeight(160));
    mManager->AddWidget(&dialog);
    ExpectGolden("dialog", 160, dialog.mHeight);
    mManager->RemoveAllWidgets();
}

} // namespace
} // namespace VellTest
