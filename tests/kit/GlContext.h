#pragma once
// Window tests on a machine without GL skip; on one where ./test found that a context of
// their kind can be made offscreen (tools/glprobe, handed over as GAME_GL_EXPECTED="core es"),
// not getting one is a fault of the game and fails the test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

// kind: "core" (OpenGL 3.3 core) or "es" (OpenGL ES 3.0).
inline bool GlContextExpected(const std::string& kind) {
  const char* expected = std::getenv("GAME_GL_EXPECTED");
  std::istringstream words(expected ? expected : "");
  for (std::string w; words >> w;)
    if (w == kind) return true;
  return false;
}

// Ends the test: a failure where the context was expected, else a skip. Stream the reason:
//   if (!window.Open(..., why)) GL_CONTEXT_MISSING("core") << why;
#define GL_CONTEXT_MISSING(kind)                                                                                    \
  return GTEST_MESSAGE_AT_(                                                                                         \
             __FILE__, __LINE__,                                                                                    \
             GlContextExpected(kind) ? "no " kind " GL context, though ./test made one offscreen here"              \
                                     : "no display or offscreen context",                                           \
             GlContextExpected(kind) ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip) \
         << ": "
