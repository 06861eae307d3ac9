#pragma once
// The geometry shared by the software and surface versions of the rotated and stretched blits.
#include "engine/graphics/Rect.h"

namespace Vell {

// The destination box of the source rectangle rotated by angle (radians) about the centre (relative to the
// rectangle's top-left) and placed at (x, y), cut by the clip. False, with nothing to draw, when the box is empty.
bool ComputeRotatedClip(const Rect& srcRect, float x, float y, const Rect& clip, float centerX, float centerY,
                        double angle, RectD& box);

// Cuts a stretched draw to the clip: the destination pixels left to draw and the fractional source rectangle they
// show. False when either rectangle is empty (checked before any ratio is formed) or nothing is left.
bool ClipStretchRects(const Rect& destRect, const Rect& srcRect, const Rect& clip, Rect& clippedDest,
                      RectD& clippedSrc);

// The same for a mirrored stretch, where destination x runs from the source rectangle's right edge leftwards: the
// returned source rectangle is the (unmirrored) part of the source that the clipped destination shows.
bool ClipStretchRectsMirror(const Rect& destRect, const Rect& srcRect, const Rect& clip, Rect& clippedDest,
                            RectD& clippedSrc);

} // namespace Vell
