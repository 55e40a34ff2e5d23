/*
 * Stores a play's input as compact bytes, checks that it belongs to this build and level data, and
 * feeds it back frame by frame. In ReplayInput a recorder appends events to a Replay, while a
 * player puts recorded events in place of the real ones. EncodeReplay writes mostly small
 * differences as varints, and DecodeReplay undoes them in the same order with the same Track
 * predictions, so the two have to change together. Reader remembers a failed read in ok, and
 * DecodeReplay refuses the whole replay if it is false at the end.
 */
#include "Replay.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Time.h"
#include "platform/ui/EventSystem.h"

#if __has_include(<game_build_id.h>)
#include <game_build_id.h>
#else
// A build without the generated id (the browser's) records replays no native build plays.
#define GAME_BUILD_ID "unidentified"
#endif

namespace {

constexpr char Magic[4] = {'B', 'G', 'R', 'P'};
constexpr uint8_t FormatVersion = 1;
// Far above a long play (a minute is a few kilobytes); a file past it is no replay.
constexpr size_t MaxReplayBytes = 64u << 20;

// FNV-1a steps on a running hash: h carries over between calls, so the order of the calls matters
// as much as the bytes.
void HashBytes(uint64_t& h, const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
}

// Folds signed values so that those near zero stay small and make short varints: 0, -1, 1, -2
// become 0, 1, 2, 3.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// Coordinates are handled as bit patterns, so that a decoded float equals the recorded one
// exactly, with no rounding.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// One pointer's last two positions (as float bits): a drag goes on much as it went, so the
// next move is predicted to repeat the last one and only its difference from that is stored.
struct Track {
  uint32_t x = 0, y = 0, px = 0, py = 0;
  int kinds = 0;  // moves in a row so far, at most 2
  static uint32_t Extend(uint32_t last, uint32_t before) {
    const float l = BitsFloat(last), b = BitsFloat(before);
    return FloatBits(l + (l - b));
  }
  // Extends the line once two positions in a row are known. After a press at 100 and a move to
  // 110, the next move is predicted at 110 + (110 - 100) = 120; the first move is predicted to
  // stay at 100.
  uint32_t PredictX(int kind) const { return kind == 1 && kinds >= 2 ? Extend(x, px) : x; }
  uint32_t PredictY(int kind) const { return kind == 1 && kinds >= 2 ? Extend(y, py) : y; }
  void Add(int kind, uint32_t nx, uint32_t ny) {
    px = x;
    py = y;
    x = nx;
    y = ny;
    // Anything but a move starts the count again at 1, so the jump to a new press is not taken for
    // the speed of a drag.
    kinds = kind == 1 ? std::min(kinds + 1, 2) : 1;
  }
};

struct Writer {
  std::string out;
  void Byte(uint8_t b) { out.push_back(static_cast<char>(b)); }
  // Seven bits to a byte, the lowest first, with the top bit set while more follow: 300 becomes
  // the bytes 0xAC 0x02. Values below 128 take one byte.
  void Var(uint64_t v) {
    while (v >= 0x80) {
      Byte(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    Byte(static_cast<uint8_t>(v));
  }
  // For hashes, whose high bits are as likely set as the low ones, so that a varint would often be
  // longer. The byte order is the same on any machine.
  void Fixed64(uint64_t v) {
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Text(const std::string& s) {
    Var(s.size());
    out += s;
  }
};

struct Reader {
  const std::string& in;
  size_t at = 0;
  // Once false it stays false. Reads past the end return 0, so callers can go on and test it
  // later.
  bool ok = true;
  uint8_t Byte() {
    if (at >= in.size()) {
      ok = false;
      return 0;
    }
    return static_cast<uint8_t>(in[at++]);
  }
  uint64_t Var() {
    uint64_t v = 0;
    // Ten bytes carry 64 bits; if the tenth still announces another, the number is broken.
    for (int shift = 0; shift < 64 && ok; shift += 7) {
      uint8_t b = Byte();
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    ok = false;
    return 0;
  }
  uint64_t Fixed64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(Byte()) << (8 * i);
    return v;
  }
  // A count of things each at least one byte long: never more than the bytes left.
  bool Count(uint64_t& n) {
    n = Var();
    if (n > in.size() - std::min(at, in.size())) ok = false;
    return ok;
  }
  std::string Text() {
    uint64_t n = 0;
    if (!Count(n)) return {};
    std::string s = in.substr(at, n);
    at += n;
    return s;
  }
};

}  // namespace

std::string ReplayBuildId() { return GAME_BUILD_ID; }

uint64_t DataFolderHash(const std::string& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), dir, ec).generic_string());
  // A directory walk has no fixed order, and the hash depends on order. The names are relative to
  // dir, so where the folder lies does not matter.
  std::sort(files.begin(), files.end());
  uint64_t h = 1469598103934665603ull;
  for (const std::string& f : files) {
    std::string bytes, error;
    ReadRegularFile(dir + "/" + f, MaxReplayBytes, bytes, error);
    HashBytes(h, f.data(), f.size() + 1);  // with the NUL: names and bytes cannot run together
    // The length goes ahead of the content, so bytes cannot move from one file's end to the next
    // file's name and give the same hash.
    uint64_t n = bytes.size();
    HashBytes(h, &n, sizeof n);
    HashBytes(h, bytes.data(), bytes.size());
  }
  return h;
}

// The order of these writes is the format. A field added here is read at the same point in
// DecodeReplay, and files already written no longer match, which FormatVersion is there to tell.
std::string EncodeReplay(const Replay& r) {
  Writer w;
  w.out.append(Magic, 4);
  w.Byte(FormatVersion);
  w.Text(r.build);
  w.Fixed64(r.data);
  w.Var(r.seed);
  w.Var(static_cast<uint64_t>(r.screenWidth));
  w.Var(static_cast<uint64_t>(r.screenHeight));
  w.Byte(r.debug ? 1 : 0);
  w.Var(r.prefs.size());
  for (const auto& [key, value] : r.prefs) {
    w.Text(key);
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      w.Byte(0);
      w.Var(ZigZag(*i));
    } else {
      w.Byte(1);
      w.Text(std::get<std::string>(value));
    }
  }
  w.Var(static_cast<uint64_t>(r.frames));
  w.Fixed64(r.bodies);
  // An event: the frames since the last one, its kind and whether a pointer other than the
  // first follows, in one varint; then each coordinate as the difference of its bits from
  // the same pointer's predicted one (Track), which stays short.
  w.Var(r.events.size());
  long long lastFrame = 0;
  std::map<int, Track> tracks;
  for (const ReplayEvent& e : r.events) {
    // Two frames on, kind 1, first pointer: 2 << 3 | 1 << 1 | 0 = 18. Gaps of up to 15 frames fit
    // in one byte. Events have to be in frame order, as the gap is stored unsigned.
    w.Var((static_cast<uint64_t>(e.frame - lastFrame) << 3) | (static_cast<uint64_t>(e.kind) << 1) |
          (e.pointerId != 0 ? 1u : 0u));
    if (e.pointerId != 0) w.Var(ZigZag(e.pointerId));
    lastFrame = e.frame;
    Track& t = tracks[e.pointerId];
    uint32_t x = FloatBits(e.x), y = FloatBits(e.y);
    // The subtraction is done in 64 bits, where the difference of two 32-bit patterns cannot
    // overflow.
    w.Var(ZigZag(static_cast<int64_t>(x) - static_cast<int64_t>(t.PredictX(e.kind))));
    w.Var(ZigZag(static_cast<int64_t>(y) - static_cast<int64_t>(t.PredictY(e.kind))));
    t.Add(e.kind, x, y);
  }
  w.Var(r.settles.size());
  long long lastSettle = 0;
  for (long long f : r.settles) {
    w.Var(static_cast<uint64_t>(f - lastSettle));
    lastSettle = f;
  }
  // Frame times as runs of one value: a steady display gives long runs.
  w.Var(r.frameTimes.size());
  int64_t lastTime = 0;
  for (size_t i = 0; i < r.frameTimes.size();) {
    size_t j = i + 1;
    while (j < r.frameTimes.size() && r.frameTimes[j] == r.frameTimes[i]) ++j;
    // A run is the change from the last value, then its length less one: 16, 16, 16, 17 is stored
    // as +16 with 2, then +1 with 0.
    w.Var(ZigZag(static_cast<int64_t>(r.frameTimes[i]) - lastTime));
    w.Var(j - i - 1);
    lastTime = r.frameTimes[i];
    i = j;
  }
  return w.out;
}

bool DecodeReplay(const std::string& bytes, Replay& r, std::string& error) {
  r = Replay();
  if (bytes.size() < 5 || std::memcmp(bytes.data(), Magic, 4) != 0) {
    error = "not a replay file";
    return false;
  }
  Reader in{bytes, 4};
  uint8_t version = in.Byte();
  if (version != FormatVersion) {
    error = "replay format " + std::to_string(version) + ", this build reads format " + std::to_string(FormatVersion);
    return false;
  }
  r.build = in.Text();
  r.data = in.Fixed64();
  r.seed = in.Var();
  // Cut to a bound that fits an int before the cast.
  r.screenWidth = static_cast<int>(std::min<uint64_t>(in.Var(), 1u << 20));
  r.screenHeight = static_cast<int>(std::min<uint64_t>(in.Var(), 1u << 20));
  r.debug = (in.Byte() & 1) != 0;
  uint64_t n = 0;
  in.Count(n);
  for (uint64_t i = 0; i < n && in.ok; ++i) {
    std::string key = in.Text();
    uint8_t type = in.Byte();
    if (type == 0)
      r.prefs[key] = static_cast<int32_t>(UnZigZag(in.Var()));
    else if (type == 1)
      r.prefs[key] = in.Text();
    else
      in.ok = false;
  }
  r.frames = static_cast<long long>(in.Var());
  r.bodies = in.Fixed64();
  in.Count(n);
  long long frame = 0;
  std::map<int, Track> tracks;
  r.events.reserve(n);
  for (uint64_t i = 0; i < n && in.ok; ++i) {
    uint64_t head = in.Var();
    ReplayEvent e;
    frame += static_cast<long long>(head >> 3);
    e.frame = frame;
    e.kind = static_cast<int>((head >> 1) & 3);
    // Two bits can hold 3, but the kinds end at 2.
    if (e.kind > 2) in.ok = false;
    if (head & 1) e.pointerId = static_cast<int>(UnZigZag(in.Var()));
    Track& t = tracks[e.pointerId];
    // Undoes the encoder's step: the prediction has to be taken before t.Add moves the track on,
    // just as it was there.
    uint32_t x = static_cast<uint32_t>(static_cast<int64_t>(t.PredictX(e.kind)) + UnZigZag(in.Var()));
    uint32_t y = static_cast<uint32_t>(static_cast<int64_t>(t.PredictY(e.kind)) + UnZigZag(in.Var()));
    t.Add(e.kind, x, y);
    e.x = BitsFloat(x);
    e.y = BitsFloat(y);
    r.events.push_back(e);
  }
  in.Count(n);
  long long settle = 0;
  for (uint64_t i = 0; i < n && in.ok; ++i) {
    settle += static_cast<long long>(in.Var());
    r.settles.push_back(settle);
  }
  // Read with Var and not Count, since a few bytes can stand for thousands of equal frame times.
  uint64_t times = in.Var();
  // Each run takes two bytes or more and stands for at most the frames the replay lasts.
  if (times > static_cast<uint64_t>(std::max(0ll, r.frames))) in.ok = false;
  int64_t value = 0;
  while (in.ok && r.frameTimes.size() < times) {
    value += UnZigZag(in.Var());
    uint64_t run = in.Var() + 1;
    // Checked before the insert: the value has to fit the 16 bits it is stored in, and the run may
    // not go past the announced total.
    if (value < 1 || value > 0xffff || run > times - r.frameTimes.size()) {
      in.ok = false;
      break;
    }
    r.frameTimes.insert(r.frameTimes.end(), run, static_cast<uint16_t>(value));
  }
  // Bytes left over mean that the fields were not what was written, so they count as damage too.
  if (in.ok && in.at != bytes.size()) in.ok = false;
  if (!in.ok) {
    error = "the replay is cut short or damaged (at byte " + std::to_string(in.at) + ")";
    return false;
  }
  return true;
}

bool WriteReplayFile(const std::string& path, const Replay& r, std::string& error) {
  std::string why;
  if (!WriteFileAtomically(path, EncodeReplay(r), why, 0644)) {
    error = "replay " + OneLine(path) + ": cannot write: " + why;
    return false;
  }
  return true;
}

bool ReadReplayFile(const std::string& path, Replay& r, std::string& error) {
  std::string bytes, why;
  if (ReadRegularFile(path, MaxReplayBytes, bytes, why) != FileReadResult::Ok) {
    error = "replay " + OneLine(path) + ": cannot read: " + why;
    return false;
  }
  if (!DecodeReplay(bytes, r, why)) {
    error = "replay " + OneLine(path) + ": " + why;
    return false;
  }
  return true;
}

bool ReplayFits(const Replay& r, const std::string& dataDir, std::string& why) {
  // The build is compared first: it is cheap, while the data check reads the whole folder.
  if (r.build != ReplayBuildId()) {
    why = "recorded by another build of the game (" + OneLine(r.build) + ", this is " + ReplayBuildId() +
          "): it would not play the same";
    return false;
  }
  if (r.data != DataFolderHash(dataDir)) {
    why = "recorded on other level data than '" + OneLine(dataDir) + "': it would not play the same";
    return false;
  }
  return true;
}

// Keeps the address of the Replay, not a copy, so it has to outlive the recording. The same goes
// for Player and its source.
std::shared_ptr<ReplayInput> ReplayInput::Recorder(Replay& into) {
  auto in = std::make_shared<ReplayInput>();
  in->_into = &into;
  return in;
}

std::shared_ptr<ReplayInput> ReplayInput::Player(const Replay& from) {
  auto in = std::make_shared<ReplayInput>();
  in->_from = &from;
  return in;
}

void ReplayInput::Attach() {
  using Input = EventSystem::Input;
  EventSystem::Current()->SetInputTap([self = this](std::vector<Input>& batch) {
    const long long frame = Time::FrameCount();
    // Recording leaves the batch as it is, so the game plays on the same input as without a
    // recorder.
    if (self->_into) {
      for (const Input& in : batch)
        self->_into->events.push_back({frame, static_cast<int>(in.kind), in.pointerId, in.position.x, in.position.y});
      return;
    }
    // Whatever the window passed on is dropped: the replay's hand plays, not the viewer's.
    for (const Input& in : batch)
      if (in.kind == Input::Kind::Press) self->_interrupted = true;
    batch.clear();
    const std::vector<ReplayEvent>& events = self->_from->events;
    while (self->_next < events.size() && events[self->_next].frame < frame) ++self->_next;
    // Hands over all events of this frame in recorded order. Those of frames already past were
    // skipped above, so they neither arrive late nor block the ones behind them.
    for (; self->_next < events.size() && events[self->_next].frame == frame; ++self->_next) {
      const ReplayEvent& e = events[self->_next];
      batch.push_back({static_cast<Input::Kind>(e.kind), Vector2(e.x, e.y), e.pointerId});
    }
  });
}
