#pragma once
// The button of a dialog: a nine-patch image with per-state cells when it has one, else a plain button.
#include "engine/widgets/ButtonWidget.h"

namespace Vell {

class DialogButton : public ButtonWidget {
public:
    Image* mComponentImage = nullptr;  // nine-patch source
    int mTranslateX = 1;               // offset of the pressed look
    int mTranslateY = 1;
    int mTextOffsetX = 0;
    int mTextOffsetY = 0;

    DialogButton(int id, ButtonListener* listener);

    void Draw(Graphics* g) override;
};

} // namespace Vell
