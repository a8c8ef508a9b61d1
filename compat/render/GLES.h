#pragma once

// The GLES 3 API for .cpp files of the render code (never include it from a
// header under src/). Extension tokens come from gl2ext.h.
#include <GLES3/gl3.h>
// The extension header needs the core declarations above.
#include <GLES2/gl2ext.h>
