// The crash report windows on the engine's widgets, and the program that shows them.
#include "engine/app/CrashWindow.h"
#include "engine/app/VellAppBase.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/SysFont.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/MessageBox.h"
#include "engine/widgets/ButtonWidget.h"
#include "engine/widgets/EditWidget.h"
#include "engine/widgets/ListWidget.h"
#include "engine/widgets/ScrollbarWidget.h"
#include "engine/widgets/WidgetManager.h"
#include <cstring>

namespace Vell {

namespace {

const Color kFace(212, 208, 200);  // the button-face grey of the windows

// A block of word-wrapped text; as a panel it is the window's background.
class TextBlock : public Widget {
public:
    std::string mText;
    Font* mFont = nullptr;
    bool mPanel = false;

    // Only a panel fills its area; other text leaves what is behind it visible. The background
    // panels have no text and no font, so they return right after the fill.
    void Draw(Graphics* g) override {
        g->SetColor(mPanel ? kFace : Color(255, 255, 255, 0));
        if (mPanel) g->FillRect(0, 0, mWidth, mHeight);
        if (mText.empty() || !mFont) return;
        g->SetFont(mFont);
        g->SetColor(Color(0, 0, 0));
        g->DrawWrappedText(mText, Rect(0, 0, mWidth, mHeight), -1, -1);
    }
    // Without MarkDirty the new text would be stored but no redraw asked for. Sync uses this to
    // move the progress dots on.
    void SetText(const std::string& text) {
        mText = text;
        MarkDirty();
    }
};

// Dark labels on the grey buttons, as the windows' own buttons look.
void StyleButton(ButtonWidget* button) {
    button->SetColor(ButtonWidget::COLOR_LABEL, Color(0, 0, 0));
    button->SetColor(ButtonWidget::COLOR_LABEL_HILITE, Color(0, 0, 128));
    button->SetColor(ButtonWidget::COLOR_BKG, kFace);
}

// Breaks the report into rows for the list: carriage returns are dropped, tabs become one space,
// and a line feed ends a row. "a\r\n\r\nb" gives "a", "" and "b". A line feed at the very end adds
// no empty row, and an empty text gives no rows.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c == '\t' ? ' ' : c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

} // namespace

// Puts up no widgets yet. mBuilt is still false, so the first Sync builds the window even though
// mShown already equals the flow's screen.
CrashWindowView::CrashWindowView(CrashReportFlow& flow, WidgetManager& manager)
    : mFlow(flow), mManager(manager), mShown(flow.GetScreen()) {
    mHeadFont = std::make_unique<SysFont>(9, "Arial", true, false, false);
    mReportFont = std::make_unique<SysFont>("Courier New", 8);
    mTextFont = std::make_unique<SysFont>("Tahoma", 8);
}

CrashWindowView::~CrashWindowView() { Clear(); }

// The manager holds plain pointers to widgets that mWidgets owns, so they leave the manager before
// they are freed. The two shortcut pointers point into the same widgets and are cleared with them,
// which is also how Sync knows that the label or field is not up.
void CrashWindowView::Clear() {
    mManager.RemoveAllWidgets();
    mWidgets.clear();
    mProgressLabel = nullptr;
    mDescription = nullptr;
}

// The default covers the crash window and also Done, when no window is left to name.
std::string CrashWindowView::GetTitle() const {
    switch (mFlow.GetScreen()) {
    case CrashReportFlow::Screen::Details: return "Error Details";
    case CrashReportFlow::Screen::Progress: return "Submitting Report";
    default: return "Fatal Error!";
    }
}

// mWidgets owns the button; the manager and the caller get a plain pointer that holds only until
// the next Clear.
ButtonWidget* CrashWindowView::AddButton(int id, const std::string& label, int x, int y, int width, int height,
                                         Font* font) {
    auto button = std::make_unique<ButtonWidget>(id, this);
    button->mLabel = label;
    button->SetFont(font);
    button->Resize(x, y, width, height);
    StyleButton(button.get());
    ButtonWidget* raw = button.get();
    mManager.AddWidget(raw);
    mWidgets.push_back(std::move(button));
    return raw;
}

Widget* CrashWindowView::AddText(const std::string& text, int x, int y, int width, int height, Font* font,
                                 bool panel) {
    auto block = std::make_unique<TextBlock>();
    block->mText = text;
    block->mFont = font;
    block->mPanel = panel;
    block->Resize(x, y, width, height);
    // The panel covers the whole 400 x 300 area, so it gets a low z-order to stay behind the texts
    // and buttons.
    if (panel) block->mZOrder = -1;
    Widget* raw = block.get();
    mManager.AddWidget(raw);
    mWidgets.push_back(std::move(block));
    return raw;
}

// Searches only the window now up, so it gives null for a button of another window, and for
// ID_ATTACH when there is no recording to offer. The dynamic_cast passes over texts, lists and
// fields.
ButtonWidget* CrashWindowView::GetButton(int id) const {
    for (const auto& widget : mWidgets)
        if (auto* button = dynamic_cast<ButtonWidget*>(widget.get()); button && button->mId == id) return button;
    return nullptr;
}

void CrashWindowView::ShowCrash() {
    AddText(std::string(), 0, 0, kWidth, kHeight, nullptr, true);
    AddText(kCrashHeadline, 8, 8, 384, 84, mHeadFont.get(), false);
    auto list = std::make_unique<ListWidget>(mReportFont.get());
    auto bar = std::make_unique<ScrollbarWidget>(list.get());
    // The bar starts where the list ends: 8 + 368 = 376. List and bar point at each other, so both
    // are kept in mWidgets and go together in Clear.
    bar->ResizeScrollbar(376, 92, 16, 168);
    list->mScrollbar = bar.get();
    list->Resize(8, 92, 368, 168);
    for (const std::string& line : SplitLines(mFlow.GetReport())) list->AddLine(line, false);
    mManager.AddWidget(list.get());
    mManager.AddWidget(bar.get());
    mWidgets.push_back(std::move(list));
    mWidgets.push_back(std::move(bar));
    // Without a server there is no Send button and Close Now takes the whole row: 384 is the two
    // widths of 188 plus the gap of 8. With a server but no application, Send Report is shown but
    // disabled.
    if (mFlow.SendOffered()) {
        ButtonWidget* send = AddButton(ID_SEND, "Send Report", 8, 268, 188, 24, mHeadFont.get());
        send->SetDisabled(!mFlow.SendEnabled());
        AddButton(ID_CLOSE, "Close Now", 204, 268, 188, 24, mHeadFont.get());
    } else {
        AddButton(ID_CLOSE, "Close Now", 8, 268, 384, 24, mHeadFont.get());
    }
}

void CrashWindowView::ShowDetails() {
    AddText(std::string(), 0, 0, kWidth, kHeight, nullptr, true);
    AddText(kCrashDetailsRequest, 8, 8, 384, 36, mHeadFont.get(), false);
    auto edit = std::make_unique<EditWidget>(ID_DESCRIPTION, this);
    edit->SetFont(mTextFont.get());
    // The same limit as in SetDescription, so the field does not take text that the flow would cut
    // off.
    edit->mMaxChars = static_cast<int>(CrashReportFlow::kMaxDescription);
    edit->Resize(8, 48, 384, 24);
    edit->SetText(mFlow.GetDescription(), true);
    mDescription = edit.get();
    mManager.AddWidget(mDescription);
    mManager.SetFocus(mDescription);
    mWidgets.push_back(std::move(edit));
    if (mFlow.HasAttachment()) {
        AddText(mFlow.GetAttachmentSummary(), 8, 84, 384, 136, mTextFont.get(), false);
        ButtonWidget* attach = AddButton(ID_ATTACH, "", 8, 228, 384, 28, mHeadFont.get());
        // The button works as a check box: its toggle state starts from the flow's answer, and the
        // mark in the label has to be kept in step by hand, here and in Sync.
        attach->mToggleMode = true;
        attach->mToggled = mFlow.AttachAgreed();
        attach->mLabel = mFlow.AttachAgreed() ? "[x] Send the demo recording too" : "[ ] Send the demo recording too";
    }
    AddButton(ID_CONTINUE, "Continue", 8, 268, 188, 24, mHeadFont.get())->SetDisabled(!mFlow.SendEnabled());
    AddButton(ID_ABORT_DETAILS, "Abort", 204, 268, 188, 24, mHeadFont.get());
}

void CrashWindowView::ShowProgress() {
    // The small progress window sits in the middle of the area.
    const int x = (kWidth - 240) / 2, y = (kHeight - 64) / 2;
    // With the sizes above, x is 80 and y is 118, which puts the label at 104, 128 and the Abort
    // button at 152, 154.
    AddText(std::string(), 0, 0, kWidth, kHeight, nullptr, true);
    mProgressLabel = AddText(mFlow.GetProgressLabel(), x + 24, y + 10, 224, 24, mHeadFont.get(), false);
    AddButton(ID_ABORT_UPLOAD, "Abort", x + 72, y + 36, 96, 22, mTextFont.get());
}

// Compares the flow's screen with the one last built. A change takes the old widgets down and
// builds the new window; otherwise only the texts that can change are refreshed. Done builds
// nothing, which leaves the area empty.
void CrashWindowView::Sync() {
    const CrashReportFlow::Screen screen = mFlow.GetScreen();
    // While the screen is the same the widgets stay, since building them anew at each update would
    // throw away what is being typed in the description field.
    if (mBuilt && screen == mShown) {
        if (mProgressLabel) static_cast<TextBlock*>(mProgressLabel)->SetText(mFlow.GetProgressLabel());
        if (ButtonWidget* attach = GetButton(ID_ATTACH))
            attach->mLabel = mFlow.AttachAgreed() ? "[x] Send the demo recording too" : "[ ] Send the demo recording too";
        return;
    }
    if (mDescription) mFlow.SetDescription(mDescription->mString);
    Clear();
    mBuilt = true;
    mShown = screen;
    switch (screen) {
    case CrashReportFlow::Screen::Crash: ShowCrash(); break;
    case CrashReportFlow::Screen::Details: ShowDetails(); break;
    case CrashReportFlow::Screen::Progress: ShowProgress(); break;
    case CrashReportFlow::Screen::Done: break;
    }
    mManager.MarkAllDirty();
}

// Enter only stores the text; the flow moves on with the Continue button.
void CrashWindowView::OnEditEnter(int /*id*/, const std::string& text) { mFlow.SetDescription(text); }

// Passes the press to the flow, which checks for itself that the step fits its current screen,
// then lets Sync show the result.
void CrashWindowView::OnButtonRelease(int id) {
    switch (id) {
    case ID_SEND: mFlow.SendReport(); break;
    case ID_CLOSE: mFlow.CloseNow(); break;
    case ID_CONTINUE:
        // The text has to be copied before Continue, which moves the flow to Progress, where
        // SetDescription no longer takes it.
        if (mDescription) mFlow.SetDescription(mDescription->mString);
        mFlow.Continue();
        break;
    case ID_ABORT_DETAILS: mFlow.AbortDetails(); break;
    case ID_ABORT_UPLOAD: mFlow.AbortUpload(); break;
    case ID_ATTACH:
        // The button's toggle state is the answer; the Sync below then writes the matching mark
        // into the label.
        if (ButtonWidget* attach = GetButton(ID_ATTACH)) mFlow.SetAttachAgreed(attach->mToggled);
        break;
    default: break;
    }
    Sync();
}

namespace {

// The report window's program: a small application of its own with the view on its widget manager, the flow's
// timers run from its updates (one update every 10 ms).
class CrashWindowApp : public VellAppBase {
public:
    CrashWindowApp(const CrashWindowState& state) : mFlow(state, GetHTTPTransfer()) {}

    // Needs the widget manager, so it comes after InitializeApplication, and before RunApplication
    // because UpdateFrame uses mView without a check.
    void Start() {
        mView = std::make_unique<CrashWindowView>(mFlow, *mWidgetManager);
        mView->Sync();
        if (mWindow) mWindow->SetTitle(mView->GetTitle());
    }
    // The view's destructor calls the widget manager, so the view is dropped while the manager
    // still exists. Without a Start before it mView is null and the reset does nothing.
    void Finish() {
        mView.reset();
        mWidgetManager->RemoveAllWidgets();
    }
    void UpdateFrame() override {
        VellAppBase::UpdateFrame();
        if (mFlow.GetScreen() == CrashReportFlow::Screen::Progress) {
            // mTicks counts updates on the progress screen only. At 10 ms each, every second one
            // polls the transfer (20 ms) and every hundredth adds a dot (one second).
            if (++mTicks % 2 == 0) mFlow.PollTimer();
            if (mTicks % 100 == 0) mFlow.DotsTimer();
        }
        // Runs after the timers, so a screen they changed is put up in the same update. Once the
        // flow is done the application is told to stop.
        mView->Sync();
        if (mWindow) mWindow->SetTitle(mView->GetTitle());
        if (mFlow.Done()) StopApplication();
    }
    // Only tells the flow; UpdateFrame stops the application when the flow is done. For an upload
    // that is after the transfer has reported the abort.
    void CloseRequested() override {
        // Closing a window is its Close, Abort or upload Abort.
        switch (mFlow.GetScreen()) {
        case CrashReportFlow::Screen::Crash: mFlow.CloseNow(); break;
        case CrashReportFlow::Screen::Details: mFlow.AbortDetails(); break;
        case CrashReportFlow::Screen::Progress: mFlow.AbortUpload(); break;
        default: break;
        }
    }

    // Declared before mView, so it is destroyed after the view that holds a reference to it.
    CrashReportFlow mFlow;
    std::unique_ptr<CrashWindowView> mView;
    int mTicks = 0;
};

} // namespace

// The return value says whether this run was meant for the report window, not whether it went
// well: true also comes back when the state cannot be read or decoded. Success or failure is in
// exitCode, which is left untouched when the result is false.
bool RunCrashWindowIfAsked(int argc, const char* const* argv, int& exitCode) {
    const std::size_t optionLength = std::strlen(kCrashWindowOption);
    std::string statePath;
    // The path follows the option within the same argument. When several arguments match, the last
    // one counts, and an option with nothing after it leaves the path empty, as if it had not been
    // given.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kCrashWindowOption, optionLength) == 0) statePath = argv[i] + optionLength;
    if (statePath.empty()) return false;
    // Failure is assumed from here on, so the early returns below report 1; only the two ways that
    // reach an answer set 0.
    exitCode = 1;
    std::vector<std::uint8_t> bytes;
    CrashWindowState state;
    if (!FileSystem::ReadWholeFile(statePath, bytes)) return true;
    const std::string text(bytes.begin(), bytes.end());
    // The file holds the report, so it is not left behind; but the name comes from the command line, so only a
    // file that is a report window's state is deleted.
    const bool decoded = DecodeCrashWindowState(text, state);
    // The second test also removes a state file that starts correctly but does not decode; that
    // run still ends with exit code 1.
    if (decoded || text.starts_with(kCrashWindowStateMagic)) FileSystem::DeleteFile(statePath);
    if (!decoded) return true;

    auto app = std::make_unique<CrashWindowApp>(state);
    app->mProductName = state.mProductName.empty() ? "Product" : state.mProductName;
    app->mTitle = "Fatal Error!";
    app->mWidth = CrashWindowView::kWidth;
    app->mHeight = CrashWindowView::kHeight;
    app->mOnlyAllowOneCopy = false;
    app->mAutoStartLoadingThread = false;
    app->mNoMusic = true;
    app->mPreferredX = 64;
    app->mPreferredY = 64;
    app->InitializeApplication();
    if (app->mShutdown) return true;
    if (!HasVisibleDisplay()) {
        // Nobody can see the window or press its buttons: it takes the Cancel answer (Close Now) at once, or the
        // faulting process, which waits for this one, would never end.
        app->mFlow.CloseNow();
        app->StopApplication();
        app->Finish();
        exitCode = 0;
        return true;
    }
    // The copy on the clipboard is made here, where the window system is in a sound state.
    if (state.mHasApp) SetClipboardText(state.mReport);
    app->Start();
    app->RunApplication();
    app->Finish();
    exitCode = 0;
    return true;
}

} // namespace Vell
