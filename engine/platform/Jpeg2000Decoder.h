#pragma once
// JPEG 2000 decoding (code streams and JP2 files) for the image readers. The caller supplies the bytes through
// Jpeg2000Source, so the files can come from an archive; the decoder behind this interface is a driver-level
// library that only engine/platform sees.
#include <cstdint>
#include <memory>
#include <string>

namespace Vell::Platform {

class Jpeg2000Source {
public:
    virtual ~Jpeg2000Source() = default;
    // Bytes read, 0 at the end.
    virtual size_t Read(void* buffer, size_t size) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Size() = 0;
};

// The cores this process may run on.
int Jpeg2000Cores();

// What the caller's own look at the file's headers found, which the decoder would have to read them again for.
struct Jpeg2000Plan {
    uint64_t mTileSamples = 0;        // the largest tile's, in the components decoded: large tiles use every core
    uint64_t mBlockSamples = 0;       // a code-block's, where most samples are: small ones keep to one thread
    uint32_t mDecodedComponents = 0;  // the first this many are all that need decoding; 0: every one
};

// The threads a picture so planned is decoded on: 1 (the caller's own) or every core the process may use.
int Jpeg2000DecodeThreads(const Jpeg2000Plan& plan);

class Jpeg2000Decoder {
public:
    virtual ~Jpeg2000Decoder() = default;

    // Reads the header (the format is told by the file's signature); null with the reason in error.
    static std::unique_ptr<Jpeg2000Decoder> Open(Jpeg2000Source& source, const Jpeg2000Plan& plan,
                                                 std::string& error);

    // Full-resolution size.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Decodes the whole image as opaque 0xAARRGGBB words into dest, rows pitchWords apart.
    virtual bool Decode(uint32_t* dest, int pitchWords) = 0;
    virtual const std::string& GetLastError() const = 0;
};

} // namespace Vell::Platform
