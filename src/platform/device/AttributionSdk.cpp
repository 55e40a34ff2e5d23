/*
 * Turns every attribution call that changes state or reports something into one JSON record in the
 * outbox, keeping settings and credentials in g_state. A setter updates the state before it
 * records, so turning debug on echoes its own record while turning it off does not. No order of
 * calls is enforced: Start and SendEvent record the same way before Init.
 */
#include "platform/device/AttributionSdk.h"

#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/device/Outbox.h"

namespace {
constexpr const char* kOutbox = "attribution.jsonl";

struct State {
  bool debug = false;
  bool initialised = false;
  bool started = false;
  std::string devKey, appId;
};
RunScoped<State> g_state;

void Record(const std::string& op, nlohmann::json fields = nlohmann::json::object()) {
  if (g_state.Get().debug) {
    std::string line = "[attribution] " + op;
    // A "name" field must hold a string, since get<std::string> throws on any other JSON type.
    if (fields.contains("name")) line += " " + fields["name"].get<std::string>();
    Log::Info(line);
  }
  device::AppendToOutbox(kOutbox, op, std::move(fields));
}
}  // namespace

void AttributionSdk::SetDebugMode(bool on) {
  g_state.Get().debug = on;
  Record("set_debug_mode", {{"on", on}});
}

void AttributionSdk::Init(const std::string& devKey, const std::string& appId) {
  State& s = g_state.Get();
  s.devKey = devKey;
  s.appId = appId;
  s.initialised = true;
  Record("init", {{"devKeyGiven", !devKey.empty()}, {"appIdGiven", !appId.empty()}});
}

void AttributionSdk::Start() {
  g_state.Get().started = true;
  Record("start");
}

void AttributionSdk::SendEvent(const std::string& eventName, const std::map<std::string, std::string>* params) {
  // With no map "params" stays null, which a reader can tell from an empty map, written as {}.
  nlohmann::json fields = {{"name", eventName}, {"params", nullptr}};
  if (params) fields["params"] = *params;
  Record("event", std::move(fields));
}

std::string AttributionSdk::OutboxPath() { return device::OutboxPath(kOutbox); }
bool AttributionSdk::DebugMode() { return g_state.Get().debug; }
bool AttributionSdk::InitialisedWith(const std::string& devKey, const std::string& appId) {
  const State& s = g_state.Get();
  return s.initialised && s.devKey == devKey && s.appId == appId;
}
