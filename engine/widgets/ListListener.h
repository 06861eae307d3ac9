#pragma once
namespace Vell {

class ListListener {
public:
    virtual ~ListListener() = default;
    // A mouse button went down on a line.
    virtual void OnListClick(int /*id*/, int /*index*/, int /*clickCount*/) {}
    // The list was removed from the widget manager.
    virtual void OnListClosed(int /*id*/) {}
    // The line under the pointer changed (-1 = none).
    virtual void OnListHilite(int /*id*/, int /*oldIndex*/, int /*newIndex*/) {}
};

} // namespace Vell
