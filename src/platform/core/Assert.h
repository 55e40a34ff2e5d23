#pragma once
// Invariants of the engine and the game. A broken one ends the run at once with the file, the
// line and what was expected, instead of showing up later as a wrong result. On in the builds
// that run the tests (Debug, RelWithDebInfo, the sanitizer and fuzz builds), off in Release,
// where the condition is not evaluated at all.

#if GAME_ASSERTS
#define GAME_ASSERT(cond, why)                                                   \
  do {                                                                           \
    if (!(cond)) [[unlikely]]                                                    \
      ::GameAssertFailed(__FILE__, __LINE__, #cond, why);                        \
  } while (0)
#else
#define GAME_ASSERT(cond, why) \
  do {                         \
    (void)sizeof(!(cond));     \
  } while (0)
#endif

[[noreturn]] void GameAssertFailed(const char* file, int line, const char* cond, const char* why);
