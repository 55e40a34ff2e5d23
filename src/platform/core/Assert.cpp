/*
 * Turns a failed GAME_ASSERT into a fatal log line with place, condition and reason.
 */
#include "platform/core/Assert.h"

#include <string>

#include "platform/core/Log.h"

void GameAssertFailed(const char* file, int line, const char* cond, const char* why) {
  Log::Fatal(std::string(file) + ":" + std::to_string(line) + ": broken invariant (" + cond + "): " + why);
}
