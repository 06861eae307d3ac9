// The names a group object posts to describe its members: any or all of them visible, any or all ready.
#include "game/script/Quest.h"
#include <algorithm>

namespace Vell {

void Quest::PostGroupStates(int group) {
    if (group < 0 || group >= mObjectCount) return;
    const QuestObject& owner = mObjects[static_cast<size_t>(group)];
    const int count = std::min(owner.mMemberCount, QuestObject::kMaxMembers);
    if (count <= 0) return;
    int visible = 0, ready = 0;
    for (int k = 0; k < count; ++k) {
        const QuestObject* member = owner.mMembers[k];
        if (!member) continue;
        if (member->mVisible) ++visible;
        if (member->IsReady()) ++ready;
    }
    if (visible > 0) Post(owner.mName + "_is_visible_any");
    if (visible == count) Post(owner.mName + "_is_visible_all");
    if (ready > 0) Post(owner.mName + "_is_ready_any");
    if (ready == count) Post(owner.mName + "_is_ready_all");
}

} // namespace Vell
