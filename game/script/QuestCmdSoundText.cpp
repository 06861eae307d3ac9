#include "game/script/Quest.h"
#include "game/script/QuestCommands.h"

namespace Vell {

void AddSoundTextCommands(QuestCommandTable& /*table*/) {}

} // namespace Vell
