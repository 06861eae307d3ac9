#pragma once
// Results of starting the display, shared by the display and the application that starts it.
namespace Vell {

enum DisplayResult : int {
  RESULT_OK = 0,
  RESULT_FAIL = 1,
  RESULT_DD_CREATE_FAIL = 2,
  RESULT_SURFACE_FAIL = 3,
  RESULT_EXCLUSIVE_FAIL = 4,
  RESULT_DISPCHANGE_FAIL = 5,
  RESULT_INVALID_COLORDEPTH = 6,
  RESULT_3D_FAIL = 7,
};

}  // namespace Vell
