#include "engine/app/AppDisplay.h"

namespace Vell {

std::string AppDisplay::ResultToString(int result) {
    static const char* const kNames[] = {"RESULT_OK",           "RESULT_FAIL",           "RESULT_DD_CREATE_FAIL",
                                         "RESULT_SURFACE_FAIL", "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL",
                                         "RESULT_INVALID_COLORDEPTH"};
    return result >= 0 && result <= RESULT_INVALID_COLORDEPTH ? kNames[result] : "RESULT_UNKNOWN";
}

} // namespace Vell
