#pragma once
namespace Vell {

class ScrollListener {
public:
    virtual ~ScrollListener() = default;
    virtual void OnScroll(int /*id*/, double /*value*/) {}
};

} // namespace Vell
