#pragma once
// What a button reports; every call carries the id the button was made with.
namespace Vell {

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void OnButtonDown(int id, int /*clickCount*/) { OnButtonPress(id); }
    virtual void OnButtonPress(int /*id*/) {}
    // The click: released over the button.
    virtual void OnButtonRelease(int /*id*/) {}
    // Once per update tick while held with the pointer over it.
    virtual void OnButtonHeld(int /*id*/) {}
    virtual void OnButtonEnter(int /*id*/) {}
    virtual void OnButtonLeave(int /*id*/) {}
    virtual void OnButtonMove(int /*id*/, int /*x*/, int /*y*/) {}
};

} // namespace Vell
