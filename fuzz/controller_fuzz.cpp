// Animator controller files; their states name clips in the fuzz data folder.
#include "FuzzRun.h"
#include "platform/animation/Animator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRun run;
  std::string error;
  AnimatorController::FromJsonText(FuzzText(data, size), "fuzz.controller.json", error);
  return 0;
}
