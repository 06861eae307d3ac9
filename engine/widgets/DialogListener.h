#pragma once
namespace Vell {

class DialogListener {
public:
    virtual ~DialogListener() = default;
    // A dialog button (1000 or 1001) went down.
    virtual void OnDialogButtonPress(int /*dialogId*/, int /*buttonId*/) {}
    // A dialog button was released over itself; the dialog's result is already set.
    virtual void OnDialogButtonRelease(int /*dialogId*/, int /*buttonId*/) {}
};

} // namespace Vell
