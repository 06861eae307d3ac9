// Copying a whole object record (names, vectors and values), as the flight table moves its records down.
#include "game/scene/QuestObject.h"

namespace Vell {

void QuestObject::Assign(const QuestObject& other) {
    if (this != &other) *this = other;
}

} // namespace Vell
