/*
 * Supplies the default image factory, which yields an empty software image.
 */
#include "engine/app/AppDisplay.h"
#include "engine/graphics/MemoryImage.h"

namespace Vell {

std::unique_ptr<MemoryImage> AppDisplay::CreateImage() { return std::make_unique<MemoryImage>(); }

} // namespace Vell
