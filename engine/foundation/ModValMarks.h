#pragma once
// The short marks of tweakable constants, the names the re-reader looks for in the source: include this only in
// files that use them, after every other header (the names are short enough to collide).
#include "engine/foundation/ModVal.h"

#ifndef M
#define M(value) VELL_MODVAL(value)
#define M1(value) VELL_MODVAL(value)
#define M2(value) VELL_MODVAL(value)
#define M3(value) VELL_MODVAL(value)
#define M4(value) VELL_MODVAL(value)
#define M5(value) VELL_MODVAL(value)
#define M6(value) VELL_MODVAL(value)
#define M7(value) VELL_MODVAL(value)
#define M8(value) VELL_MODVAL(value)
#define M9(value) VELL_MODVAL(value)
#endif
