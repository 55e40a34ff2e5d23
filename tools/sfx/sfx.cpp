// The game's sound synthesiser. Every music track and effect the game plays is made here
// from oscillators, noise and filters, and written as a 22050 Hz mono 16-bit WAV file.
// The output is deterministic (a fixed-seed generator), so regenerating changes nothing
// unless this file does.
//
//   sfx OUTPUT_DIR

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// Samples a second. Buffer lengths, oscillator steps, filter coefficients and the WAV header all
// derive from it.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

// Rounds to the nearest sample: 0.3 s is 6615 frames.
size_t Frames(double seconds) { return static_cast<size_t>(std::lround(seconds * kRate)); }

// A xorshift generator with a multiplied output. The same seed and the same order of calls give
// the same sequence, which the repeatable output rests on.
class Rng {
 public:
  // The shifts can never leave a state of zero; the added 1 makes seed 0 start from 1 instead.
  explicit Rng(uint64_t seed) : _s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  double Next() {  // [0, 1)
    _s ^= _s >> 12;
    _s ^= _s << 25;
    _s ^= _s >> 27;
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, so the result
    // stays below 1.
    return static_cast<double>((_s * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;
  }
  double Range(double a, double b) { return a + (b - a) * Next(); }
  double Noise() { return Next() * 2.0 - 1.0; }

 private:
  uint64_t _s;
};

// Equal temperament around note 69 at 440 Hz: 12 notes double the frequency, so 57 gives 220 Hz.
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Band-limited step correction for the saw and pulse oscillators.
double PolyBlep(double t, double dt) {
  // Here t is the phase in [0, 1) and dt the phase step of one sample. Only the samples within one
  // step of the wrap are corrected. At t = 0 the result is -1, which lifts the saw from -1 to 0,
  // the middle of its jump.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Holds the phase of one voice between samples. Call it once a sample and give each voice its own:
// a second call would advance the phase twice. Since the phase accumulates, the frequency may
// change at any sample without a jump in the wave.
class Osc {
 public:
  double Sine(double f) { return std::sin(2.0 * kPi * Advance(f)); }
  double Saw(double f) {
    double dt = f / kRate, t = Advance(f);
    return 2.0 * t - 1.0 - PolyBlep(t, dt);
  }
  double Pulse(double f, double width) {
    double dt = f / kRate, t = Advance(f);
    double v = t < width ? 1.0 : -1.0;
    // The pulse has two jumps: up at phase 0 and down at `width`. The second term shifts the phase
    // so that the fall lies at 0: with width 0.3, t = 0.3 becomes 0. Adding 1 first keeps the
    // argument of fmod positive.
    return v + PolyBlep(t, dt) - PolyBlep(std::fmod(t + 1.0 - width, 1.0), dt);
  }

 private:
  // Returns the phase before this sample's step, in [0, 1).
  double Advance(double f) {
    double t = _phase;
    _phase += f / kRate;
    _phase -= std::floor(_phase);
    return t;
  }
  double _phase = 0.0;
};

// Trapezoidal state-variable filter: stable for any cutoff below Nyquist.
class Svf {
 public:
  struct Out {
    double low, band, high;
  };
  // One step for one sample, giving the low, band and high outputs together. The state carries
  // over, so each signal needs its own filter and its samples in order. A higher q rings more; it
  // must not be zero.
  Out Process(double x, double cutoff, double q) {
    // The tangent below grows without bound towards half the sample rate, so the cutoff stops at
    // 9922.5 Hz.
    cutoff = std::clamp(cutoff, 20.0, kRate * 0.45);
    double g = std::tan(kPi * cutoff / kRate), k = 1.0 / q;
    double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    double v3 = x - _ic2;
    double v1 = a1 * _ic1 + a2 * v3;
    double v2 = _ic2 + a2 * _ic1 + a3 * v3;
    // The state moves on only after both outputs are computed from the old values.
    _ic1 = 2.0 * v1 - _ic1;
    _ic2 = 2.0 * v2 - _ic2;
    // The high output is what remains of the input once the low and the damped band parts are
    // taken away.
    return {v2, v1, x - k * v1 - v2};
  }

 private:
  double _ic1 = 0.0, _ic2 = 0.0;
};

// Attack, decay, sustain while the gate is held for `gate` seconds, then release.
double Adsr(double t, double gate, double a, double d, double s, double r) {
  // The level at time u as if the gate never closed: up to 1 over `a`, down to `s` over `d`, then
  // steady.
  auto held = [&](double u) {
    if (u < a) return u / a;
    if (u < a + d) return 1.0 - (1.0 - s) * (u - a) / d;
    return s;
  };
  if (t < gate) return held(t);
  // The release falls in a straight line from the level reached when the gate closed, so a short
  // note does not jump. With a 0.012 s attack and a 0.006 s gate it starts at 0.5.
  double rel = 1.0 - (t - gate) / r;
  return rel > 0.0 ? held(gate) * rel : 0.0;
}

// Adds to what is there and lengthens the destination as needed, so sounds may overlap and come in
// any order. Tails may run past the intended end; callers fold or cut them.
void MixAt(Buffer& dst, const Buffer& src, double at, double gain) {
  size_t start = Frames(at);
  if (dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0f);
  for (size_t i = 0; i < src.size(); ++i) dst[start + i] += static_cast<float>(src[i] * gain);
}

// Takes out any offset, also one that drifts between sections (a voice whose waveform sits
// off centre adds its own offset only while it plays): a one-pole high-pass at 5 Hz, then
// the mean. The filter runs over the sound twice and keeps the second pass, so it starts
// from the state it ends in and a loop stays seamless.
void RemoveDc(Buffer& b, bool loop) {
  if (b.empty()) return;
  const double r = 1.0 - 2.0 * kPi * 5.0 / kRate;
  double lastIn = loop ? b.back() : b.front(), lastOut = 0;
  Buffer out(b.size());
  for (int pass = loop ? 0 : 1; pass < 2; ++pass)
    for (size_t i = 0; i < b.size(); ++i) {
      lastOut = b[i] - lastIn + r * lastOut;
      lastIn = b[i];
      out[i] = static_cast<float>(lastOut);
    }
  b.swap(out);
  double sum = 0;
  for (float v : b) sum += v;
  const float mean = static_cast<float>(sum / static_cast<double>(b.size()));
  for (float& v : b) v -= mean;
}

void Normalize(Buffer& b, double peak) {
  float m = 0.0f;
  for (float v : b) m = std::max(m, std::fabs(v));
  // Silence has no peak to scale and would divide by zero.
  if (m <= 0.0f) return;
  for (float& v : b) v = static_cast<float>(v * peak / m);
}

// Short fades at both ends so no file starts or stops with a click.
void Edges(Buffer& b, double seconds) {
  // At most half the buffer, so the two fades never overlap. The outermost sample at each end
  // becomes exactly zero.
  size_t n = std::min(b.size() / 2, Frames(seconds));
  for (size_t i = 0; i < n; ++i) {
    float g = static_cast<float>(i) / static_cast<float>(n);
    b[i] *= g;
    b[b.size() - 1 - i] *= g;
  }
}

bool WriteWav(const std::string& path, const Buffer& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "sfx: %s: cannot be written\n", path.c_str());
    return false;
  }
  // Bytes go out one by one, lowest first, as WAV requires, whatever the byte order of the
  // machine.
  auto u32 = [&](uint32_t v) {
    unsigned char c[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(c, 1, 4, f);
  };
  auto u16 = [&](uint16_t v) {
    unsigned char c[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(c, 1, 2, f);
  };
  const uint32_t dataBytes = static_cast<uint32_t>(b.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8, plus the samples.
  u32(36 + dataBytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  // The format block: 16 bytes long, PCM, one channel, the rate, bytes a second, bytes a frame,
  // bits a sample.
  u32(16);
  u16(1);
  u16(1);
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(dataBytes);
  for (float v : b) {
    // Clamped before scaling, since a value beyond 1 would wrap round to the opposite sign as a
    // 16-bit number.
    double c = std::clamp(static_cast<double>(v), -1.0, 1.0);
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(c * 32767.0))));
  }
  // Closing flushes what is still buffered, so its failure counts as a failed write.
  bool ok = std::fclose(f) == 0;
  std::printf("%-28s %6.2f s\n", path.c_str(), static_cast<double>(b.size()) / kRate);
  return ok;
}

// ---------------------------------------------------------------------------------------
// Instruments. Each renders one note, release included.

Buffer Lead(double f, double dur, double bright) {
  // The buffer outlasts the 0.16 s release, so the note reaches silence before it ends.
  Buffer out(Frames(dur + 0.18));
  Osc a, b, vib;
  Svf lp;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Vibrato sets in after 0.18 s and grows to 0.4 percent over the next 0.2 s, so short notes
    // stay steady.
    double depth = 0.004 * std::min(1.0, std::max(0.0, (t - 0.18) / 0.2));
    double fv = f * (1.0 + depth * vib.Sine(5.5));
    // The saw runs 0.3 percent sharp of the pulse, and the slow beating between them thickens the
    // tone.
    double x = 0.6 * a.Pulse(fv, 0.3) + 0.4 * b.Saw(fv * 1.003);
    double env = Adsr(t, dur, 0.012, 0.12, 0.7, 0.16);
    // The envelope opens the filter as well as the volume: at `bright` 1 the cutoff moves between
    // 900 and 3500 Hz.
    double y = lp.Process(x, bright * (900.0 + 2600.0 * env), 0.9).low;
    out[i] = static_cast<float>(y * env);
  }
  return out;
}

Buffer Bass(double f, double dur) {
  Buffer out(Frames(dur + 0.08));
  Osc a, sub;
  Svf lp;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double x = 0.7 * a.Saw(f) + 0.6 * sub.Sine(f);
    // The cutoff starts at 1720 Hz and drops quickly towards 220, which gives each note a plucked
    // front and a dull body.
    double y = lp.Process(x, 220.0 + 1500.0 * std::exp(-t / 0.07), 1.3).low;
    out[i] = static_cast<float>(y * Adsr(t, dur, 0.004, 0.15, 0.65, 0.07));
  }
  return out;
}

Buffer Pad(const std::vector<int>& notes, double dur) {
  Buffer out(Frames(dur + 0.7));
  // Two oscillators a note, at 2n and 2n + 1, kept outside the sample loop so that their phases
  // carry on.
  std::vector<Osc> oscs(notes.size() * 2);
  Svf lp;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double x = 0.0;
    for (size_t n = 0; n < notes.size(); ++n) {
      double f = Midi(notes[n]);
      x += oscs[2 * n].Saw(f * 0.997) + oscs[2 * n + 1].Saw(f * 1.003);
    }
    // Dividing by the number of voices keeps the level alike for chords of any size. The chord
    // must not be empty.
    x /= static_cast<double>(notes.size() * 2);
    double y = lp.Process(x, 1100.0, 0.7).low;
    out[i] = static_cast<float>(y * Adsr(t, dur, 0.35, 0.4, 0.8, 0.6));
  }
  return out;
}

Buffer Pluck(double f, double dur) {
  Buffer out(Frames(dur + 0.12));
  Osc a;
  Svf lp;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double y = lp.Process(a.Pulse(f, 0.5), 600.0 + 3500.0 * std::exp(-t / 0.05), 1.0).low;
    // There is no gate here: the note decays by itself and `dur` only sets the buffer's length.
    // The 2 ms ramp softens the start.
    out[i] = static_cast<float>(y * std::exp(-t / 0.14) * std::min(1.0, t / 0.002));
  }
  return out;
}

Buffer Kick() {
  Buffer out(Frames(0.4));
  double phase = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // The pitch falls from 155 Hz towards 45. Summing the steps keeps the sine continuous;
    // multiplying the time by a changing frequency would distort the sweep.
    phase += (45.0 + 110.0 * std::exp(-t / 0.035)) / kRate;
    out[i] = static_cast<float>(std::sin(2.0 * kPi * phase) * std::exp(-t / 0.16));
  }
  return out;
}

// Draws on the caller's generator, so each hit differs a little. Adding or moving a hit changes
// the noise of those made after it.
Buffer Snare(Rng& rng) {
  Buffer out(Frames(0.25));
  Svf bp;
  Osc body;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double n = bp.Process(rng.Noise(), 1900.0, 0.7).band * std::exp(-t / 0.07);
    double b = body.Sine(185.0) * std::exp(-t / 0.045) * 0.5;
    out[i] = static_cast<float>(n * 1.6 + b);
  }
  return out;
}

Buffer Hat(Rng& rng, double decay) {
  // Five decay times, after which less than 1 percent of the level is left: a decay of 0.02 gives
  // 0.1 s.
  Buffer out(Frames(decay * 5.0));
  Svf hp;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    out[i] = static_cast<float>(hp.Process(rng.Noise(), 7000.0, 0.8).high * std::exp(-t / decay));
  }
  return out;
}

// Feedback echo, for the lead.
void Echo(Buffer& b, double delay, double feedback) {
  size_t d = Frames(delay);
  // Room for four more repeats after the last note; at a feedback of 0.28 the fourth is below 1
  // percent.
  b.resize(b.size() + d * 4, 0.0f);
  // Runs forward in place, so it reads samples that already hold echoes; that is what makes each
  // repeat return again, weaker.
  for (size_t i = d; i < b.size(); ++i) b[i] += static_cast<float>(b[i - d] * feedback);
}

// A looping track: whatever rings on past the end is folded onto the start, so the end
// runs seamlessly into the beginning when the music source loops.
Buffer FoldLoop(Buffer b, double length) {
  size_t n = Frames(length);
  b.resize(std::max(b.size(), n), 0.0f);
  // The remainder wraps a tail longer than the whole loop as often as needed. The length must be
  // above zero.
  for (size_t i = n; i < b.size(); ++i) b[i % n] += b[i];
  b.resize(n);
  return b;
}

// The stems of a track mixed at their gains, folded into a seamless loop and normalised.
Buffer MasterLoop(const std::vector<const Buffer*>& stems, const std::vector<double>& gains, double length) {
  // Stems and gains pair up by position, so the two lists must keep the same order and length.
  Buffer mix;
  for (size_t i = 0; i < stems.size(); ++i) MixAt(mix, *stems[i], 0, gains[i]);
  // Folding comes before normalising, because the folded tail adds to the start and can raise the
  // peak.
  mix = FoldLoop(mix, length);
  Normalize(mix, 0.85);
  return mix;
}

// Notes written as "E5:1 A5:.5 -:1" (name with octave, or "-" for a rest, then beats).
struct Note {
  int midi;  // -1 for a rest
  double beats;
};
std::vector<Note> ParseNotes(const std::string& text) {
  std::vector<Note> out;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) break;
    size_t end = text.find(' ', pos);
    std::string tok = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end;
    size_t colon = tok.find(':');
    std::string name = tok.substr(0, colon);
    double beats = std::stod(tok.substr(colon + 1));
    int midi = -1;
    if (name != "-") {
      // Semitones above C, indexed by letter. Octaves begin at C, so A and B take the highest
      // values.
      static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
      int semis = base[name[0] - 'A'];
      size_t k = 1;
      if (name[k] == '#')
        semis++, k++;
      else if (name[k] == 'b')
        semis--, k++;
      // Note 60 is C4, hence the extra octave: A4 is 12 * 5 + 9 = 69 and G#5 is 12 * 6 + 8 = 80.
      midi = 12 * (std::stoi(name.substr(k)) + 1) + semis;
    }
    out.push_back({midi, beats});
  }
  return out;
}

// Arpeggio picks from the first three pad notes, so a chord needs at least three.
struct Chord {
  std::vector<int> pad;  // voicing around middle C
  int bass;              // root in the bass register
};

// Renders a melody (bars in order) on the lead starting at `start` seconds.
void PlayMelody(Buffer& bus, const std::vector<std::string>& bars, double start, double beat, int transpose,
                double bright) {
  double t = start;
  for (const std::string& bar : bars) {
    double beats = 0.0;
    for (const Note& n : ParseNotes(bar)) {
      // A note sounds for 92 percent of its length, which separates repeated notes. A rest renders
      // nothing but still moves the time on.
      if (n.midi >= 0) MixAt(bus, Lead(Midi(n.midi + transpose), n.beats * beat * 0.92, bright), t, 1.0);
      t += n.beats * beat;
      beats += n.beats;
    }
    // A bar of the wrong length would shift the tune against the chords from there on.
    if (std::fabs(beats - 4.0) > 1e-9) {
      std::fprintf(stderr, "sfx: the bar \"%s\" has %g beats, not 4\n", bar.c_str(), beats);
      std::exit(1);
    }
  }
}

void Arpeggio(Buffer& bus, const Chord& c, double start, double beat, const int* pattern, int steps) {
  for (int s = 0; s < 16; ++s) {
    int idx = pattern[s % steps];
    // Indexes past 2 climb into the next octave, and all of it lies an octave above the pad. With
    // the pad 57, 60, 64, index 0 gives 69 and index 3 gives 81.
    int note = c.pad[static_cast<size_t>(idx % 3)] + 12 * (1 + idx / 3);
    MixAt(bus, Pluck(Midi(note), beat * 0.2), start + s * beat / 4.0, 1.0);
  }
}

// ---------------------------------------------------------------------------------------
// Music

// A minor, 112 beats a minute, 32 bars: intro, theme, variation, theme with arpeggios.
Buffer MusicPursuit() {
  // A beat is 0.536 s and a bar 2.14 s, so the loop lasts about 68.6 s.
  const double bpm = 112.0, beat = 60.0 / bpm, bar = 4.0 * beat;
  const int bars = 32;
  const Chord Am{{57, 60, 64}, 45}, F{{53, 57, 60}, 41}, C{{55, 60, 64}, 48}, G{{55, 59, 62}, 43}, E{{56, 59, 64}, 40};
  const Chord prog[8] = {Am, F, C, G, Am, F, G, E};
  const std::vector<std::string> themeA = {
      "E5:1 A5:.5 G5:.5 E5:1 C5:1",        "F5:1.5 E5:.5 C5:1 A4:1", "G5:1 E5:.5 D5:.5 C5:1 E5:1", "D5:2 B4:1 G4:1",
      "E5:1 A5:.5 B5:.5 C6:1 B5:.5 A5:.5", "A5:1 F5:1 C5:1 F5:1",    "G5:1 D5:1 B4:.5 D5:.5 G5:1", "G#5:2 E5:1 B4:1"};
  const std::vector<std::string> themeB = {"A5:.5 A5:.5 -:.5 G5:.5 A5:1 C6:1",
                                           "C6:.5 A5:.5 F5:1 -:.5 F5:.5 A5:1",
                                           "G5:.5 G5:.5 -:.5 E5:.5 G5:1 C6:1",
                                           "B5:1.5 A5:.5 G5:1 D5:1",
                                           "E5:.5 A5:.5 C6:.5 A5:.5 E6:1 D6:.5 C6:.5",
                                           "A5:1.5 C6:.5 F5:2",
                                           "D6:1 B5:1 G5:1 B5:1",
                                           "G#5:1 B5:1 E6:2"};
  const int arp[8] = {0, 1, 2, 3, 2, 1, 0, 1};

  Rng rng(11);
  // Each stem has its own buffer, so that the echo touches only the lead and the gains are set at
  // the end.
  Buffer pads, bass, drums, lead, arps;
  const Buffer kick = Kick();
  for (int b = 0; b < bars; ++b) {
    const double t = b * bar;
    const Chord& c = prog[b % 8];
    const int section = b / 8;
    // The pad's release rings into the next bar, which smooths the chord changes.
    MixAt(pads, Pad(c.pad, bar * 0.98), t, 1.0);
    if (section == 0) {
      MixAt(bass, Bass(Midi(c.bass), beat * 1.9), t, 1.0);
      MixAt(bass, Bass(Midi(c.bass), beat * 1.9), t + 2 * beat, 1.0);
    } else {
      // Semitones above the root for the eight half-beats: 12 is the octave, 7 the fifth.
      static const int octave[8] = {0, 0, 12, 0, 0, 12, 0, 7};
      for (int e = 0; e < 8; ++e) MixAt(bass, Bass(Midi(c.bass + octave[e]), beat * 0.42), t + e * beat / 2, 1.0);
    }
    // The first four bars stop here with pads and bass; the other four of the intro add kick and
    // hats.
    if (section == 0 && b < 4) continue;
    MixAt(drums, kick, t, 1.0);
    MixAt(drums, kick, t + 2 * beat, 1.0);
    for (int e = 0; e < 8; ++e) MixAt(drums, Hat(rng, 0.02), t + e * beat / 2, e % 2 ? 0.25 : 0.4);
    if (section == 0) continue;
    if (b % 2) MixAt(drums, kick, t + 2.5 * beat, 0.8);
    MixAt(drums, Snare(rng), t + beat, 0.5);
    // The last bar of a section swaps its final snare for four quick ones, rising from 0.25 to
    // 0.49, to lead into the next.
    if (b % 8 == 7) {
      for (int s = 0; s < 4; ++s) MixAt(drums, Snare(rng), t + 3 * beat + s * beat / 4, 0.25 + 0.08 * s);
    } else {
      MixAt(drums, Snare(rng), t + 3 * beat, 0.5);
    }
    if (section >= 2) Arpeggio(arps, c, t, beat, arp, 8);
  }
  // Each theme has eight bars, so these starts fill sections 1 to 3 without overlap.
  PlayMelody(lead, themeA, 8 * bar, beat, 0, 1.0);
  PlayMelody(lead, themeB, 16 * bar, beat, 0, 1.1);
  PlayMelody(lead, themeA, 24 * bar, beat, 0, 1.2);
  // Applied once the whole melody is in place, so echoes carry across bars and themes. What rings
  // past the last bar is folded into the intro.
  Echo(lead, beat * 0.75, 0.28);

  return MasterLoop({&pads, &bass, &drums, &lead, &arps}, {0.55, 0.45, 0.5, 0.32, 0.12}, bars * bar);
}

// E minor, 124 beats a minute, 32 bars, four on the floor with a sixteenth-note arpeggio.
Buffer MusicRampage() {
  // A beat is 0.484 s and the loop about 61.9 s.
  const double bpm = 124.0, beat = 60.0 / bpm, bar = 4.0 * beat;
  const int bars = 32;
  const Chord Em{{55, 59, 64}, 40}, C{{55, 60, 64}, 36}, G{{55, 59, 62}, 43}, D{{54, 57, 62}, 38}, B{{54, 59, 63}, 35};
  const Chord prog[8] = {Em, C, G, D, Em, C, D, B};
  const std::vector<std::string> themeA = {"B4:.5 E5:.5 G5:.5 B5:.5 A5:1 G5:1", "E5:1.5 G5:.5 C6:1 B5:1",
                                           "D5:.5 G5:.5 B5:.5 D6:.5 C6:1 B5:1", "A5:2 F#5:1 D5:1",
                                           "G5:1 F#5:.5 E5:.5 B5:1 E6:1",       "C6:1.5 B5:.5 G5:1 E5:1",
                                           "F#5:1 A5:1 D6:1 C6:.5 A5:.5",       "D#6:2 B5:1 F#5:1"};
  const std::vector<std::string> themeB = {"E6:4",      "E6:2 D6:1 C6:1", "D6:4",       "D6:2 A5:2",
                                           "B5:3 G5:1", "C6:2 E6:2",      "D6:2 F#6:2", "D#6:4"};
  const int arp[8] = {0, 2, 1, 3, 2, 4, 3, 1};

  Rng rng(23);
  Buffer pads, bass, drums, lead, arps;
  const Buffer kick = Kick();
  for (int b = 0; b < bars; ++b) {
    const double t = b * bar;
    const Chord& c = prog[b % 8];
    const int section = b / 8;
    MixAt(pads, Pad(c.pad, bar * 0.98), t, section == 2 ? 1.2 : 0.8);
    // This comes before the early exit below, so the first four bars have pads and arpeggio.
    // Section 1 goes without it.
    if (section != 1) Arpeggio(arps, c, t, beat, arp, 8);
    if (section == 0 && b < 4) continue;
    static const int octave[8] = {0, 12, 0, 12, 0, 12, 7, 12};
    for (int e = 0; e < 8; ++e) MixAt(bass, Bass(Midi(c.bass + octave[e]), beat * 0.4), t + e * beat / 2, 1.0);
    for (int q = 0; q < 4; ++q) MixAt(drums, kick, t + q * beat, 1.0);
    if (section == 0) continue;
    // Longer hats fall between the beats. The sixteenths that follow leave out every s with s % 4
    // == 2, the very moments these take.
    for (int q = 0; q < 4; ++q) MixAt(drums, Hat(rng, 0.07), t + (q + 0.5) * beat, 0.35);
    for (int s = 0; s < 16; ++s)
      if (s % 4 != 2) MixAt(drums, Hat(rng, 0.015), t + s * beat / 4, 0.15);
    MixAt(drums, Snare(rng), t + beat, 0.5);
    MixAt(drums, Snare(rng), t + 3 * beat, 0.5);
    if (b % 8 == 7) MixAt(drums, Snare(rng), t + 3.5 * beat, 0.4);
  }
  PlayMelody(lead, themeA, 8 * bar, beat, 0, 1.2);
  PlayMelody(lead, themeB, 16 * bar, beat, 0, 0.9);
  PlayMelody(lead, themeA, 24 * bar, beat, 0, 1.3);
  Echo(lead, beat * 0.5, 0.3);

  return MasterLoop({&pads, &bass, &drums, &lead, &arps}, {0.5, 0.42, 0.5, 0.3, 0.14}, bars * bar);
}

// ---------------------------------------------------------------------------------------
// Effects

// The beam catches an item: a rising zap.
Buffer Take() {
  Buffer out(Frames(0.3));
  Osc a, b;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate, u = t / 0.3;
    // Rises evenly in pitch from 380 Hz to 3.2 times that, 1216 Hz, at the end.
    double f = 380.0 * std::pow(3.2, u);
    double x = a.Sine(f) + 0.35 * b.Sine(2.0 * f);
    double trem = 0.75 + 0.25 * std::sin(2.0 * kPi * 32.0 * t);
    // A 10 ms rise, then a straight fall that reaches zero as the sound ends.
    out[i] = static_cast<float>(x * trem * std::min(1.0, t / 0.01) * (1.0 - u));
  }
  return out;
}

// The beam holding an item: a humming drone. Every partial and the wobble complete whole
// cycles in the file's two seconds, so it loops without a seam.
Buffer HoldLoop() {
  Buffer out(Frames(2.0));
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate, x = 0.0;
    // Eight harmonics of 110 Hz, each weaker by its number. The 111 Hz partial added next beats
    // against the first once a second.
    for (int n = 1; n <= 8; ++n) x += std::sin(2.0 * kPi * 110.0 * n * t) / n;
    x += 0.5 * std::sin(2.0 * kPi * 111.0 * t) + 0.35 * std::sin(2.0 * kPi * 165.0 * t);
    x *= 0.7 + 0.3 * std::sin(2.0 * kPi * 3.0 * t);
    out[i] = static_cast<float>(x);
  }
  return out;
}

// An item leaves the gun: a falling whoosh of filtered noise.
Buffer Throw() {
  Rng rng(3);
  Buffer out(Frames(0.42));
  Svf bp;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate, u = t / 0.42;
    // The band slides from 2600 Hz down to 15 percent of it, 390 Hz.
    double y = bp.Process(rng.Noise(), 2600.0 * std::pow(0.15, u), 2.5).band;
    double env = std::min(1.0, t / 0.06) * std::pow(1.0 - u, 1.5);
    out[i] = static_cast<float>(y * env);
  }
  return out;
}

// A thrown item strikes something: a dull thud with a click on top.
Buffer Hit() {
  Rng rng(5);
  Buffer out(Frames(0.3));
  Svf lp;
  double phase = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    phase += (55.0 + 120.0 * std::exp(-t / 0.03)) / kRate;
    double body = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.08);
    // The noise dies about ten times faster than the body, so it is heard only as the moment of
    // contact.
    double click = lp.Process(rng.Noise(), 3000.0, 0.7).low * std::exp(-t / 0.008);
    out[i] = static_cast<float>(body + 0.8 * click);
  }
  return out;
}

// An item is used up: a crunch of splintering grains over a thump.
Buffer Destroy() {
  Rng rng(7);
  Buffer out(Frames(0.65), 0.0f);
  for (int g = 0; g < 14; ++g) {
    // The power crowds the grains towards the start: a draw of 0.5 lands at 0.1 s rather than
    // 0.15. The draws run left to right, and their order is part of the repeatable result.
    double at = 0.3 * std::pow(rng.Next(), 1.6), len = rng.Range(0.03, 0.12), cut = rng.Range(600.0, 3500.0);
    Buffer grain(Frames(len));
    Svf f;
    for (size_t i = 0; i < grain.size(); ++i) {
      double t = static_cast<double>(i) / kRate;
      // Decays over a third of the grain's length, so about 5 percent is left where it ends.
      grain[i] = static_cast<float>(f.Process(rng.Noise(), cut, 1.4).band * std::exp(-t / (len / 3)));
    }
    MixAt(out, grain, at, rng.Range(0.4, 1.0));
  }
  Buffer thump(Frames(0.3));
  double phase = 0.0;
  for (size_t i = 0; i < thump.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    phase += (70.0 + 60.0 * std::exp(-t / 0.04)) / kRate;
    thump[i] = static_cast<float>(std::sin(2.0 * kPi * phase) * std::exp(-t / 0.09));
  }
  MixAt(out, thump, 0.0, 0.7);
  out.resize(Frames(0.65));
  return out;
}

// An explosive item goes off: a crack, a roar that darkens as it fades, and a rumble.
Buffer Explosion() {
  Rng rng(13);
  Buffer out(Frames(2.2));
  Svf lp, lp2;
  double phase = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double crack = rng.Noise() * std::exp(-t / 0.012);
    // The cutoff falls from 3350 Hz towards 150, so the roar loses its highs faster than its
    // volume.
    double roar = lp.Process(rng.Noise(), 150.0 + 3200.0 * std::exp(-t / 0.25), 0.8).low;
    roar = lp2.Process(roar, 2500.0, 0.7).low * std::min(1.0, t / 0.005) * std::exp(-t / 0.55);
    phase += (30.0 + 25.0 * std::exp(-t / 0.3)) / kRate;
    double rumble = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.7) * std::min(1.0, t / 0.02);
    double x = 0.5 * crack + 2.2 * roar + 0.7 * rumble;
    // The curve squeezes the loud start smoothly below 1 and adds some grit, where a hard limit
    // would cut the peaks flat.
    out[i] = static_cast<float>(std::tanh(1.4 * x));
  }
  return out;
}

// Scenery breaks into pieces: a burst of glassy pings over a brittle hiss.
Buffer Shatter() {
  Rng rng(17);
  Buffer out(Frames(1.0), 0.0f);
  for (int p = 0; p < 46; ++p) {
    // Squaring gathers the pings at the start: a draw of 0.5 gives 0.11 s, not 0.225.
    double at = 0.45 * std::pow(rng.Next(), 2.0), f = rng.Range(2200.0, 7500.0), tau = rng.Range(0.015, 0.09);
    Buffer ping(Frames(tau * 6));
    Osc a, b;
    for (size_t i = 0; i < ping.size(); ++i) {
      double t = static_cast<double>(i) / kRate;
      // The second partial is not a whole multiple of the first, which makes the ping sound like
      // glass or metal rather than a plain note.
      ping[i] = static_cast<float>((a.Sine(f) + 0.4 * b.Sine(f * 2.76)) * std::exp(-t / tau));
    }
    // Later pings are quieter, down to 55 percent of their drawn level at 0.45 s.
    MixAt(out, ping, at, rng.Range(0.2, 0.6) * (1.0 - at));
  }
  Buffer hiss(Frames(0.25));
  Svf hp;
  for (size_t i = 0; i < hiss.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    hiss[i] = static_cast<float>(hp.Process(rng.Noise(), 4500.0, 0.7).high * std::exp(-t / 0.05));
  }
  MixAt(out, hiss, 0.0, 0.9);
  out.resize(Frames(1.0));
  return out;
}

// A button press: a short, soft blip.
Buffer Click() {
  Rng rng(19);
  Buffer out(Frames(0.06));
  Osc a;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // The noise fades five times faster than the tone and only sharpens the first moment.
    out[i] = static_cast<float>(a.Sine(1500.0) * std::exp(-t / 0.01) + 0.3 * rng.Noise() * std::exp(-t / 0.002));
  }
  return out;
}

Buffer Bell(double f, double len) {
  Buffer out(Frames(len));
  Osc a, b, c;
  for (size_t i = 0; i < out.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    // Higher partials die sooner, so the bell starts bright and ends close to a pure tone.
    double x = a.Sine(f) * std::exp(-t / 0.6) + 0.5 * b.Sine(2.0 * f) * std::exp(-t / 0.3) +
               0.25 * c.Sine(3.01 * f) * std::exp(-t / 0.15);
    out[i] = static_cast<float>(x * std::min(1.0, t / 0.004));
  }
  return out;
}

// The level is won: a rising major arpeggio ringing into the full chord.
Buffer Win() {
  Buffer out(Frames(2.0), 0.0f);
  const int notes[] = {72, 76, 79, 84};
  // Four bells 0.12 s apart, the last at 0.36 s; the full chord follows at 0.5 s and ends exactly
  // at 2 s.
  for (int i = 0; i < 4; ++i) MixAt(out, Bell(Midi(notes[i]), 1.2), 0.12 * i, 0.5);
  for (int n : {72, 76, 79, 84, 88}) MixAt(out, Bell(Midi(n), 1.5), 0.5, 0.3);
  // The lead doubles the rising notes an octave lower, quietly, to give the bells some body.
  for (int i = 0; i < 4; ++i) MixAt(out, Lead(Midi(notes[i] - 12), 0.1, 1.0), 0.12 * i, 0.25);
  MixAt(out, Lead(Midi(72), 0.9, 1.0), 0.5, 0.3);
  out.resize(Frames(2.0));
  return out;
}

// The level is lost: three sagging steps down and a long wobbling low note.
Buffer Lose() {
  Buffer out(Frames(2.2), 0.0f);
  // Pairs of a note, played an octave lower below, and its length in seconds.
  const double steps[][2] = {{67, 0.32}, {66, 0.32}, {65, 0.32}, {64, 1.1}};
  double at = 0.0;
  for (const auto& s : steps) {
    double len = s[1];
    Buffer note(Frames(len + 0.15));
    Osc a, vib;
    Svf lp;
    for (size_t i = 0; i < note.size(); ++i) {
      double t = static_cast<double>(i) / kRate;
      // Only the last note is longer than a second, so it alone wobbles, reaching full depth after
      // 0.3 s.
      double wobble = len > 1.0 ? 0.012 * std::min(1.0, t / 0.3) * vib.Sine(6.0) : 0.0;
      double f = Midi(s[0] - 12) * (1.0 + wobble) * (1.0 - 0.02 * t / len);
      double env = Adsr(t, len, 0.02, 0.1, 0.8, 0.15);
      // The filter opens from 500 to 2100 Hz by the middle of the note and closes again.
      double wah = 500.0 + 1600.0 * std::sin(kPi * std::min(1.0, t / len));
      note[i] = static_cast<float>(lp.Process(a.Saw(f), wah, 2.0).low * env);
    }
    MixAt(out, note, at, 1.0);
    at += len + 0.06;
  }
  // The last note starts at 1.14 s and would ring until 2.39, so this cuts into it; the fade
  // applied in main keeps the cut from clicking.
  out.resize(Frames(2.2));
  return out;
}

// The last enemy falls: a bright rising stab over a deep hit, the level's full stop before
// the win chord.
Buffer Sting() {
  Rng rng(23);
  Buffer out(Frames(1.3), 0.0f);
  Buffer thump(Frames(0.5));
  double phase = 0.0;
  for (size_t i = 0; i < thump.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    phase += (50.0 + 90.0 * std::exp(-t / 0.05)) / kRate;
    thump[i] = static_cast<float>(std::sin(2.0 * kPi * phase) * std::exp(-t / 0.14) + 0.2 * rng.Noise() * std::exp(-t / 0.01));
  }
  MixAt(out, thump, 0.0, 0.8);
  const int notes[] = {79, 83, 86, 91};
  for (int i = 0; i < 4; ++i) MixAt(out, Bell(Midi(notes[i]), 1.0), 0.045 * i, 0.3);
  MixAt(out, Lead(Midi(67), 0.35, 1.2), 0.0, 0.35);
  out.resize(Frames(1.3));
  return out;
}

// One row for each file. The function takes no arguments and seeds its own noise where it uses
// any, so the order of the rows does not alter the sounds.
struct Output {
  const char* file;
  Buffer (*make)();
  double peak;
  double edge;  // seconds of fade at both ends; 0 for loops that must join seamlessly
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sfx OUTPUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Every file peaks at or below -3 dBFS before encoding: the encoder overshoots sharp attacks
  // by a decibel or so, and sounds sum in the mix, which stays under -1 dBFS.
  const Output outputs[] = {
      {"music_pursuit.wav", MusicPursuit, 0.7, 0.0},
      {"music_rampage.wav", MusicRampage, 0.7, 0.0},
      {"take.wav", Take, 0.7, 0.003},
      {"hold_loop.wav", HoldLoop, 0.45, 0.0},
      {"throw.wav", Throw, 0.7, 0.003},
      {"hit.wav", Hit, 0.7, 0.002},
      {"destroy.wav", Destroy, 0.7, 0.003},
      {"explosion.wav", Explosion, 0.7, 0.003},
      {"shatter.wav", Shatter, 0.7, 0.002},
      {"button_click.wav", Click, 0.6, 0.001},
      {"win.wav", Win, 0.7, 0.005},
      {"lose.wav", Lose, 0.7, 0.005},
      {"last_kill.wav", Sting, 0.7, 0.004},
  };
  bool ok = true;
  for (const Output& o : outputs) {
    Buffer b = o.make();
    RemoveDc(b, o.edge <= 0);
    Normalize(b, o.peak);
    if (o.edge > 0) Edges(b, o.edge);
    ok = WriteWav(dir + "/" + o.file, b) && ok;
  }
  return ok ? 0 : 1;
}
