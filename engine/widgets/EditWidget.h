#pragma once
// The single-line text entry: a blinking cursor, a selection, word selection by double click, cut, copy and paste
// through the application's clipboard, one level of undo, an optional password mask, limits in characters and in
// pixels, and horizontal scrolling. Blinking is counted in update ticks.
#include "engine/widgets/EditListener.h"
#include "engine/widgets/Widget.h"
#include <string>
#include <vector>

namespace Vell {

class Font;

class EditWidget : public Widget {
public:
    enum EditColor { COLOR_BKG = 0, COLOR_OUTLINE, COLOR_TEXT, COLOR_HILITE, COLOR_HILITE_TEXT };

    struct WidthCheck {
        Font* mFont = nullptr;  // owned
        int mWidth = -1;
    };

    int mId;
    std::string mString;
    std::string mPasswordDisplayString;
    Font* mFont = nullptr;  // owned
    std::vector<WidthCheck> mWidthCheckList;
    EditListener* mEditListener;
    bool mShowingCursor = false;
    bool mDrawSelOverride = false;  // a double click selects the word again on release
    int mCursorPos = 0;
    int mHilitePos = -1;
    int mBlinkAcc = 0;
    int mBlinkDelay = 40;
    int mLeftPos = 0;
    int mMaxChars = -1;
    int mMaxPixels = -1;
    char mPasswordChar = 0;
    std::string mUndoString;
    int mUndoCursor = 0;
    int mUndoHilitePos = 0;
    int mLastModifyIdx = 0;

    EditWidget(int id, EditListener* listener);
    ~EditWidget() override;

    virtual void ProcessKey(int key, char c);
    virtual void SelectWord();
    virtual void SetFont(Font* font, Font* widthCheckFont = nullptr);
    virtual void SetText(const std::string& text, bool resetScroll = true);
    virtual bool IsWordChar(char c) const;
    virtual int GetCharAt(int x, int y);
    virtual void ScrollToCursor(bool bigSteps);

    // A character that typing enters (before the font and the listener have their say): none below the space, not
    // DEL (127), and none above 127 unless extended characters are allowed.
    static bool IsTypeableChar(char c, bool allowExtended);

    // The text as shown: the text itself, or the password character repeated.
    const std::string& GetDisplayString();
    bool HasSelection() const { return mHilitePos != -1 && mHilitePos != mCursorPos; }

    void MarkDirty() override;
    void Update() override;
    int QuietUpdates() const override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    bool WantsFocus() override { return true; }
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

protected:
    void EnsureFont();
    bool KeyIsDown(int key) const;
    void DeleteSelection();
    void EnforceMaxPixels();
    // Width of the displayed string's first characters.
    int PrefixWidth(int count);
};

} // namespace Vell
