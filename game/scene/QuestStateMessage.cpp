// The message that reports an object's property to the script ("check").
#include "engine/foundation/Common.h"
#include "game/script/Quest.h"

namespace Vell {

void Quest::PostStateMessage(const std::string& objectName, const std::string& property, double value,
                             bool hasReference, double reference) {
    if (hasReference) {
        const char relation = value > reference ? '>' : (value < reference ? '<' : '=');
        Post(StrFormat("%s_%s%c%.2f", objectName.c_str(), property.c_str(), relation, reference));
    } else {
        Post(StrFormat("%s_%s=%.f", objectName.c_str(), property.c_str(), value));
    }
}

} // namespace Vell
