#pragma once
// Private to the window module: the GL entry points and the shader language header, the
// desktop's OpenGL 3.3 core through epoxy or the browser's WebGL 2 (OpenGL ES 3.0).
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
inline constexpr const char* kGlslHeader = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
#include <epoxy/gl.h>
inline constexpr const char* kGlslHeader = "#version 330 core\n";
#endif
