#pragma once
// The developer tools' windows, made of the engine's widgets inside the game's screen: a text window for long dumps
// (a box that can be moved and resized, holding the text read-only in a list with a scroll bar, and an OK button)
// and the modal loop that the text window, the scene's choice menu and its input box share.
#include "engine/widgets/Dialog.h"

#include <functional>
#include <memory>
#include <string>

namespace Vell {

class Font;
class GameApp;
class ListWidget;
class ScrollbarWidget;

// The face the developer windows write in.
inline constexpr const char* kDevWindowFace = "Arial Unicode MS";
inline constexpr int kDevWindowPoints = 12;

// A list and its scroll bar, added to `parent` side by side in `area` (the bar on the right, hidden while every
// line fits).
void PlaceListWithScrollbar(Widget& parent, ListWidget& list, ScrollbarWidget& bar, const Rect& area);
inline constexpr int kDevScrollbarWidth = 16;

class TextWindow : public Dialog {
public:
    static constexpr int kId = 4570;
    static constexpr int kGrip = 16;          // the corner that resizes the window when dragged
    static constexpr int kMinWidth = 240, kMinHeight = 160;

    // The text's lines (CR LF or LF ends a line) in `font`, which the caller keeps.
    TextWindow(const std::string& caption, const std::string& text, Font* font);
    ~TextWindow() override;

    void Resize(int x, int y, int width, int height) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void MouseWheel(int delta) override;
    // Arrows, Page Up and Down, Home and End scroll; Return and Escape close as OK does.
    void KeyDown(int key) override;

    // The first and the last line fully in view.
    int FirstVisibleLine() const;
    int LastVisibleLine() const;

    std::unique_ptr<ListWidget> mList;
    std::unique_ptr<ScrollbarWidget> mScrollbar;

private:
    void ScrollTo(double value);
    bool mResizing = false;
    int mResizeFromX = 0, mResizeFromY = 0;
};

// Shows the dialog (made with new; the application owns it from now on), gives `focus` the focus, and runs the main
// loop until a button ends it or it is closed from elsewhere. Returns whether it was still open at the end, in which
// case it is closed after `beforeClose` ran (for taking back a control the dialog must not delete).
bool RunDevDialog(GameApp& app, Dialog* dialog, Widget* focus, const std::function<void()>& beforeClose = {});

} // namespace Vell
