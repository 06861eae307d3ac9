#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddDrawingCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
