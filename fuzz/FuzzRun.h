#pragma once
// What every reader fuzzer shares: a fresh, quiet engine run per input on the fuzz data folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Registration.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"

struct FuzzRun {
  Engine engine;
  FuzzRun() {
    RegisterAllComponents();
    Log::SetEcho(false, false);
    AssetStore::SetDataRoot(FUZZ_DATA_ROOT);
  }
};

inline std::string FuzzText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}
