#pragma once
// The headers of a JPEG 2000 code stream or JP2 file, walked before the decoder sees them. The decoder books, from
// the headers alone, a record for every tile, tile-component, precinct and code-block, an inclusion table of layers x
// resolutions x precincts x components, a word for every sample and one full-size component for every palette
// channel, before it finds out how little data follows. The walk counts all of that from every marker segment of the
// main header and of every tile-part header, and from the JP2 header's palette, and weighs it against what the file
// holds and against what the picture's own pixels take.
#include "engine/foundation/PakInterface.h"
#include <cstdint>

namespace Vell::ImageLib {

enum class Jpeg2000Verdict {
    kFits,                  // the decoder may open it
    kDamaged,               // the headers cannot be walked: not a JPEG 2000 file, or a broken one
    kTooLarge,              // gMaxImagePixels or more
    kBeyondItsBytes,        // more tiles, packets or pixels than the file's bytes can hold
    kBeyondItsPicture,      // more samples or decoder books than a picture of its size takes
    kHighThroughputBlocks,  // high-throughput code-blocks, whose decoder stops the whole program on some damaged data
};

struct Jpeg2000Check {
    Jpeg2000Verdict mVerdict = Jpeg2000Verdict::kDamaged;
    uint64_t mWidth = 0;
    uint64_t mHeight = 0;
    uint64_t mFileBytes = 0;
    // The picture keeps the first three components, or the first one. Where the file asks for no transform between
    // components (the code stream's, or a JP2 file's palette, channel mapping, channel definitions or sYCC colours),
    // the decoder need decode no more than those: their count; else 0, every one.
    uint32_t mDecodedComponents = 0;
    // The samples of those components in a whole tile (or the image area, where that is smaller). The decoder shares
    // one tile at a time among its threads, and each tile pays for handing its work to them and waiting for it:
    // whether threads pay depends on this.
    uint64_t mTileSamples = 0;
    // The steps the decoder's questions after code-blocks' missing bit-planes take, read from the packet headers of
    // a file whose other walks are within the budget; counted until they and the copies the decoder makes of
    // code-blocks' growing lists of segments pass the budget.
    uint64_t mBitPlaneSteps = 0;
    // The samples of the code-blocks most of those components are coded in: those of the finest resolution, as its
    // precincts cut them, in the smallest style that may apply. The decoder makes each code-block a job for its
    // threads, and a job of a few samples costs more to hand over than to do.
    uint64_t mBlockSamples = 0;
};

// Walks the whole file, whatever the position it is given at; the position is left anywhere. Never reads outside
// the file, and costs a few reads per marker segment and tile-part.
Jpeg2000Check CheckJpeg2000Headers(PakFile* file);

} // namespace Vell::ImageLib
