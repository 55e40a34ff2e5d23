/*
 * Deals a plan's plays out to shards, writes a shard's plays as CSV under a header line, and puts
 * such files back together in plan order. TakeShard picks the plays and notes their places, and
 * WriteShard stores both. ReadShards is strict in turn: the header ties a file to one plan and one
 * shard, and the place at the start of a row says where the play goes. It succeeds once all N
 * shards are there and all places of the plan are filled; otherwise it sets a one-line error and
 * returns false.
 */
#include "LevelShards.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// The second line of a shard file, which ReadShards compares whole. Its 15 names follow the order
// in which WriteShard prints the values and ReadShards picks out v[0] to v[14], so a new column
// means a change in all three places.
const char* kColumns =
    "place,profile,level,seed,played,stuck,won,seconds,throws,kills,enemies,items_left,bodies,scene,problem";

// A field as CSV has it: quoted when it holds a comma, a quote or a line break (a line
// break becomes a space: every play stays on one line).
std::string Field(std::string v) {
  std::replace(v.begin(), v.end(), '\n', ' ');
  std::replace(v.begin(), v.end(), '\r', ' ');
  if (v.find_first_of(",\"") == std::string::npos) return v;
  // Inner quotes are doubled, the form that SplitCsv undoes: a "b", c becomes "a ""b"", c".
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Splits one CSV line; false on an unclosed quote.
bool SplitCsv(const std::string& line, std::vector<std::string>& fields) {
  // Starting with one empty field means that an empty line gives one field, and that a comma at
  // the end gives an empty last field.
  fields.assign(1, "");
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      // Within quotes a doubled quote stands for one. The extra ++i skips its twin, which would
      // otherwise close the field.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return !quoted;
}

// Takes s only when it is a number to its very end and lies from lo to hi. On failure out keeps
// its old value.
bool Whole(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so a leftover value would refuse a good
  // number.
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// "# levelreport shard K/N of P plays: PLAN"
bool ReadHeader(const std::string& line, ShardSpec& s, size_t& planSize, std::string& plan) {
  const std::string lead = "# levelreport shard ";
  if (line.compare(0, lead.size(), lead) != 0) return false;
  int k = 0, n = 0, used = 0;
  unsigned long long size = 0;
  // %n stores how many characters were used up and does not add to sscanf's count, hence 3 and not
  // 4. It stays 0 when the words after the numbers do not match. For "2/3 of 8 plays: X" used is
  // 16, and the plan text starts at X.
  if (std::sscanf(line.c_str() + lead.size(), "%d/%d of %llu plays: %n", &k, &n, &size, &used) < 3 || used == 0)
    return false;
  // These two tests also make n at least 1, which ReadShards relies on when it divides by the
  // shard count.
  if (k < 1 || k > n) return false;
  s = {k, n};
  planSize = static_cast<size_t>(size);
  plan = line.substr(lead.size() + static_cast<size_t>(used));
  return true;
}

}  // namespace

bool ParseShard(const std::string& text, ShardSpec& out) {
  size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  long long k = 0, n = 0;
  if (!Whole(text.substr(0, slash), 1, 1000000, k) || !Whole(text.substr(slash + 1), 1, 1000000, n) || k > n)
    return false;
  out = {static_cast<int>(k), static_cast<int>(n)};
  return true;
}

std::vector<LevelPlay> TakeShard(const std::vector<LevelPlay>& plan, ShardSpec s, std::vector<size_t>& places) {
  std::vector<LevelPlay> out;
  places.clear();
  // Not sharded: the whole plan, with places 0, 1, 2 and so on.
  if (s.n <= 0) {
    for (size_t i = 0; i < plan.size(); ++i) places.push_back(i);
    return plan;
  }
  // Shard 2/3 of 8 plays takes places 1, 4 and 7. When there are more shards than plays, the last
  // shards come out empty.
  for (size_t i = static_cast<size_t>(s.k - 1); i < plan.size(); i += static_cast<size_t>(s.n)) {
    out.push_back(plan[i]);
    places.push_back(i);
  }
  return out;
}

bool WriteShard(const std::vector<LevelPlay>& plays, const std::vector<size_t>& places, size_t planSize,
                const std::string& plan, ShardSpec s, const std::string& path) {
  std::ostringstream o;
  o << "# levelreport shard " << s.k << "/" << s.n << " of " << planSize << " plays: " << plan << "\n"
    << kColumns << "\n";
  char buf[256];
  for (size_t i = 0; i < plays.size() && i < places.size(); ++i) {
    const LevelPlay& p = plays[i];
    // Seconds to the last bit, so that the merged sums are the one run's.
    std::snprintf(buf, sizeof buf, "%zu,%s,%d,%" PRIu64 ",%d,%d,%d,%.17g,%d,%d,%d,%d,%016" PRIx64 ",", places[i],
                  Field(p.profile).c_str(), p.level, p.seed, p.played ? 1 : 0, p.stuck ? 1 : 0, p.won ? 1 : 0,
                  p.seconds, p.throws, p.kills, p.enemies, p.itemsLeft, p.bodies);
    o << buf << Field(p.scene) << "," << Field(p.problem) << "\n";
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << o.str();
  // Closing flushes what is still buffered, so a write that fails this late still shows in the
  // state returned below.
  f.close();
  return static_cast<bool>(f);
}

bool ReadShards(const std::vector<std::string>& paths, std::vector<LevelPlay>& plays, std::string& plan,
                std::string& error) {
  plays.clear();
  std::map<int, std::string> seen;  // shard number -> its file
  std::vector<bool> have;
  size_t planSize = 0;
  int count = 0;
  std::string firstPath;
  for (const std::string& path : paths) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
      error = path + ": cannot be read";
      return false;
    }
    std::string line;
    ShardSpec s;
    size_t size = 0;
    std::string thisPlan;
    if (!std::getline(f, line) || !ReadHeader(line, s, size, thisPlan)) {
      error = path + ": line 1: not a level report shard (\"# levelreport shard K/N of P plays: ...\")";
      return false;
    }
    // The first file sets what the others must match. The plays get their full size here, so rows
    // can land by place in whatever order the files are given.
    if (firstPath.empty()) {
      firstPath = path;
      count = s.n;
      planSize = size;
      plan = thisPlan;
      have.assign(planSize, false);
      plays.assign(planSize, LevelPlay{});
    } else if (s.n != count || size != planSize || thisPlan != plan) {
      error = path + ": line 1: shard of another plan than " + firstPath + "'s";
      return false;
    }
    // emplace leaves the first entry alone when the number is taken, so the message can name the
    // earlier file.
    if (!seen.emplace(s.k, path).second) {
      error = path + ": line 1: shard " + std::to_string(s.k) + "/" + std::to_string(s.n) + " is also " + seen[s.k];
      return false;
    }
    if (!std::getline(f, line) || line != kColumns) {
      error = path + ": line 2: expected the columns " + std::string(kColumns);
      return false;
    }
    std::vector<std::string> v;
    for (int number = 3; std::getline(f, line); ++number) {
      const std::string where = path + ": line " + std::to_string(number) + ": ";
      long long place = 0, level = 0, played = 0, stuck = 0, won = 0, throws = 0, kills = 0, enemies = 0, items = 0;
      char* end = nullptr;
      if (!SplitCsv(line, v) || v.size() != 15) {
        error = where + "expected 15 fields";
        return false;
      }
      // An empty plan makes the upper bound for the place -1, so no row passes.
      if (!Whole(v[0], 0, static_cast<long long>(planSize) - 1, place) || !Whole(v[2], 0, 1000000, level) ||
          !Whole(v[4], 0, 1, played) || !Whole(v[5], 0, 1, stuck) || !Whole(v[6], 0, 1, won) ||
          !Whole(v[8], 0, 1 << 30, throws) || !Whole(v[9], 0, 1 << 30, kills) || !Whole(v[10], 0, 1 << 30, enemies) ||
          !Whole(v[11], 0, 1 << 30, items)) {
        error = where + "a number is missing or out of range";
        return false;
      }
      LevelPlay p;
      p.seed = std::strtoull(v[3].c_str(), &end, 10);
      if (v[3].empty() || *end) {
        error = where + "seed: not a number";
        return false;
      }
      p.seconds = std::strtod(v[7].c_str(), &end);
      if (v[7].empty() || *end) {
        error = where + "seconds: not a number";
        return false;
      }
      p.bodies = std::strtoull(v[12].c_str(), &end, 16);
      if (v[12].empty() || *end) {
        error = where + "bodies: not a hash";
        return false;
      }
      const size_t at = static_cast<size_t>(place);
      // Shard k owns the places that leave k - 1 when divided by the count: for 2/3, place 7
      // passes as 7 % 3 is 1, and place 6 does not. have catches a place that was already filled.
      if (have[at] || at % static_cast<size_t>(count) != static_cast<size_t>(s.k - 1)) {
        error = where + "play " + std::to_string(place) + " is not shard " + std::to_string(s.k) + "'s, or twice";
        return false;
      }
      p.profile = v[1];
      p.level = static_cast<int>(level);
      p.played = played != 0;
      p.stuck = stuck != 0;
      p.won = won != 0;
      p.throws = static_cast<int>(throws);
      p.kills = static_cast<int>(kills);
      p.enemies = static_cast<int>(enemies);
      p.itemsLeft = static_cast<int>(items);
      p.scene = v[13];
      p.problem = v[14];
      plays[at] = p;
      have[at] = true;
    }
  }
  // With no files, count is 0 and have is empty, so both checks below would pass without a single
  // play.
  if (firstPath.empty()) {
    error = "no shard files to merge";
    return false;
  }
  // Shards are checked before plays, so that a forgotten file is reported as such and not as a
  // missing play. It also means that seen has an entry for the shard looked up below.
  for (int k = 1; k <= count; ++k)
    if (!seen.count(k)) {
      error = "shard " + std::to_string(k) + "/" + std::to_string(count) + " is missing (" + firstPath + " is of " +
              std::to_string(count) + ")";
      return false;
    }
  for (size_t i = 0; i < have.size(); ++i)
    if (!have[i]) {
      // Works out the file the play belonged in: with 3 shards, place 7 gives 7 % 3 + 1 = 2, so
      // shard 2's file is named.
      error = seen[static_cast<int>(i % static_cast<size_t>(count)) + 1] + ": play " + std::to_string(i) +
              " of the plan is missing";
      return false;
    }
  return true;
}
