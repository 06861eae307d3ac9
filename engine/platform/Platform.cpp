#include "engine/platform/Platform.h"
