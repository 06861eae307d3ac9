#pragma once
// The platform layer: one small interface per operating-system service, with sdl/, posix/ and null/ back ends.
// Nothing outside engine/platform includes SDL or operating-system headers.
