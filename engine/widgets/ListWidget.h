#pragma once
// A scrollable list of text lines, each with its own colour, with a hover highlight and a selected line. Lists can
// be chained side by side into the columns of one table: every column keeps the same number of lines, and
// highlight, selection, colours, removal, sorting and scrolling act on all columns together.
#include "engine/widgets/ListListener.h"
#include "engine/widgets/ScrollListener.h"
#include "engine/widgets/Widget.h"
#include <string>
#include <vector>

namespace Vell {

class Font;
class ScrollbarWidget;

class ListWidget : public Widget, public ScrollListener {
public:
    enum ListColor { COLOR_BKG = 0, COLOR_OUTLINE, COLOR_TEXT, COLOR_HILITE, COLOR_SELECT, COLOR_SELECT_TEXT };
    enum Justification { JUSTIFY_LEFT = 0, JUSTIFY_CENTER = 1, JUSTIFY_RIGHT = 2 };

    int mId = 4568;
    Font* mFont;  // not owned
    ScrollbarWidget* mScrollbar = nullptr;
    int mJustify = JUSTIFY_LEFT;
    std::vector<std::string> mLines;
    std::vector<Color> mLineColors;
    double mPosition = 0;
    double mPageSize = 0;
    int mHiliteIdx = -1;
    int mSelectIdx = -1;
    ListListener* mListListener = nullptr;
    ListWidget* mPrev = nullptr;
    ListWidget* mNext = nullptr;
    bool mSortFromChild = false;
    bool mDrawOutline = true;
    int mMaxNumericPlaces = 0;
    int mItemHeight;  // -1: the font's height
    bool mDrawSelectWhenHilited = false;

    explicit ListWidget(Font* font);

    virtual std::string GetSortKey(int index) const;
    virtual void Sort(bool ascending);
    virtual std::string GetLine(int index) const;
    virtual int AddLine(const std::string& text, bool sorted);
    virtual void AddLines(const std::string* lines, int count, bool sorted);
    virtual void SetLine(int index, const std::string& text);
    virtual int GetLineCount() const { return static_cast<int>(mLines.size()); }
    virtual int FindLine(const std::string& text) const;
    virtual void SetLineColorByText(const std::string& text, const Color& color);
    virtual void SetLineColor(int index, const Color& color);
    virtual void RemoveLine(int index);
    virtual void RemoveAll();
    virtual int GetOptimalWidth() const;
    virtual int GetOptimalHeight() const;
    virtual void SetSelected(int index);

    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void ZOrderChanged() override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseWheel(int delta) override;
    void OnScroll(int id, double value) override;

    // The first column of this list's chain.
    ListWidget* GetFirstColumn();
    const ListWidget* GetFirstColumn() const;

protected:
    int ItemHeight() const;
    void SetHilite(int index);
};

} // namespace Vell
