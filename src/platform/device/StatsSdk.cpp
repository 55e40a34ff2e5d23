/*
 * Records statistics calls as JSON lines in the outbox and tracks log output, credentials and
 * whether a session is open. Init stores the keys and opens the first session, and StartSession
 * and EndSession then flip the same flag. None of them checks the current state, so a repeated
 * call is recorded again. Events are recorded whether or not a session is open.
 */
#include "platform/device/StatsSdk.h"

#include "platform/core/Log.h"
#include "platform/core/RunScoped.h"
#include "platform/device/Outbox.h"

namespace {
constexpr const char* kOutbox = "stats.jsonl";

struct State {
  bool logOutput = false;
  bool initialised = false;
  bool session = false;
  std::string appKey, secretKey;
};
RunScoped<State> g_state;

// Echoes the operation, with its "name" field if it has one, when log output is on. That field
// must be a string, or get<std::string> throws.
void Record(const std::string& op, nlohmann::json fields = nlohmann::json::object()) {
  if (g_state.Get().logOutput) {
    std::string line = "[stats] " + op;
    if (fields.contains("name")) line += " " + fields["name"].get<std::string>();
    Log::Info(line);
  }
  device::AppendToOutbox(kOutbox, op, std::move(fields));
}
}  // namespace

void StatsSdk::SetLogOutput(bool on) {
  g_state.Get().logOutput = on;
  Record("set_log_output", {{"on", on}});
}

void StatsSdk::Init(const std::string& appKey, const std::string& secretKey) {
  State& s = g_state.Get();
  s.appKey = appKey;
  s.secretKey = secretKey;
  s.initialised = true;
  // A statistics SDK opens its first session when it is initialised.
  s.session = true;
  Record("init", {{"appKeyGiven", !appKey.empty()}, {"secretKeyGiven", !secretKey.empty()}});
}

void StatsSdk::EndSession() {
  g_state.Get().session = false;
  Record("end_session");
}

void StatsSdk::StartSession() {
  g_state.Get().session = true;
  Record("start_session");
}

void StatsSdk::CustomEvent(const std::string& eventName) { Record("custom_event", {{"name", eventName}}); }

void StatsSdk::CustomEvent(const std::string& eventName, const ParameterSet& params) {
  // Pairs go into an array rather than an object, which keeps their order and repeated keys: a=1
  // then a=2 becomes [["a","1"],["a","2"]].
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [k, v] : params.Entries()) list.push_back({k, v});
  Record("custom_event", {{"name", eventName}, {"params", std::move(list)}});
}

std::string StatsSdk::OutboxPath() { return device::OutboxPath(kOutbox); }
bool StatsSdk::LogOutput() { return g_state.Get().logOutput; }
bool StatsSdk::SessionActive() { return g_state.Get().session; }
// False until Init has run, even when both arguments are empty like the untouched state.
bool StatsSdk::InitialisedWith(const std::string& appKey, const std::string& secretKey) {
  const State& s = g_state.Get();
  return s.initialised && s.appKey == appKey && s.secretKey == secretKey;
}
