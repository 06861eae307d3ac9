#pragma once
// The crash report's windows drawn with the engine's own widgets, and the program mode that shows them: the
// faulting program starts itself again with the report window's option, so the windows run in a clean process
// while the failed one waits.
#include "engine/app/CrashReportFlow.h"
#include "engine/widgets/ButtonListener.h"
#include "engine/widgets/EditListener.h"
#include <memory>
#include <string>
#include <vector>

namespace Vell {

class ButtonWidget;
class EditWidget;
class Font;
class ListWidget;
class ScrollbarWidget;
class Widget;
class WidgetManager;

// The three windows (crash, details, progress) as widgets in one 400 x 300 area, switched as the flow moves on.
class CrashWindowView : public ButtonListener, public EditListener {
public:
    enum { ID_SEND = 1, ID_CLOSE, ID_CONTINUE, ID_ABORT_DETAILS, ID_ABORT_UPLOAD, ID_ATTACH, ID_DESCRIPTION };
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    CrashWindowView(CrashReportFlow& flow, WidgetManager& manager);
    ~CrashWindowView() override;

    // Puts up the widgets of the flow's current window; call after every event.
    void Sync();
    // The title of the current window.
    std::string GetTitle() const;
    void OnButtonRelease(int id) override;
    // The description is taken from its field when the player continues.
    void OnEditEnter(int id, const std::string& text) override;

    ButtonWidget* GetButton(int id) const;

private:
    void Clear();
    void ShowCrash();
    void ShowDetails();
    void ShowProgress();
    ButtonWidget* AddButton(int id, const std::string& label, int x, int y, int width, int height, Font* font);
    Widget* AddText(const std::string& text, int x, int y, int width, int height, Font* font, bool panel);

    CrashReportFlow& mFlow;
    WidgetManager& mManager;
    CrashReportFlow::Screen mShown;
    bool mBuilt = false;
    std::unique_ptr<Font> mHeadFont;
    std::unique_ptr<Font> mReportFont;
    std::unique_ptr<Font> mTextFont;
    std::vector<std::unique_ptr<Widget>> mWidgets;
    Widget* mProgressLabel = nullptr;
    EditWidget* mDescription = nullptr;
};

// When the arguments ask for the report window (kCrashWindowOption), shows it and gives the exit code; false
// otherwise. A program's main calls this first, then InstallCrashHandler.
bool RunCrashWindowIfAsked(int argc, const char* const* argv, int& exitCode);

} // namespace Vell
