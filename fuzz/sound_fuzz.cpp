// Sound files.
#include "FuzzRun.h"
#include "platform/audio/AudioClip.h"

// Hands the fuzzer's own buffer to the WAV decoder, without an engine.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  AudioClip::DecodeWav(data, size, "fuzz.wav", error);
  return 0;
}
