/*
 * Wraps a single-line-style edit field for the scene and turns typing into script messages. The
 * field is created lazily through Edit(), joins and leaves the widget manager together with the
 * box, and takes its rectangle from the stored mBox values. Keystrokes come back through the
 * listener calls, which post to the scene and decide whether the field accepts them.
 */
#include "game/scene/WInput.h"

#include "engine/foundation/Common.h"
#include "engine/graphics/Font.h"
#include "engine/platform/TextEncoding.h"
#include "engine/widgets/EditWidget.h"
#include "engine/widgets/WidgetManager.h"
#include "game/scene/GameConfig.h"
#include "game/script/Quest.h"

#include <cctype>

namespace Vell {

WInput::WInput(Quest* scene) : mScene(scene) { mVisible = false; }

WInput::~WInput() {
    // The manager must drop its pointer before the field is deleted.
    if (mEdit && mEdit->mWidgetManager)
        mEdit->mWidgetManager->RemoveWidget(mEdit);
    delete mEdit;
}

EditWidget& WInput::Edit() {
    // Made with the box, not with its place in a widget tree: a scene run without one (the scene tools) keeps the
    // field's text as the game does.
    if (!mEdit) {
        mEdit = new EditWidget(1, this);
        if (Font* font = mScene->mHost->GetFont(0))
            mEdit->SetFont(font);
        mEdit->mMaxChars = mScene->Config().mLongestName;
        mEdit->SetColor(EditWidget::COLOR_BKG, Color(0, 0, 0, 0));
        mEdit->SetColor(EditWidget::COLOR_OUTLINE, Color(0, 0, 0, 0));
        mEdit->SetColor(EditWidget::COLOR_TEXT, Color(0, 0, 0, 255));
        mEdit->mVisible = false;
    }
    return *mEdit;
}

void WInput::AddedToManager(WidgetManager* manager) {
    Widget::AddedToManager(manager);
    manager->AddWidget(&Edit());
}

void WInput::RemovedFromManager(WidgetManager* manager) {
    Widget::RemovedFromManager(manager);
    if (mEdit && mEdit->mWidgetManager)
        manager->RemoveWidget(mEdit);
}

void WInput::Resize(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {
    // Goes by mEdit, so a layout pass never creates the field.
    if (mEdit)
        mEdit->Resize(mBoxX, mBoxY, mBoxWidth, mBoxHeight);
}

bool WInput::AllowEditKey(int /*id*/, int key) {
    mScene->Post(StrFormat("w_input_#%d_key_down", key));
    return true;
}

bool WInput::AllowEditChar(int /*id*/, char c) {
    if (mForbidden.find(c) != std::string::npos)
        return false;
    // An accepted 'a' posts both "w_input_A_pressed" and "w_input_#97_pressed"; a forbidden
    // character posts neither.
    mScene->Post(StrFormat("w_input_%c_pressed", UpperCase1252(c)));
    // The code is signed: byte 0xE9 is posted as #-23.
    mScene->Post(StrFormat("w_input_#%d_pressed", static_cast<int>(static_cast<signed char>(c))));
    return true;
}

void WInput::Show() {
    SetVisible(true);
    // Edit() guarantees the field exists for the direct mEdit uses below.
    Edit().SetVisible(true);
    mEdit->SetDisabled(false);
    if (mEdit->mWidgetManager)
        mEdit->mWidgetManager->SetFocus(mEdit);
    // Changes to the mBox values reach the field only here or in Resize.
    mEdit->Resize(mBoxX, mBoxY, mBoxWidth, mBoxHeight);
}

void WInput::Hide() {
    SetVisible(false);
    Edit().SetVisible(false);
    mEdit->SetDisabled(true);
}

void WInput::SetMaxLength(int length) { Edit().mMaxChars = length; }

void WInput::SetFont(int index) {
    if (Font* font = mScene->mHost->GetFont(index))
        Edit().SetFont(font);
}

void WInput::SetTextColor(int red, int green, int blue) { SetColor(EditWidget::COLOR_TEXT, red, green, blue); }

void WInput::SetColor(int index, int red, int green, int blue) {
    // Other indexes are ignored; alpha is fixed at 255, so colouring the background ends its
    // initial transparency.
    if (index >= 0 && index < kColorSlots)
        Edit().SetColor(index, Color(red, green, blue, 255));
}

std::string WInput::GetText() const { return mEdit ? mEdit->mString : std::string(); }

void WInput::SetText(const std::string& text) { Edit().SetText(text); }

} // namespace Vell
