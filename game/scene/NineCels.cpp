/*
 * Cuts the image and the box into three columns and three rows and draws each image cel into its
 * box cel.
 */
#include "game/scene/NineCels.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/Image.h"

namespace Vell {

void DrawNineCels(Graphics* g, Image* image, const Rect& box) {
    // Whole division: an image 32 wide gives cels of 10, and its last 2 columns are not drawn.
    const int cw = image->GetWidth() / 3, ch = image->GetHeight() / 3;
    if (cw <= 0 || ch <= 0)
        return;
    const int xs[3] = {box.mX, box.mX + cw, box.mX + box.mWidth - cw};
    const int ys[3] = {box.mY, box.mY + ch, box.mY + box.mHeight - ch};
    // Negative when the box is narrower than two cels; the loop then skips the middle.
    const int ws[3] = {cw, box.mWidth - 2 * cw, cw};
    const int hs[3] = {ch, box.mHeight - 2 * ch, ch};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            if (ws[col] > 0 && hs[row] > 0)
                g->DrawImageStretchedSrc(image, Rect(xs[col], ys[row], ws[col], hs[row]),
                                         Rect(col * cw, row * ch, cw, ch));
}

} // namespace Vell
