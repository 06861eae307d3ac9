#pragma once
// The playback controls that ask the player something: the "Jump To Time" box and the "Marker List". Each is a
// dialog in a widget manager of its own, drawn over the last frame. While one is open the replayed run stands still
// and the live input goes to the dialog, so neither the run nor its widgets see anything of it.
#include "engine/graphics/Rect.h"
#include "engine/widgets/DialogListener.h"
#include "engine/widgets/EditListener.h"
#include "engine/widgets/ListListener.h"
#include <memory>
#include <string>
#include <vector>

namespace Vell {

class Dialog;
class EditWidget;
class Font;
class ListWidget;
class ScrollbarWidget;
class VellAppBase;
class WidgetManager;

class DemoDialog : public DialogListener {
public:
    ~DemoDialog() override;
    bool IsClosed() const { return mClosed; }
    WidgetManager& Manager() { return *mManager; }
    Dialog& Panel() { return *mPanel; }
    // Enter takes the default choice and Escape cancels; other keys go to the dialog's widgets.
    void KeyDown(int key);
    void OnDialogButtonRelease(int dialogId, int buttonId) override;

protected:
    // A dialog whose client area has the given size in dialog units, placed at (10, 10) units, below its caption.
    DemoDialog(VellAppBase& app, const std::string& caption, int widthUnits, int heightUnits, int buttonMode);
    virtual void Accept() { Close(); }
    void Close() { mClosed = true; }
    // Takes the dialog's widgets out of its manager before they go.
    void Detach();

    VellAppBase& mApp;
    std::unique_ptr<WidgetManager> mManager;
    std::unique_ptr<Dialog> mPanel;
    std::unique_ptr<Font> mFont;
    Rect mClient;  // the client area below the caption, in game coordinates
    bool mClosed = false;
};

// Asks for a time before the end of the recording ("s", "m:s" or "h:m:s") and fast-forwards to it. The text is kept
// in the settings for the next time.
class JumpToTimeDialog : public DemoDialog, public EditListener {
public:
    static constexpr int kEditId = 100;
    explicit JumpToTimeDialog(VellAppBase& app);
    ~JumpToTimeDialog() override;
    EditWidget& Edit() { return *mEdit; }
    void OnEditEnter(int id, const std::string& text) override;

protected:
    void Accept() override;

private:
    std::unique_ptr<EditWidget> mEdit;
};

// Lists the markers still ahead with their time before the end; a double click on one fast-forwards to it.
class MarkerListDialog : public DemoDialog, public ListListener {
public:
    static constexpr int kListId = 100;
    explicit MarkerListDialog(VellAppBase& app);
    ~MarkerListDialog() override;
    ListWidget& List() { return *mList; }
    void OnListClick(int id, int index, int clickCount) override;

private:
    std::unique_ptr<ListWidget> mList;
    std::unique_ptr<ScrollbarWidget> mScrollbar;
    std::vector<int> mUpdates;  // the update count of each line's marker
};

// A time before the end of the recording as "%02d:%02d:%02d", from the update counts and the frame time.
std::string DemoTimeBeforeEnd(int totalUpdates, int update, int frameTime);

// Open the dialogs over a playback; nothing happens outside playback.
void ShowJumpToTimeDialog(VellAppBase& app);
void ShowMarkerListDialog(VellAppBase& app);

} // namespace Vell
