#pragma once
// The system's DejaVu Sans as the renderer takes it, checked the way the game checks fonts.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/FileRead.h"
#include "platform/ui/Font.h"

// Fails the calling test (ASSERT) when the font cannot be read or baked.
inline void LoadTestFont(std::vector<uint8_t>& ttf) {
  std::string bytes, why;
  ASSERT_EQ(ReadRegularFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", Font::kMaxFileBytes, bytes, why),
            FileReadResult::Ok)
      << why;
  ttf.assign(bytes.begin(), bytes.end());
  ASSERT_TRUE(Font::CheckBakeable(ttf.data(), ttf.size(), why)) << why;
}
