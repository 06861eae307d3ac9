#pragma once
// A frame of nine cels (3 x 3 of the image) around a box: the corners unscaled, the edges and the centre stretched
// to fill. Scene objects drawn as frames and comic speech bubbles use it.
#include "engine/graphics/Rect.h"

namespace Vell {

class Graphics;
class Image;

void DrawNineCels(Graphics* g, Image* image, const Rect& box);

} // namespace Vell
