#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddFadeCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
