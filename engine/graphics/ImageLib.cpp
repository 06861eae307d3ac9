/*
 * Turns a path into candidate file names, hands them to the matching readers and merges a separate
 * alpha image into the result. ForEachCandidate is the shared walk: loading, listing the files
 * tried and describing a failure all go through it, so the three agree on names and order. The
 * alpha image is found by the same walk under altered paths. Allocate and the failure description
 * both measure sizes against gMaxImagePixels, a mutable global.
 */
#include "engine/graphics/ImageLib.h"
#include "engine/foundation/Common.h"
#include "engine/graphics/ImageLibFile.h"
#include "engine/graphics/Jpeg2000Header.h"
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace Vell::ImageLib {

uint32_t gAlphaImageColor = 0xFFFFFF;
uint64_t gMaxImagePixels = uint64_t(1) << 25;

bool Image::Allocate(int width, int height, bool zeroed) {
    // Old pixels and size go first, and the new size is stored only once the memory is there, so a
    // failed call leaves 0 x 0 with no pixels.
    mBits.reset();
    mWidth = mHeight = 0;
    if (width <= 0 || height <= 0) return false;
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    const uint64_t count = uint64_t(width) * uint64_t(height);
    // The limit itself is refused: at the default, 8192 x 4096 is exactly 2^25 and fails.
    if (count >= gMaxImagePixels) return false;
    mBits.reset(zeroed ? new (std::nothrow) uint32_t[count]() : new (std::nothrow) uint32_t[count]);
    if (!mBits) return false;
    mWidth = width;
    mHeight = height;
    return true;
}

namespace {

using Reader = ImagePtr (*)(const std::string&);

struct Format {
    const char* mExtension;
    Reader mRead;
};

// The order matters: a path without extension takes the first of these files that exists and decodes.
const Format kFormats[] = {
    {".tga", GetTGAImage}, {".jpg", GetJPEGImage},     {".png", GetPNGImage},
    {".gif", GetGIFImage}, {".j2k", GetJPEG2000Image}, {".jp2", GetJPEG2000Image},
};

size_t LastSlash(const std::string& path) { return path.find_last_of("/\\"); }

// Calls visit(format, file name) for each file the path may name, in the order they are tried, until it returns true.
template <typename Visit>
void ForEachCandidate(const std::string& path, Visit visit) {
    const size_t slash = LastSlash(path);
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "art.v2/logo" has no extension and tries
    // all the formats.
    if (dot != std::string::npos && slash != std::string::npos && dot < slash) dot = std::string::npos;
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    const std::string base = path.substr(0, dot);
    for (const Format& format : kFormats) {
        // An extension outside the table matches nothing, so no file is visited for it.
        if (!extension.empty() && StringCompareNoCase(extension, format.mExtension) != 0) continue;
        // The name is rebuilt with the table's spelling of the extension: "Logo.PNG" is visited as
        // "Logo.png".
        if (visit(format, base + format.mExtension)) return;
    }
}

ImagePtr LoadColorImage(const std::string& path) {
    ImagePtr image;
    ForEachCandidate(path, [&](const Format& format, const std::string& file) {
        image = format.mRead(file);
        // A file that is missing or fails to decode does not end the search; the next candidate
        // gets its turn.
        return image != nullptr;
    });
    return image;
}

// The picture size a header states, for the formats whose size stands at a fixed place; false for the others.
bool HeaderSize(const std::string& extension, const std::vector<uint8_t>& head, uint32_t& width, uint32_t& height) {
    // Neither reader checks its offset; the head.size() tests below must cover the last byte used,
    // such as byte 23 for the PNG height.
    const auto le16 = [&](size_t at) { return uint32_t(head[at]) | uint32_t(head[at + 1]) << 8; };
    const auto be32 = [&](size_t at) {
        return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
    };
    if (extension == ".tga" && head.size() >= 18) {
        width = le16(12);
        height = le16(14);
    } else if (extension == ".png" && head.size() >= 24 && std::memcmp(head.data() + 12, "IHDR", 4) == 0) {
        width = be32(16);
        height = be32(20);
    } else if (extension == ".gif" && head.size() >= 10 && std::memcmp(head.data(), "GIF", 3) == 0) {
        width = le16(6);
        height = le16(8);
    } else {
        return false;
    }
    return true;
}

// Where the alpha image of a path is looked for, in this order: "_" before the file name, then "_" after the path.
std::array<std::string, 2> AlphaImagePaths(const std::string& path) {
    const size_t slash = LastSlash(path);
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // "art/logo" gives "art/_logo" and "art/logo_"; without a slash the first underscore opens the
    // whole path.
    return {path.substr(0, nameStart) + "_" + path.substr(nameStart), path + "_"};
}

ImagePtr FindAlphaImage(const std::string& path) {
    for (const std::string& alphaPath : AlphaImagePaths(path))
        if (ImagePtr alpha = LoadColorImage(alphaPath)) return alpha;
    return nullptr;
}

std::string Damaged(const std::string& file) {
    return StrFormat("cannot be read (%s is damaged or not a picture of its kind)", file.c_str());
}

// A JPEG 2000 file is refused for what its headers declare before it is decoded, and the description says what.
std::string DescribeJpeg2000Failure(const std::string& file, PakFile* in) {
    const Jpeg2000Check check = CheckJpeg2000Headers(in);
    const unsigned long long width = check.mWidth, height = check.mHeight, bytes = check.mFileBytes;
    switch (check.mVerdict) {
    case Jpeg2000Verdict::kTooLarge:
        return StrFormat("is too large (%s is %llu x %llu pixels)", file.c_str(), width, height);
    case Jpeg2000Verdict::kBeyondItsBytes:
        return StrFormat("cannot be read (%s declares more than its %llu bytes can hold)", file.c_str(), bytes);
    case Jpeg2000Verdict::kBeyondItsPicture:
        return StrFormat("cannot be read (%s declares more than a picture of %llu x %llu pixels takes)", file.c_str(),
                         width, height);
    case Jpeg2000Verdict::kHighThroughputBlocks:
        return StrFormat("cannot be read (%s is coded in high-throughput code-blocks)", file.c_str());
    default:
        return Damaged(file);
    }
}

} // namespace

// Looks at the candidates again after a failed load. The first file that opens decides the text,
// even if the loader went on to later ones; "not found" remains only when none opens.
std::string DescribeLoadFailure(const std::string& path) {
    std::string why = "not found";
    ForEachCandidate(path, [&](const Format& format, const std::string& file) {
        PakFilePtr in = OpenImageFile(file);
        if (!in) return false;
        std::vector<uint8_t> head(24);
        // Cut to the bytes really read, so that the size checks in HeaderSize and the test for an
        // empty file see the true length.
        head.resize(PakRead(head.data(), 1, head.size(), in.get()));
        uint32_t width = 0, height = 0;
        // Takes the table's lower-case extension, not the caller's, because HeaderSize compares
        // case-sensitively.
        const bool sized = HeaderSize(format.mExtension, head, width, height);
        if (head.empty())
            why = StrFormat("is empty (%s holds no bytes)", file.c_str());
        else if (format.mRead == GetJPEG2000Image)
            why = DescribeJpeg2000Failure(file, in.get());
        else if (sized && (width == 0 || height == 0))
            why = StrFormat("has no pixels (%s is %u x %u)", file.c_str(), width, height);
        else if (sized && uint64_t(width) * height >= gMaxImagePixels)
            why = StrFormat("is too large (%s is %u x %u pixels)", file.c_str(), width, height);
        else
            why = Damaged(file);
        return true;
    });
    return why;
}

std::vector<std::string> ImageFilesTried(const std::string& path, bool withAlpha) {
    std::vector<std::string> files;
    const auto add = [&](const Format&, const std::string& file) {
        files.push_back(file);
        // False keeps the walk going, so the list holds all candidates and not just the first.
        return false;
    };
    ForEachCandidate(path, add);
    if (withAlpha)
        for (const std::string& alphaPath : AlphaImagePaths(path)) ForEachCandidate(alphaPath, add);
    return files;
}

ImagePtr LoadImageFile(const std::string& path, bool withAlpha) {
    ImagePtr image = LoadColorImage(path);
    if (!withAlpha) return image;
    // Looked for even when the colour image failed, since an alpha image alone is enough for a
    // result.
    ImagePtr alpha = FindAlphaImage(path);
    if (!alpha) return image;

    const size_t count = size_t(alpha->mWidth) * size_t(alpha->mHeight);
    uint32_t* alphaBits = alpha->GetBits();
    if (!image) {
        // The lowest byte (blue) serves as the alpha and the colour comes from the global:
        // 0xFF808080 becomes 0x80FFFFFF with the default white.
        for (size_t i = 0; i < count; ++i) alphaBits[i] = ((alphaBits[i] & 0xFF) << 24) | (gAlphaImageColor & 0xFFFFFF);
        return alpha;
    }
    // An alpha image of another size is ignored, and the picture keeps the alpha it was decoded
    // with.
    if (image->mWidth == alpha->mWidth && image->mHeight == alpha->mHeight) {
        uint32_t* bits = image->GetBits();
        // Replaces the picture's own alpha rather than combining the two.
        for (size_t i = 0; i < count; ++i) bits[i] = (bits[i] & 0xFFFFFF) | ((alphaBits[i] & 0xFF) << 24);
    }
    return image;
}

} // namespace Vell::ImageLib
