#pragma once
// The toolkit's box for messages and questions: a centred header, word-wrapped lines, an optional footer and up to
// two buttons with the ids 1000 and 1001, drawn as a translucent panel (or a nine-patch image) and movable by
// dragging. The buttons are top-level widgets kept directly in front of the dialog.
#include "engine/widgets/ButtonListener.h"
#include "engine/widgets/DialogListener.h"
#include "engine/widgets/Widget.h"
#include <climits>
#include <memory>
#include <string>

namespace Vell {

class DialogButton;
class Font;

class Dialog : public Widget, public ButtonListener {
public:
    enum ButtonId { ID_YES = 1000, ID_NO = 1001, ID_OK = 1000, ID_CANCEL = 1001 };
    enum ButtonMode { BUTTONS_NONE = 0, BUTTONS_YES_NO = 1, BUTTONS_OK_CANCEL = 2, BUTTONS_FOOTER = 3 };
    enum DialogColor {
        COLOR_HEADER = 0,
        COLOR_LINES,
        COLOR_FOOTER,
        COLOR_BUTTON_TEXT,
        COLOR_BUTTON_TEXT_HILITE,
        COLOR_BKG,
        COLOR_OUTLINE,
        NUM_COLORS
    };
    static constexpr int kNoResult = INT_MAX;

    DialogListener* mDialogListener;
    Image* mComponentImage = nullptr;
    DialogButton* mYesButton = nullptr;
    DialogButton* mNoButton = nullptr;
    std::string mDialogHeader;
    std::string mDialogFooter;
    std::string mDialogLines;
    int mButtonMode;
    Font* mHeaderFont = nullptr;  // owned, like the lines font
    Font* mLinesFont = nullptr;
    int mTextAlign = 0;
    int mLineSpacingOffset = 0;
    int mButtonHeight = 24;
    Insets mContentInsets;
    Insets mBackgroundInsets{24, 24, 24, 24};
    int mSpaceAfterHeader = 10;
    bool mDragging = false;
    int mDragMouseX = 0;
    int mDragMouseY = 0;
    int mId;
    bool mIsModal;
    int mResult = kNoResult;
    int mButtonHorzSpacing = 8;
    int mButtonSidePadding = 0;

    Dialog(int id, bool isModal, const std::string& header, const std::string& lines, const std::string& footer,
           int buttonMode);
    ~Dialog() override;

    virtual void SetButtonFont(Font* font);
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int GetPreferredHeight(int width);
    virtual bool IsModal() const { return mIsModal; }
    // Keeps the main loop running until a button is released or the dialog is taken away.
    virtual int WaitForResult(bool closeWhenDone);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void ZOrderChanged() override;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;
    void OnButtonPress(int id) override;
    void OnButtonRelease(int id) override;

protected:
    void EnsureFonts();

private:
    // What the waits on this dialog (nested ones too) learn when it is deleted under them.
    struct WaitState {
        bool mDeleted = false;
        int mResult = kNoResult;
    };
    std::shared_ptr<WaitState> mWaitState;
};

} // namespace Vell
