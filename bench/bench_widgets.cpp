// The widget manager's cost on a tree of 500 widgets (20 columns of 24 cells): routing a mouse move to the widget
// under the pointer, and one frame (update walk and drawing) in which a single cell is dirty.
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/Widget.h"
#include "engine/widgets/WidgetManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Vell;

namespace {

// Serves as both column and cell. Entering or leaving only marks the widget dirty, so the mouse
// benchmark pays for routing and marking but not for drawing.
class Cell : public Widget {
public:
    explicit Cell(Color color) : mColor(color) {}
    void Draw(Graphics* g) override {
        g->SetColor(mIsOver ? Color(255, 255, 255) : mColor);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    void MouseEnter() override { MarkDirty(); }
    void MouseLeave() override { MarkDirty(); }
    Color mColor;
};

class Tree {
public:
    static constexpr int kColumns = 20;
    static constexpr int kRows = 24;

    // The image host is made current before the screen image is created, and the manager gets its
    // screen before any widget. The last DrawScreen puts the first full drawing outside the timed
    // loops.
    Tree() : mManager(nullptr) {
        ImageHost::SetCurrent(&mHost);
        mScreen = std::make_unique<MemoryImage>();
        mScreen->Create(800, 600);
        mManager.Resize(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
        mManager.SetScreenImage(mScreen.get());
        for (int c = 0; c < kColumns; ++c) {
            auto column = std::make_unique<Cell>(Color(40, 40, 60));
            column->Resize(c * 40, 0, 40, 600);
            mManager.AddWidget(column.get());
            for (int r = 0; r < kRows; ++r) {
                auto cell = std::make_unique<Cell>(Color(c * 12, r * 10, 128));
                // Positions count from the column's corner: 24 rows of 25 pixels fill its 600, and
                // a 36 x 23 cell leaves a 2-pixel gap at each side.
                cell->Resize(2, r * 25, 36, 23);
                column->AddWidget(cell.get());
                // Moving the unique_ptr leaves the widget at its address, so the raw pointer given
                // to AddWidget stays valid.
                mCells.push_back(std::move(cell));
            }
            mColumns.push_back(std::move(column));
        }
        mManager.DrawScreen();
    }
    // Members die in reverse order, cells and columns before the manager, so the manager must drop
    // its raw widget pointers here first.
    ~Tree() {
        mManager.RemoveAllWidgets();
        mScreen.reset();
        ImageHost::SetCurrent(nullptr);
    }

    StandaloneImageHost mHost;
    std::unique_ptr<MemoryImage> mScreen;
    WidgetManager mManager;
    std::vector<std::unique_ptr<Cell>> mColumns;
    std::vector<std::unique_ptr<Cell>> mCells;
};

void BM_MouseMoveOverTree(benchmark::State& state) {
    Tree tree;
    int step = 0;
    for (auto _ : state) {
        // A diagonal sweep: every move enters a new cell somewhere in the tree.
        step = (step + 7) % 600;
        // Scales the 600 heights to the 800-pixel width: step 310 gives x 413, y 310, which is
        // column 10, row 12.
        tree.mManager.MouseMoveOrDrag(step * 800 / 600, step);
        benchmark::DoNotOptimize(tree.mManager.mOverWidget);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MouseMoveOverTree);

void BM_FrameWithOneDirtyWidget(benchmark::State& state) {
    Tree tree;
    std::size_t next = 0;
    for (auto _ : state) {
        tree.mCells[next]->MarkDirty();
        // 97 is prime and does not divide 480, so all 480 cells take a turn before one repeats;
        // each jump is four columns and one row.
        next = (next + 97) % tree.mCells.size();
        tree.mManager.UpdateFrame();
        benchmark::DoNotOptimize(tree.mManager.DrawScreen());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithOneDirtyWidget);

// The baseline for the benchmark above: the difference between the two is the price of one dirty
// cell.
void BM_FrameWithNothingDirty(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        tree.mManager.UpdateFrame();
        benchmark::DoNotOptimize(tree.mManager.DrawScreen());
    }
}
BENCHMARK(BM_FrameWithNothingDirty);

} // namespace

BENCHMARK_MAIN();
