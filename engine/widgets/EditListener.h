#pragma once
#include <string>

namespace Vell {

class EditListener {
public:
    virtual ~EditListener() = default;
    // Enter was pressed.
    virtual void OnEditEnter(int /*id*/, const std::string& /*text*/) {}
    // False drops the key or character.
    virtual bool AllowEditKey(int /*id*/, int /*key*/) { return true; }
    virtual bool AllowEditChar(int /*id*/, char /*c*/) { return true; }
    // False undoes the change at once.
    virtual bool AllowEditText(int /*id*/, const std::string& /*text*/) { return true; }
};

} // namespace Vell
