/*
 * Builds a bot's skill in two steps: a preset is picked by name, then single values are overridden
 * from a list of key=value items. Both steps write the same fields, so the preset has to come
 * first, as picking one replaces the whole skill. The description prints the seven tunable values
 * under the keys the overrides use.
 */
#include "BotSkill.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/TextList.h"

namespace {

// The table below fills these fields by position, so their order must match its columns.
struct Profile {
  const char* name;
  double reaction, choice;
  float aim, drag, tolerance, early, behind;
};

// Reaction and choice times follow the usual ranges of touch players (a quarter of a second
// for a practised player, well over half a second for a newcomer); the aim errors are the
// angles over which their throws scatter.
const Profile Profiles[] = {
    {"expert", 0.22, 0.12, 0.45f, 3000, 0.35f, 0.01f, 0.05f},
    {"casual", 0.40, 0.30, 1.00f, 1800, 0.6f, 0.06f, 0.30f},
    {"novice", 0.60, 0.50, 1.40f, 1300, 0.8f, 0.10f, 0.50f},
};

// `out` is written even when the text is refused, so callers parse into a spare variable first.
bool ParseNumber(const std::string& text, double lo, double hi, double& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // The end check refuses trailing text such as "0.5s", the errno check refuses "1e999", and the
  // finite check refuses "inf" and "nan".
  return errno == 0 && *end == '\0' && std::isfinite(out) && out >= lo && out <= hi;
}

}  // namespace

// Names match exactly, case included. An unknown name leaves `out` unchanged.
bool BotSkill::FromName(const std::string& name, BotSkill& out) {
  if (name == "machine") {
    out = BotSkill();
    return true;
  }
  if (name == "idle") {
    out = BotSkill();
    out.name = "idle";
    out.idle = true;
    return true;
  }
  for (const Profile& p : Profiles) {
    if (name != p.name) continue;
    // Starting from the defaults clears whatever `out` held before, such as the idle flag.
    out = BotSkill();
    out.name = p.name;
    out.reaction = p.reaction;
    out.choiceTime = p.choice;
    out.aimError = p.aim;
    out.dragSpeed = p.drag;
    out.aimTolerance = p.tolerance;
    out.earlyRelease = p.early;
    out.missBehind = p.behind;
    return true;
  }
  return false;
}

// Items take effect one by one: if aim=2 is followed by a bad item, the call fails but the aim
// stays 2. A repeated key keeps its last value.
bool BotSkill::Apply(const std::string& parameters, std::string& error) {
  for (const std::string& item : SplitList(parameters)) {
    if (item.empty()) continue;
    size_t eq = item.find('=');
    if (eq == std::string::npos) {
      error = "'" + item + "' is not key=value";
      return false;
    }
    std::string key = item.substr(0, eq), value = item.substr(eq + 1);
    double v = 0;
    bool ok = true;
    if (key == "reaction") {
      // The assignment runs only after a successful parse, and the comma makes the whole
      // expression true even when the value is 0.
      ok = ParseNumber(value, 0, 10, v) && ((reaction = v), true);
    } else if (key == "choice") {
      ok = ParseNumber(value, 0, 10, v) && ((choiceTime = v), true);
    } else if (key == "aim") {
      ok = ParseNumber(value, 0, 45, v) && ((aimError = static_cast<float>(v)), true);
    } else if (key == "drag") {
      ok = ParseNumber(value, 0, 100000, v) && ((dragSpeed = static_cast<float>(v)), true);
    } else if (key == "tolerance") {
      // Zero is refused here, unlike for the other keys: the smallest tolerance is 0.05.
      ok = ParseNumber(value, 0.05, 20, v) && ((aimTolerance = static_cast<float>(v)), true);
    } else if (key == "early") {
      ok = ParseNumber(value, 0, 1, v) && ((earlyRelease = static_cast<float>(v)), true);
    } else if (key == "behind") {
      ok = ParseNumber(value, 0, 1, v) && ((missBehind = static_cast<float>(v)), true);
    } else {
      error = "unknown bot parameter '" + key + "' (reaction, choice, aim, drag, tolerance, early, behind)";
      return false;
    }
    if (!ok) {
      error = "bot parameter " + key + ": '" + value + "' is not a number in its range";
      return false;
    }
    // One plus marks a changed preset: "casual" becomes "casual+" however many values follow.
    if (name.find('+') == std::string::npos) name += "+";
  }
  return true;
}

std::string BotSkill::Describe() const {
  char buf[256];
  std::snprintf(buf, sizeof buf, "reaction=%g,choice=%g,aim=%g,drag=%g,tolerance=%g,early=%g,behind=%g", reaction,
                choiceTime, aimError, dragSpeed, aimTolerance, earlyRelease, missBehind);
  return buf;
}
