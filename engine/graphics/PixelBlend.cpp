/*
 * Tabulates the over rule's weight division so that blending onto a translucent pixel takes a
 * lookup.
 */
#include "engine/graphics/PixelBlend.h"

#include <memory>

namespace Vell::PixelBlend {

const uint8_t* OverWeightTable() {
    // Built once, on the first call, even with concurrent callers.
    static const std::unique_ptr<uint8_t[]> table = [] {
        std::unique_ptr<uint8_t[]> t(new uint8_t[256 * 256]);
        // Row 0 is zeroed to avoid dividing by zero; w 64 at outAlpha 128 gives 127.
        for (uint32_t outAlpha = 0; outAlpha < 256; ++outAlpha)
            for (uint32_t w = 0; w < 256; ++w)
                t[(outAlpha << 8) | w] =
                    outAlpha == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(w * 255 / outAlpha, 255));
        return t;
    }();
    return table.get();
}

} // namespace Vell::PixelBlend
