#pragma once
// Temporary paths unique to this test process: test processes run side by side (ctest -j,
// several checkouts on one machine) and must not share files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path TestTempPath(const std::string& name) {
  return std::filesystem::path(::testing::TempDir()) / ("beamgame-" + std::to_string(getpid()) + "-" + name);
}
