// The browser's sound output: each frame's mix is queued on a Web Audio context as a short
// buffer, scheduled right after the one before. Browsers keep a new context suspended until
// the page is touched, so the page resumes it on the first touch, click or key; until then
// the device reports itself full and the mixer holds the sounds back instead of losing them.
#include <emscripten.h>

#include "platform/audio/AudioOutput.h"

namespace {
// clang-format off
EM_JS(int, web_audio_open, (int rate), {
  var Ctx = window.AudioContext || window.webkitAudioContext;
  if (!Ctx) return 0;
  var ctx;
  try { ctx = new Ctx({sampleRate: rate}); } catch (e) { ctx = new Ctx(); }
  Module.webAudio = {ctx: ctx, next: 0, paused: false};
  var resume = function() {
    if (ctx.state !== 'running' && !Module.webAudio.paused) ctx.resume();
  };
  ['pointerdown', 'touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function(type) {
    window.addEventListener(type, resume, {capture: true, passive: true});
  });
  return 1;
});

// The game's pause holds the sound where it is; its end lets it go on.
EM_JS(void, web_audio_pause, (int paused), {
  var a = Module.webAudio;
  if (!a) return;
  a.paused = !!paused;
  if (paused) a.ctx.suspend();
  else a.ctx.resume();
});

EM_JS(double, web_audio_buffered, (int rate), {
  var a = Module.webAudio;
  if (!a || a.ctx.state !== 'running') return -1;
  return Math.max(0, a.next - a.ctx.currentTime) * rate;
});

EM_JS(void, web_audio_push, (const float* frames, int count, int channels, int rate), {
  var a = Module.webAudio;
  if (!a || a.ctx.state !== 'running' || count <= 0) return;
  var ctx = a.ctx;
  var buffer = ctx.createBuffer(channels, count, rate);
  var base = frames >> 2;
  for (var c = 0; c < channels; ++c) {
    var out = buffer.getChannelData(c);
    for (var i = 0; i < count; ++i) out[i] = HEAPF32[base + i * channels + c];
  }
  var node = ctx.createBufferSource();
  node.buffer = buffer;
  node.connect(ctx.destination);
  // A gap (a slow frame, a hidden tab) starts the queue afresh a little ahead of now.
  var start = Math.max(a.next, ctx.currentTime + 0.02);
  node.start(start);
  a.next = start + count / rate;
});
// clang-format on

class WebAudioDevice : public AudioDevice {
 public:
  WebAudioDevice(int rate, int channels) : _rate(rate), _channels(channels) {}

  long long Buffered() const override {
    double b = web_audio_buffered(_rate);
    // Not started yet: full, so nothing is mixed into a queue nobody hears.
    if (b < 0) return kNotStarted;
    return static_cast<long long>(b);
  }

  void Push(const float* frames, int count) override { web_audio_push(frames, count, _channels, _rate); }
  void SetPaused(bool paused) override { web_audio_pause(paused ? 1 : 0); }

 private:
  static constexpr long long kNotStarted = 1 << 20;
  int _rate;
  int _channels;
};
}  // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice(int rate, int channels, std::string& error) {
  if (!web_audio_open(rate)) {
    error = "this browser has no Web Audio";
    return nullptr;
  }
  return std::make_unique<WebAudioDevice>(rate, channels);
}
