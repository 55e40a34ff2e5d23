// Measures 16-bit PCM WAV recordings (the game's --record-audio output, or any sound asset
// decoded to WAV): sample peak, samples at full scale, samples pinned at the mix's -1 dBFS
// ceiling (the limiter at work), and integrated loudness by the ITU-R BS.1770-4 method
// (K-weighting, 400 ms blocks overlapping by 75 %, the -70 LUFS absolute and -10 LU relative
// gates). One line per file:
//
//   loudness FILE.wav...   ->  FILE  peak -3.21 dBFS  full-scale 0  at-ceiling 0  -16.4 LUFS
//
// With --check PEAK_DB LUFS_LOW LUFS_HIGH it exits 1 when a file peaks at or above PEAK_DB,
// has a sample at full scale, or measures outside [LUFS_LOW, LUFS_HIGH].

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr double kPi = 3.14159265358979323846;

struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, [-1, 1)
  std::vector<int16_t> raw;
};

uint32_t U32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool ReadWav(const std::string& path, Wav& w, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot be opened";
    return false;
  }
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const unsigned char* chunk = bytes.data() + at;
    size_t size = U32(chunk + 4);
    size_t body = at + 8;
    size_t avail = std::min(size, bytes.size() - body);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && avail >= 16) {
      if (U16(chunk + 8) != 1 || U16(chunk + 22) != 16) {
        error = "only 16-bit PCM is measured";
        return false;
      }
      w.channels = U16(chunk + 10);
      w.rate = static_cast<int>(U32(chunk + 12));
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = "data before the format chunk";
        return false;
      }
      w.raw.resize(avail / 2);
      for (size_t i = 0; i < w.raw.size(); ++i) w.raw[i] = static_cast<int16_t>(U16(bytes.data() + body + 2 * i));
    }
    at = body + size + (size & 1);
  }
  if (!haveFormat || w.channels < 1 || w.rate < 8000) {
    error = "no usable format chunk";
    return false;
  }
  w.samples.resize(w.raw.size());
  for (size_t i = 0; i < w.raw.size(); ++i) w.samples[i] = static_cast<float>(w.raw[i] / 32768.0);
  return true;
}

// A direct-form biquad.
struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double Process(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The two K-weighting stages (a high shelf for the head, then a high pass), designed for any
// rate from their analogue prototypes; at 48 kHz they give the recommendation's coefficients.
Biquad Shelf(int rate) {
  const double f0 = 1681.974450955533, g = 3.999843853973347, q = 0.7071752369554196;
  const double k = std::tan(kPi * f0 / rate);
  const double vh = std::pow(10.0, g / 20.0), vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
          2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}
Biquad HighPass(int rate) {
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(kPi * f0 / rate);
  const double a0 = 1.0 + k / q + k * k;
  return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

struct Result {
  double peak = 0;
  long long fullScale = 0;
  long long atCeiling = 0;
  double lufs = -HUGE_VAL;
};

Result Measure(const Wav& w) {
  Result r;
  // The mix's ceiling is 0.891 (-1 dBFS); a sample within a hair of it is one the limiter held.
  const int ceiling = static_cast<int>(std::lround(0.891 * 32767));
  for (size_t i = 0; i < w.raw.size(); ++i) {
    int v = std::abs(static_cast<int>(w.raw[i]));
    r.peak = std::max(r.peak, static_cast<double>(w.samples[i] < 0 ? -w.samples[i] : w.samples[i]));
    if (v >= 32767) ++r.fullScale;
    if (std::abs(v - ceiling) <= 1) ++r.atCeiling;
  }
  const size_t frames = w.samples.size() / static_cast<size_t>(w.channels);
  // Mean square of the K-weighted signal per 100 ms step, summed over channels (weight 1 for
  // left, right and centre; surround channels do not occur here).
  const size_t step = static_cast<size_t>(w.rate / 10);
  std::vector<double> steps;
  std::vector<Biquad> shelf(w.channels, Shelf(w.rate)), high(w.channels, HighPass(w.rate));
  double acc = 0;
  size_t inStep = 0;
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < w.channels; ++c) {
      double y = high[c].Process(shelf[c].Process(w.samples[f * w.channels + c]));
      acc += y * y;
    }
    if (++inStep == step) {
      steps.push_back(acc / static_cast<double>(step));
      acc = 0;
      inStep = 0;
    }
  }
  std::vector<double> blocks;  // 400 ms = four steps, one block per step
  for (size_t i = 3; i < steps.size(); ++i) blocks.push_back((steps[i] + steps[i - 1] + steps[i - 2] + steps[i - 3]) / 4.0);
  auto loudness = [](double z) { return -0.691 + 10.0 * std::log10(z); };
  auto gated = [&](double threshold, double& mean) {
    double sum = 0;
    size_t n = 0;
    for (double z : blocks)
      if (z > 0 && loudness(z) > threshold) {
        sum += z;
        ++n;
      }
    if (n == 0) return false;
    mean = sum / static_cast<double>(n);
    return true;
  };
  double mean;
  if (!gated(-70.0, mean)) return r;
  if (!gated(loudness(mean) - 10.0, mean)) return r;
  r.lufs = loudness(mean);
  return r;
}
}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  double maxPeakDb = 0, low = 0, high = 0;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
    if (argc < 6) {
      std::fprintf(stderr, "usage: loudness [--check PEAK_DB LUFS_LOW LUFS_HIGH] FILE.wav...\n");
      return 2;
    }
    check = true;
    maxPeakDb = std::atof(argv[2]);
    low = std::atof(argv[3]);
    high = std::atof(argv[4]);
    first = 5;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: loudness [--check PEAK_DB LUFS_LOW LUFS_HIGH] FILE.wav...\n");
    return 2;
  }
  bool ok = true;
  for (int i = first; i < argc; ++i) {
    Wav w;
    std::string error;
    if (!ReadWav(argv[i], w, error)) {
      std::fprintf(stderr, "loudness: %s: %s\n", argv[i], error.c_str());
      ok = false;
      continue;
    }
    Result r = Measure(w);
    double peakDb = r.peak > 0 ? 20.0 * std::log10(r.peak) : -HUGE_VAL;
    std::printf("%s  peak %.2f dBFS  full-scale %lld  at-ceiling %lld  %.1f LUFS\n", argv[i], peakDb, r.fullScale,
                r.atCeiling, r.lufs);
    if (check && (peakDb >= maxPeakDb || r.fullScale > 0 || !(r.lufs >= low && r.lufs <= high))) {
      std::fprintf(stderr, "loudness: %s: outside peak < %.1f dBFS, no full-scale sample, %.1f..%.1f LUFS\n", argv[i],
                   maxPeakDb, low, high);
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
