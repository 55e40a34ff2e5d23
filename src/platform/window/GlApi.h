#pragma once
// Private to the window module: the GL entry points, the desktop's OpenGL 3.3 core through
// epoxy or the browser's WebGL 2 (OpenGL ES 3.0). Shaders pick their first lines by context.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
