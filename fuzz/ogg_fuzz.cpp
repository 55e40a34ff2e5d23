// Ogg Vorbis sounds, read as the game reads them: loaded by their first bytes, then played
// through a playhead from the start, after a seek back and to the end, and converted whole.
#include <algorithm>

#include "FuzzRun.h"
#include "platform/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto clip = AudioClip::Decode(data, size, "fuzz.ogg", error);
  if (!clip) return 0;
  // Enough of a long stream to pass several pages and a streamed clip's seeks, not minutes.
  const long long total = std::min<long long>(clip->Samples(), 8 * AudioClip::kSampleRate);
  AudioClip::Playhead playhead;
  long long sum = 0;
  for (long long at : {0LL, total / 2, total / 3, total - 1}) {
    for (long long pos = at; pos >= 0 && pos < total && pos < at + 3 * 4096;) {
      long long count = 4096;
      const float* frames = clip->Frames(playhead, pos, count);
      if (count <= 0) break;
      sum += frames[0] != 0;
      pos += count;
    }
  }
  if (!clip->Streamed()) clip->DataUpTo(total);
  return sum < 0;
}
