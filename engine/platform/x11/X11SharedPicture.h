#pragma once
// A picture of a window's size in memory shared with the X server, put into the window rectangle by rectangle. The
// server's reading of a put is not waited for when it is sent, only before the picture is written again, by which
// time it has long been done: a present then costs no round trip.
#include <cstdint>
#include <memory>
#include <vector>

namespace Vell {

struct SharedPictureRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class X11SharedPicture {
public:
    // `display` is an Xlib display, `window` one of its windows. Null when the server shares no memory with this
    // process (another machine's server, no extension) or the window is not of 32-bit pixels 0x00RRGGBB.
    static std::unique_ptr<X11SharedPicture> Create(void* display, unsigned long window, int width, int height);
    virtual ~X11SharedPicture() = default;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Pitch() const { return mPitch; }
    // The pixels, once the server has read the last put: may wait for it.
    virtual uint8_t* Pixels() = 0;
    // Sends the rectangles to the window without waiting; false when nothing could be sent.
    virtual bool Put(const std::vector<SharedPictureRect>& rects) = 0;
    // The display connection was closed: the picture is freed without a word to the server.
    virtual void LoseServer() = 0;

protected:
    int mWidth = 0, mHeight = 0, mPitch = 0;
};

} // namespace Vell
