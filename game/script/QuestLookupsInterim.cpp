// Interim quiet lookups so that the expression evaluator links before the argument code lands; removed then.
#include "game/script/Quest.h"

namespace Vell {

namespace {
// A stored 0 counts as absent, so a name mapped to 0 gives -1 just as an unknown one does, while 3
// gives 3; find adds no entry on a miss.
int Lookup(const std::map<std::string, int>& map, const std::string& name) {
    const auto found = map.find(name);
    return found == map.end() || found->second == 0 ? -1 : found->second;
}
} // namespace

int Quest::FindObjectQuiet(const std::string& name) {
    if (name == "it") {
        // An unset "it" returns before mItUsed is raised, so only a successful lookup marks it.
        if (mItObject == -1) return -1;
        mItUsed = true;
        return mItObject;
    }
    // Underscore names resolve by the first matching reference and never fall back to mObjectMap.
    if (!name.empty() && name[0] == '_') {
        for (int i = 0; i < mReferenceCount; ++i)
            if (mReferences[static_cast<size_t>(i)].mName == name) return mReferences[static_cast<size_t>(i)].mObject;
        return -1;
    }
    return Lookup(mObjectMap, name);
}
int Quest::FindTimerQuiet(const std::string& name) { return Lookup(mTimerMap, name); }
int Quest::FindCounterQuiet(const std::string& name) { return Lookup(mCounterMap, name); }
int Quest::FindListQuiet(const std::string& name) { return Lookup(mListMap, name); }
int Quest::FindStringQuiet(const std::string& name) {
    // Returned as it stands, without Lookup's turning of 0 into -1.
    if (name == "$it") return mItString;
    return Lookup(mStringMap, name);
}

} // namespace Vell
