// The names a scene posts to describe an object's state: a property against a reference, and a group's
// visibility and readiness.
#include "engine/foundation/Common.h"
#include "game/script/Quest.h"

namespace Vell {

// Turns object state into message names and hands them to Post. A single property is reported
// either by its relation to a reference or by its value rounded to a whole number. For a group,
// visible and ready members are tallied in one pass, and the tallies decide which names go out.
void Quest::PostStateMessage(const std::string& objectName, const std::string& property, double value,
                             bool hasReference, double reference) {
    if (hasReference) {
        const char relation = value > reference ? '>' : (value < reference ? '<' : '=');
        // The name carries the reference, not the value: 7 against 5 ends in >5.00.
        Post(StrFormat("%s_%s%c%.2f", objectName.c_str(), property.c_str(), relation, reference));
    } else {
        Post(StrFormat("%s_%s=%.f", objectName.c_str(), property.c_str(), value));
    }
}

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
    // With three members, two visible post only the any name, three post both, and none posts
    // neither.
    if (visible > 0) Post(owner.mName + "_is_visible_any");
    if (visible == count) Post(owner.mName + "_is_visible_all");
    if (ready > 0) Post(owner.mName + "_is_ready_any");
    if (ready == count) Post(owner.mName + "_is_ready_all");
}

} // namespace Vell
