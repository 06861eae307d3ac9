// A panel of every standard widget (buttons, a toggle, scroll bars, a two-column list with its bar, edit fields)
// and dialogs, in a real window run by the application's main loop, with a tune playing. Mouse and keyboard work as
// in a game: Tab moves between the edit fields, Enter in the first one shows what was typed, the buttons open a modal
// dialog.
//   widgets_demo               runs until the window is closed
//   widgets_demo --seconds N   closes by itself after N seconds
#include "engine/app/VellAppBase.h"
#include "engine/audio/MusicInterface.h"
#include "engine/audio/SoundManager.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SysFont.h"
#include "engine/widgets/ButtonWidget.h"
#include "engine/widgets/Dialog.h"
#include "engine/widgets/EditWidget.h"
#include "engine/widgets/ListWidget.h"
#include "engine/widgets/ScrollbarWidget.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Vell;

namespace {

// The opaque background with captions and a status line.
class Panel : public Widget {
public:
    // The two list widgets are constructed with this font's raw pointer, so the panel has to
    // outlive them.
    std::unique_ptr<Font> mFont{new SysFont("Arial Unicode MS", 12)};
    std::string mStatus = "Ready.";
    struct Caption {
        int mX, mY;
        std::string mText;
    };
    std::vector<Caption> mCaptions;

    // Paints back to front: the body colour over the whole area, a 44-pixel strip at the top, the
    // captions, then a 32-pixel strip at the bottom with the status text. It fills its full bounds
    // on each call, so old status text is painted over rather than erased separately.
    void Draw(Graphics* g) override {
        g->SetColor(Color(58, 70, 92));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Color(40, 48, 64));
        g->FillRect(0, 0, mWidth, 44);
        g->SetFont(mFont.get());
        g->SetColor(Color(255, 255, 255));
        g->DrawString("Widgets", 20, 28);
        g->SetColor(Color(200, 210, 230));
        for (const Caption& caption : mCaptions) g->DrawString(caption.mText, caption.mX, caption.mY);
        g->SetColor(Color(40, 48, 64));
        g->FillRect(0, mHeight - 32, mWidth, 32);
        g->SetColor(Color(255, 230, 140));
        g->DrawString(mStatus, 20, mHeight - 11);
    }
    // Draw reads mStatus only when the panel is drawn, so without MarkDirty the new text could
    // stay unseen.
    void SetStatus(const std::string& status) {
        mStatus = status;
        MarkDirty();
    }
};

// Acts as the listener for its own widgets: it passes itself to the buttons, bars, list and edit
// fields, and their callbacks come back with an id that tells the senders apart. Most callbacks
// end in a new status text on the panel.
class DemoApp : public VellAppBase, public ScrollListener, public ListListener, public EditListener {
public:
    // Button ids share one switch in OnButtonRelease with the ids that dialog buttons send, which
    // are the dialog id plus 2000 or 3000. New ids must not collide with those sums, such as 2007,
    // 3007 and 2008.
    enum { ID_DIALOG = 1, ID_TOGGLE = 2, ID_QUIT = 3, ID_VALUE_BAR = 10, ID_EDIT = 20, ID_PASSWORD = 21 };
    enum { DIALOG_QUESTION = 7, DIALOG_INFO = 8 };

    // Updates left before the application stops itself; zero or less means no limit.
    int mStopAfterUpdates = -1;

    // Needs mWidgetManager, so it runs after InitializeApplication. Widgets are added to the
    // manager by raw pointer and stay owned by this class.
    void Build() {
        mPanel.Resize(0, 0, 800, 600);
        // The panel fills the whole window when it draws, so it has to lie behind the other
        // widgets or it would cover them.
        mPanel.mZOrder = -1;
        mPanel.mCaptions = {{40, 80, "Buttons"},       {40, 236, "Scroll bars"}, {300, 80, "List"},
                            {560, 80, "Edit fields"},  {560, 190, "Password"}};
        mWidgetManager->AddWidget(&mPanel);

        MakeButton(mDialogButton, ID_DIALOG, "Show dialog", 40, 92);
        MakeButton(mToggle, ID_TOGGLE, "Toggle me", 40, 132);
        mToggle->mToggleMode = true;
        MakeButton(mQuit, ID_QUIT, "Quit", 40, 172);

        mValueBar = std::make_unique<ScrollbarWidget>(this);
        mValueBar->mId = ID_VALUE_BAR;
        mValueBar->SetHorizontal(true);
        mValueBar->ResizeScrollbar(40, 248, 200, 18);
        mValueBar->SetMaxValue(110);
        mValueBar->SetPageSize(10);
        mWidgetManager->AddWidget(mValueBar.get());
        // This bar gets no id of its own here; OnScroll calls any bar other than ID_VALUE_BAR
        // vertical.
        mTallBar = std::make_unique<ScrollbarWidget>(this);
        mTallBar->ResizeScrollbar(40, 280, 18, 200);
        mTallBar->SetMaxValue(50);
        mTallBar->SetPageSize(20);
        mWidgetManager->AddWidget(mTallBar.get());

        mNames = std::make_unique<ListWidget>(mPanel.mFont.get());
        mNumbers = std::make_unique<ListWidget>(mPanel.mFont.get());
        // Joins the two lists as neighbouring columns. Only mNames receives the listener and the
        // scroll bar below.
        mNames->mNext = mNumbers.get();
        mNumbers->mPrev = mNames.get();
        mNumbers->mJustify = ListWidget::JUSTIFY_RIGHT;
        mNames->mListListener = this;
        // The bar first: resizing the list gives the bar its page size.
        mListBar = std::make_unique<ScrollbarWidget>(mNames.get());
        mListBar->ResizeScrollbar(510, 92, 18, 300);
        // The link runs both ways: the bar was built with the list as its listener, so its
        // movements go there and not to OnScroll, and the list knows its bar.
        mNames->mScrollbar = mListBar.get();
        mNames->Resize(300, 92, 150, 300);
        mNumbers->Resize(450, 92, 60, 300);
        static const char* const kFruit[] = {"Apple", "Apricot", "Banana", "Blackberry", "Cherry", "Clementine",
                                             "Damson", "Date", "Elderberry", "Fig", "Gooseberry", "Grape",
                                             "Guava", "Kiwi", "Lemon", "Lime", "Mango", "Melon", "Nectarine",
                                             "Olive", "Orange", "Papaya", "Peach", "Pear", "Plum", "Quince"};
        // Lines are added through mNames alone, and the returned row places the number beside its
        // fruit. The number is made from the name's length: "Apple" has 5 letters, 5 * 37 = 185,
        // and 185 % 100 gives 85.
        for (const char* fruit : kFruit) {
            const int row = mNames->AddLine(fruit, true);
            mNumbers->SetLine(row, std::to_string(std::strlen(fruit) * 37 % 100));
        }
        mNames->SetLineColor(3, Color(160, 0, 0));
        mWidgetManager->AddWidget(mNames.get());
        mWidgetManager->AddWidget(mNumbers.get());
        mWidgetManager->AddWidget(mListBar.get());

        mEdit = std::make_unique<EditWidget>(ID_EDIT, this);
        mEdit->Resize(560, 92, 200, 24);
        mEdit->SetText("Type here, press Enter", true);
        mPassword = std::make_unique<EditWidget>(ID_PASSWORD, this);
        mPassword->Resize(560, 202, 200, 24);
        mPassword->mPasswordChar = '*';
        mPassword->mMaxChars = 16;
        // The two fields point at each other in both directions, so tabbing either way swaps
        // between them. A third field would have to be linked into all four pointers.
        mEdit->mTabNext = mEdit->mTabPrev = mPassword.get();
        mPassword->mTabNext = mPassword->mTabPrev = mEdit.get();
        mWidgetManager->AddWidget(mEdit.get());
        mWidgetManager->AddWidget(mPassword.get());
        mWidgetManager->SetFocus(mEdit.get());

        Dialog* info = ShowDialog(DIALOG_INFO, false, "A dialog",
                                  "Drag me by my panel. Dialogs wrap their lines to the width they are given.",
                                  "Close", Dialog::BUTTONS_FOOTER);
        // The text wraps to the dialog's width, so the height is asked for the same 460 that is
        // then set; change both together.
        info->Resize(300, 410, 460, info->GetPreferredHeight(460));
    }

    // Overriding this hook recolours a dialog as it is added, so the ShowDialog callers need not
    // do it.
    void AddDialogWithId(int id, Dialog* dialog) override {
        VellAppBase::AddDialogWithId(id, dialog);
        ReadableButtons(dialog);
    }

    // Call once, after the main loop and before the application is destroyed. The widgets leave
    // the manager first, so it holds no pointer to a deleted button; the other widgets are members
    // and go with this object, before the base class part.
    void Teardown() {
        mWidgetManager->RemoveAllWidgets();
        for (ButtonWidget* button : {mDialogButton, mToggle, mQuit}) delete button;
    }

    void UpdateFrame() override {
        VellAppBase::UpdateFrame();
        // The first test keeps a limit of -1 from counting down. A limit of 100 stops the
        // application in the 100th update.
        if (mStopAfterUpdates > 0 && --mStopAfterUpdates == 0) StopApplication();
    }

    void OnButtonRelease(int id) override {
        switch (id) {
        case ID_DIALOG:
            ShowDialog(DIALOG_QUESTION, true, "Question", "Do you like these widgets?", "", Dialog::BUTTONS_YES_NO);
            break;
        case ID_TOGGLE:
            mPanel.SetStatus(mToggle->mToggled ? "Toggle is on." : "Toggle is off.");
            break;
        case ID_QUIT:
            StopApplication();
            break;
        // The question dialog sends 2007 for yes and 3007 for no; both answers close it and differ
        // only in the status text.
        case DIALOG_QUESTION + 2000:
        case DIALOG_QUESTION + 3000:
            mPanel.SetStatus(id == DIALOG_QUESTION + 2000 ? "You said yes." : "You said no.");
            CloseDialogWithId(DIALOG_QUESTION);
            break;
        case DIALOG_INFO + 2000:
            CloseDialogWithId(DIALOG_INFO);
            mPanel.SetStatus("The dialog is closed; \"Show dialog\" opens a modal one.");
            break;
        default:
            break;
        }
    }

    void OnScroll(int id, double value) override {
        char text[64];
        std::snprintf(text, sizeof(text), "%s bar at %.0f", id == ID_VALUE_BAR ? "Horizontal" : "Vertical", value);
        mPanel.SetStatus(text);
    }
    void OnListClick(int, int index, int clickCount) override {
        mNames->SetSelected(index);
        mPanel.SetStatus((clickCount > 1 ? "Double-clicked " : "Picked ") + mNames->GetLine(index));
    }
    // The password field reports here too, but the id test keeps its text out of the status line.
    void OnEditEnter(int id, const std::string& text) override {
        if (id == ID_EDIT) mPanel.SetStatus("You typed: " + text);
    }

private:
    // Dark labels on the plain grey dialog buttons.
    static void ReadableButtons(Dialog* dialog) {
        dialog->SetColor(Dialog::COLOR_BUTTON_TEXT, Color(0, 0, 0));
        dialog->SetColor(Dialog::COLOR_BUTTON_TEXT_HILITE, Color(0, 0, 96));
    }

    // The button is taken by reference to the pointer so that the member itself is set. Teardown
    // deletes these buttons from a fixed list, so a new one must be added there as well.
    void MakeButton(ButtonWidget*& button, int id, const char* label, int x, int y) {
        button = new ButtonWidget(id, this);
        button->mLabel = label;
        button->Resize(x, y, 160, 30);
        mWidgetManager->AddWidget(button);
    }

    // Members are destroyed in reverse order, so declaring the panel first keeps its font alive
    // until the lists are gone.
    Panel mPanel;
    ButtonWidget* mDialogButton = nullptr;
    ButtonWidget* mToggle = nullptr;
    ButtonWidget* mQuit = nullptr;
    std::unique_ptr<ScrollbarWidget> mValueBar, mTallBar, mListBar;
    std::unique_ptr<ListWidget> mNames, mNumbers;
    std::unique_ptr<EditWidget> mEdit, mPassword;
};

} // namespace

int main(int argc, char** argv) {
    int seconds = -1;
    // Stops one short of the end so that a value always follows the option; a trailing --seconds
    // is ignored. Text that is not a number becomes 0, which sets no limit.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);

    auto app = std::make_unique<DemoApp>();
    app->mProductName = "VellWidgetsDemo";
    app->mTitle = "Widgets";
    app->mWidth = 800;
    app->mHeight = 600;
    app->mOnlyAllowOneCopy = false;
    app->mAutoStartLoadingThread = false;
    app->InitializeApplication();
    // Start-up may already have asked to shut down; leave before Build uses the widget manager.
    if (app->mShutdown) return 1;
    // A short tune of the project's own, faded in and looping while the panel is up.
    if (MusicInterface* music = app->GetMusicInterface();
        music && music->LoadMusic(0, std::string(VELL_EXAMPLES_DATA_DIR) + "/demo_tune.mod"))
        music->FadeIn(0, 0, 0.005, false);
    // Counts 100 updates to the second, so 5 seconds become 500 updates.
    if (seconds > 0) app->mStopAfterUpdates = seconds * 100;
    app->Build();
    app->RunApplication();
    app->Teardown();
    app.reset();
    return 0;
}
