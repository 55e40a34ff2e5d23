// Animation clip files.
#include "FuzzRun.h"
#include "platform/animation/AnimationClip.h"

// Parses each input as clip JSON while a fresh engine lives, ignoring the outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRun run;
  std::string error;
  AnimationClip::FromJsonText(FuzzText(data, size), "fuzz.clip.json", error);
  return 0;
}
