#pragma once
// Picture tiles: the scene's picture "MG_image" cut into a grid of tiles and scrambled in one of three ways, which
// the player undoes by clicking: mirror (tiles turned face down, a click turns one over), exchange (two clicked
// tiles change places) and sliding (one empty place into which a neighbour slides). Drawn by the scene at its
// placeholder; of the events only the press acts.
//
// The game position moves the whole game: the drawing, the hit test and the selection highlight all follow it, so
// that what the player clicks is what is drawn. The click mask is a screen-sized image and is read at the pointer.
#include "game/minigames/MiniGame.h"

#include <memory>
#include <string>
#include <vector>

namespace Vell {

class Image;
class MemoryImage;

class MGMemento : public MiniGame {
public:
    static constexpr int kMaxSide = 32;
    enum Type { Mirror = 0, Exchange = 1, Sliding = 2 };

    struct Tile {
        MemoryImage* mImage = nullptr; // one of mTileImages
        int mRow = 0, mColumn = 0;
        int mX = 0, mY = 0;
        double mMirror = 1;
        double mTurn = 0;
        int mTargetX = 0, mTargetY = 0;
    };

    explicit MGMemento(MiniGameSet& set);
    ~MGMemento() override;

    void Start() override;
    void Stop() override;
    void MouseDown(int x, int y, int button, int clickCount) override;

    // The reason the current settings cannot make a game, or empty when they can.
    std::string SettingsError() const;
    bool IsComplete() const;
    Tile& TileAt(int row, int column) { return mTiles[static_cast<size_t>(row * kMaxSide + column)]; }
    bool AtTarget(const Tile& t) const { return t.mX == t.mTargetX && t.mY == t.mTargetY; }
    bool Home(const Tile& t) const { return t.mX == t.mColumn * mTileWidth && t.mY == t.mRow * mTileHeight; }

    Image* mPicture = nullptr;
    Image* mBack = nullptr;
    Image* mMask = nullptr;
    std::vector<Tile> mTiles; // kMaxSide x kMaxSide, rows x columns used
    int mTileWidth = 0, mTileHeight = 0;
    int mSelectedRow = -1, mSelectedColumn = -1;
    double mPhase = 0;
    int mRows = 3, mColumns = 4;
    int mPositionX = 0, mPositionY = 0;
    int mType = Mirror;
    double mMirrorSpeed = 0.1;
    double mSelectSpeed = 0.5;
    int mHighlightMax = 50;
    double mMoveSpeed = 20.0;

protected:
    void StepF(float step) override;
    void Paint(Graphics* g) override;

private:
    bool Adjacent(const Tile& a, const Tile& b) const;
    // In place: face up (mirror), or resting where it belongs (exchange, sliding).
    bool Done(const Tile& t) const;
    int OpenTiles() const;
    void Scramble();
    bool MaskAllows(int x, int y) const;
    void DrawTile(Graphics* g, const Tile& t);
    Tile* Selected();

    // The tile images of the current start; replaced by the next start, freed at stop.
    std::vector<std::unique_ptr<MemoryImage>> mTileImages;
};

} // namespace Vell
