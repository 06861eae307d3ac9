/*
 * Draws pictures in an X window from a memory segment the X server maps too, so pixels need not
 * travel through the connection. Create returns a picture only once the segment is attached on
 * both sides. A caller then writes through Pixels and shows the result with Put; Pixels first
 * waits until the server is done with the previous Put. After LoseServer, destruction releases
 * local memory without using the display.
 */
#include "engine/platform/x11/X11SharedPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace Vell {

namespace {

bool gAttachFailed = false;

// Xlib passes a handler no caller data, so the result goes through a global. Xlib's default
// handler would end the program.
int NoteAttachError(Display*, XErrorEvent*) {
    gAttachFailed = true;
    return 0;
}

class SharedPicture final : public X11SharedPicture {
public:
    SharedPicture(Display* display, Window window) : mDisplay(display), mWindow(window) {}

    ~SharedPicture() override {
        if (mServerLost) {
            if (mImage) {
                mImage->data = nullptr;
                XFree(mImage);
            }
            if (mSegment.shmaddr && mSegment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(mSegment.shmaddr);
            return;
        }
        // The sync makes the server let go of the segment before it is unmapped here.
        if (mAttached) {
            XShmDetach(mDisplay, &mSegment);
            XSync(mDisplay, False);
        }
        if (mImage) {
            // The pixels belong to the segment and go with shmdt, so the image gives up its
            // pointer first.
            mImage->data = nullptr;
            XDestroyImage(mImage);
        }
        if (mSegment.shmaddr && mSegment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(mSegment.shmaddr);
        if (mGc) XFreeGC(mDisplay, mGc);
    }

    bool Open(int width, int height) {
        int major = 0, minor = 0;
        Bool pixmaps = False;
        if (!XShmQueryVersion(mDisplay, &major, &minor, &pixmaps)) return false;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(mDisplay, mWindow, &attributes) || !attributes.visual) return false;
        // True or direct colour alike: the window is given the same words SDL would put there.
        const Visual* visual = attributes.visual;
        // Pixels are 0xRRGGBB words; with the byte order required below, 0x112233 lies in memory
        // as 33 22 11 00.
        if (visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
            visual->blue_mask != 0xFF)
            return false;
        mImage = XShmCreateImage(mDisplay, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr, &mSegment,
                                 unsigned(width), unsigned(height));
        if (!mImage || mImage->bits_per_pixel != 32 || mImage->byte_order != LSBFirst) return false;
        // Xlib chooses the row length, so the size comes from bytes_per_line: 2560 bytes by 480
        // rows is 1228800.
        mSegment.shmid = shmget(IPC_PRIVATE, size_t(mImage->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
        if (mSegment.shmid < 0) return false;
        mSegment.shmaddr = static_cast<char*>(shmat(mSegment.shmid, nullptr, 0));
        mSegment.readOnly = False;
        if (mSegment.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(mSegment.shmid, IPC_RMID, nullptr);
            return false;
        }
        mImage->data = mSegment.shmaddr;
        // A server elsewhere cannot reach the segment and refuses it; the refusal comes back only after a sync.
        XSync(mDisplay, False);
        // The sync before this gives errors of earlier requests to the previous handler, so the
        // flag records only the attach. The handler is process-wide and goes back after the second
        // sync.
        gAttachFailed = false;
        XErrorHandler previous = XSetErrorHandler(NoteAttachError);
        const bool attached = XShmAttach(mDisplay, &mSegment) != 0;
        XSync(mDisplay, False);
        XSetErrorHandler(previous);
        // Gone once both sides let go of it.
        shmctl(mSegment.shmid, IPC_RMID, nullptr);
        if (!attached || gAttachFailed) return false;
        mAttached = true;
        mGc = XCreateGC(mDisplay, mWindow, 0, nullptr);
        if (!mGc) return false;
        mWidth = width;
        mHeight = height;
        mPitch = mImage->bytes_per_line;
        return true;
    }

    uint8_t* Pixels() override {
        if (mPutPending) {
            // The server answers the last put with a completion event once it has read the picture; reading that
            // event, whoever reads it, moves the display's count of requests done past the put.
            if (LastKnownRequestProcessed(mDisplay) < mLastPut) XEventsQueued(mDisplay, QueuedAfterReading);
            // Reading what had already arrived was not enough, so this blocks for a full round
            // trip; False keeps queued events.
            if (LastKnownRequestProcessed(mDisplay) < mLastPut) XSync(mDisplay, False);
            mPutPending = false;
        }
        return reinterpret_cast<uint8_t*>(mImage->data);
    }

    bool Put(const std::vector<SharedPictureRect>& rects) override {
        size_t last = rects.size();
        // Only the last non-empty rectangle asks for a completion event. Widths 10, 0, 20, 0 give
        // last = 2: two puts, the event on the second.
        for (size_t i = 0; i < rects.size(); ++i)
            if (rects[i].width > 0 && rects[i].height > 0) last = i;
        if (last == rects.size()) return true;
        for (size_t i = 0; i <= last; ++i) {
            const SharedPictureRect& r = rects[i];
            if (r.width <= 0 || r.height <= 0) continue;
            if (!XShmPutImage(mDisplay, mWindow, mGc, mImage, r.x, r.y, r.x, r.y, unsigned(r.width),
                              unsigned(r.height), i == last ? True : False))
                return false;
        }
        // NextRequest is the number the next request will get: if it is 42, the last put was 41.
        mLastPut = NextRequest(mDisplay) - 1;
        mPutPending = true;
        XFlush(mDisplay);
        return true;
    }

    void LoseServer() override { mServerLost = true; }

private:
    Display* mDisplay;
    Window mWindow;
    XShmSegmentInfo mSegment{};
    XImage* mImage = nullptr;
    GC mGc = nullptr;
    bool mAttached = false;
    bool mServerLost = false;
    bool mPutPending = false;
    unsigned long mLastPut = 0;
};

} // namespace

std::unique_ptr<X11SharedPicture> X11SharedPicture::Create(void* display, unsigned long window, int width,
                                                           int height) {
    if (!display || !window || width <= 0 || height <= 0) return nullptr;
    auto picture = std::make_unique<SharedPicture>(static_cast<Display*>(display), Window(window));
    // When Open fails partway, the destructor releases whatever it had acquired.
    if (!picture->Open(width, height)) return nullptr;
    return picture;
}

} // namespace Vell
