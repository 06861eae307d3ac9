#pragma once
// What the games that rebuild a picture at every pointer event share: a private drawing picture, pixel reads that
// never leave the picture, and taking a mask's alpha over a picture.
#include <cstdint>
#include <memory>

#include "engine/graphics/Rect.h"

namespace Vell {

class GameApp;
class Image;
class MemoryImage;
class MiniGame;
class Quest;

// The last column and row of the logical screen: the pointer and the games' pictures stay within them.
inline constexpr int kScreenRight = 799;
inline constexpr int kScreenBottom = 599;

// A new, fully transparent display picture of that size (null for a size of 0 or below).
std::unique_ptr<MemoryImage> NewClearPicture(int width, int height);
// Every pixel transparent black.
void ClearPicture(MemoryImage& picture);
// The alpha of the pixel (u, v) of an image held in memory; 0 outside it or for an image without pixels.
int AlphaAt(Image* image, int u, int v);
// Every pixel's alpha of the picture replaced by the alpha of the same pixel of the mask (0 where the mask ends).
void TakeAlpha(MemoryImage& picture, Image* mask);
// The part of `source` with the top-left (x, y) laid over the whole of `picture` (source over, its alpha kept).
void OverPart(MemoryImage& picture, MemoryImage& source, int x, int y);
// The whole of `source` laid over `picture` with its top-left at (dx, dy) (source over); markChanged off leaves the
// picture's change mark to the caller, for many stamps in a row.
void LayOver(MemoryImage& picture, MemoryImage& source, int dx, int dy, bool markChanged);
// The part of `source` with the top-left (x, y), the size of `picture`, copied as it is (transparent beyond the
// source). False, with nothing done, for a source not held in memory.
bool CopyPart(MemoryImage& picture, Image* source, int x, int y);
// The part of `source` stretched over the whole of `picture`, each pixel taken from the nearest source pixel
// (transparent beyond the source). False, with nothing done, for a source not held in memory or an empty part.
bool StretchPart(MemoryImage& picture, Image* source, const Rect& part);
// The image of the scene's object at that slot; null for no object.
Image* ObjectImage(Quest& scene, int object);
// Where the pointer is: the application's recorded position, or the scene's last one without application.
void PointerPosition(const MiniGame& game, int& x, int& y);

} // namespace Vell
