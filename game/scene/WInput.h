#pragma once
// The scene's text-entry box: an edit field the script shows, places and styles, and whose every key and accepted
// character it hears as a name in the scene's message set. The box itself draws nothing.
#include "engine/widgets/EditListener.h"
#include "engine/widgets/Widget.h"
#include <string>

namespace Vell {

class EditWidget;
class Quest;

class WInput : public Widget, public EditListener {
public:
    explicit WInput(Quest* scene);
    ~WInput() override;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    // Places the edit field at the stored rectangle; the arguments are not used.
    void Resize(int x, int y, int width, int height) override;

    bool AllowEditKey(int id, int key) override;
    bool AllowEditChar(int id, char c) override;

    void Show();
    void Hide();
    void SetMaxLength(int length);
    // An index outside the application's font table keeps the current font.
    void SetFont(int index);
    void SetTextColor(int red, int green, int blue);
    // The edit field's colour slots: background, outline, text, highlight, highlighted text.
    static constexpr int kColorSlots = 5;
    using Widget::SetColor;
    void SetColor(int index, int red, int green, int blue);
    std::string GetText() const;
    void SetText(const std::string& text);

    Quest* mScene;
    EditWidget* mEdit = nullptr;  // owned; made by Edit()
    int mBoxX = 0;
    int mBoxY = 0;
    int mBoxWidth = 100;
    int mBoxHeight = 25;
    std::string mForbidden;

private:
    // The edit field, made on first use.
    EditWidget& Edit();
};

} // namespace Vell
