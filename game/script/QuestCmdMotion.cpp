#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddMotionCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
