#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddSceneCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
