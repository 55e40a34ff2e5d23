// Feeds arbitrary bytes to the scene-file loader, in the checker's mode (prototypes only, no
// game code runs), against a small data folder with a few templates and a mesh.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Registration.h"
#include "platform/core/Assets.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/data/LevelData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterAllComponents();
  // A fresh run per input, so prototypes and caches do not pile up between inputs.
  Engine engine;
  Log::SetEcho(false, false);
  AssetStore::SetDataRoot(FUZZ_DATA_ROOT);
  LevelData::CheckSession session;
  LevelData::CheckSceneText("fuzz.json", std::string(reinterpret_cast<const char*>(data), size), session);
  return 0;
}
