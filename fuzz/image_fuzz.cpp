// Image files, as the sprite and texture loaders decode them.
#include "FuzzRun.h"
#include "platform/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  Texture2D::DecodePng(FuzzText(data, size), "fuzz.png", error);
  return 0;
}
