/*
 * Runs the analytics service in a test engine and reads back the outboxes, the files of one JSON
 * record per line in which the attribution, stats and social SDKs note each call. Once started,
 * the service passes events to the first two at once, but holds them for the social SDK until its
 * initialisation succeeds. Later tests cover the credentials, read from a file with environment
 * variables on top, and then the writing of outboxes itself. The data folder and the variables
 * must be set before the service's first frame, which starts the SDKs.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/FieldConfig.h"
#include "kit/FileKit.h"
#include "kit/OutputPaths.h"
#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Registry.h"
#include "platform/device/AnalyticsCredentials.h"
#include "platform/device/AttributionSdk.h"
#include "platform/device/Outbox.h"
#include "platform/device/SocialSdk.h"
#include "platform/device/StatsSdk.h"
#include "services/analytics/AnalyticsService.h"

using Services::Analytics::AnalyticsService;
namespace fs = std::filesystem;

namespace {

// Cleared before and after each test, so that neither the caller's shell nor an earlier test can
// supply a setting.
const char* const kCredentialVariables[] = {"BEAMGAME_CREDENTIALS", "BEAMGAME_DEV_KEY", "BEAMGAME_IOS_APP_ID",
                                            "BEAMGAME_STATS_KEY", "BEAMGAME_STATS_SECRET"};

// Gives each test its own temporary folder, with the outboxes under data and the credentials file
// beside it, so a search through the data folder does not come across the credentials file itself.
class AnalyticsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Application::SetPersistentDataPath(_dir + "/data");
    for (const char* v : kCredentialVariables) unsetenv(v);
    // Never the developer's own file.
    WriteCredentials("{}");
    // Must come after the loop above, which would otherwise clear the path again.
    setenv("BEAMGAME_CREDENTIALS", CredentialsPath().c_str(), 1);
    MakeScene();
  }
  void TearDown() override {
    EngineTest::TearDown();
    for (const char* v : kCredentialVariables) unsetenv(v);
  }

  std::string CredentialsPath() const { return _dir + "/credentials.json"; }
  // Opening the file empties it, so a later call replaces the text from SetUp. The stream is a
  // temporary and closes at the end of the statement, so the text is on disk before anything reads
  // it.
  void WriteCredentials(const std::string& text) { std::ofstream(CredentialsPath()) << text; }

  // A service on a scene object, configured and started by the next frame.
  AnalyticsService* AddService(bool isDebug) {
    SceneObject* o = SceneObject::Create("Services");
    auto* s = o->AddComponent<AnalyticsService>();
    // Set before any frame has run, because the service reads its configuration when it starts in
    // the first one.
    cfg::Set(s, "_isDebug", cfg::Bool(isDebug));
    return s;
  }

  // A missing file gives an empty list. A torn or joined line makes the parser throw, which fails
  // the test, so each use also checks that the outbox holds whole records.
  static std::vector<nlohmann::json> Records(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
  }
  // Each record as "op" or "op name", in file order.
  static std::vector<std::string> Ops(const std::string& path) {
    std::vector<std::string> out;
    for (const auto& r : Records(path)) {
      // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
      // returns void.
      EXPECT_TRUE(r.contains("time") && r.contains("utc")) << r.dump();
      std::string op = r["op"];
      if (r.contains("name")) op += " " + r["name"].get<std::string>();
      out.push_back(op);
    }
    return out;
  }
  // Keeps the records that carry a name: Ops puts a space only before a name, so calls such as
  // "init" or "start_session" drop out.
  static std::vector<std::string> Events(const std::string& path) {
    std::vector<std::string> out;
    for (const std::string& op : Ops(path))
      if (op.find(' ') != std::string::npos) out.push_back(op);
    return out;
  }

  // Declared before _dir, which is initialised from it: members are built in the order of their
  // declaration.
  TempFolder _folder{"analytics"};
  const std::string _dir = _folder.string();
  using Lines = std::vector<std::string>;
};

// The parameter is the service's debug setting.
class AnalyticsStartUp : public AnalyticsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AnalyticsStartUp, InitialisesEveryProviderThenReportsGameStart) {
  const bool isDebug = GetParam();
  AddService(isDebug);
  engine->Frame();

  EXPECT_EQ(Ops(AttributionSdk::OutboxPath()), (Lines{"set_debug_mode", "init", "start", "event Game_Start"}));
  // The first record is the debug switch, made before init, and it must carry the service's
  // setting.
  EXPECT_EQ(Records(AttributionSdk::OutboxPath())[0]["on"], isDebug);
  EXPECT_EQ(Ops(StatsSdk::OutboxPath()), (Lines{"set_log_output", "init", "custom_event Game_Start"}));
  EXPECT_EQ(Records(StatsSdk::OutboxPath())[0]["on"], isDebug);
  // The social SDK is still initialising: Game_Start waits.
  EXPECT_EQ(Ops(SocialSdk::OutboxPath()), (Lines{"init_request"}));

  const auto& log = Log::Entries();
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(Log::Contains("LogEvent: Game_Start"));

  // The answer to the social SDK's request takes further frames; when it comes, the app is
  // activated first and the waiting event follows.
  engine->Frames(2);
  EXPECT_EQ(Ops(SocialSdk::OutboxPath()),
            (Lines{"init_request", "init_result", "activate_app", "app_event Game_Start"}));
}

INSTANTIATE_TEST_SUITE_P(Services, AnalyticsStartUp, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Debug") : std::string("Release"); });

TEST_F(AnalyticsTest, SocialEventsQueuedDuringInitialisationAreSentOnceInOrder) {
  // Three frames leave room to log two events and to pause and resume before the first answer
  // arrives.
  SocialSdk::SetInitDelayFrames(3);
  AnalyticsService* service = AddService(false);
  engine->Frame();
  service->LogEvent("Level_Started");
  service->LogEvent("Level_Completed", {{"level", "3"}});
  // A resume while the first attempt runs starts a second one: two successful completions.
  Application::SetPaused(true);
  Application::SetPaused(false);
  EXPECT_EQ(SocialSdk::PendingInits(), 2);
  engine->Frames(5);

  // The first success sends the three waiting events and empties the queue; the second only
  // activates the app again, so no event appears twice.
  EXPECT_EQ(Ops(SocialSdk::OutboxPath()),
            (Lines{"init_request", "init_request", "init_result", "activate_app", "app_event Game_Start",
                   "app_event Level_Started", "app_event Level_Completed", "init_result", "activate_app"}));
  // Record 6 is Level_Completed: two requests, a result, the activation and two earlier events
  // come before it.
  EXPECT_EQ(Records(SocialSdk::OutboxPath())[6]["params"], (nlohmann::json{{"level", "3"}}));

  // Initialised: events go straight through.
  service->LogEvent("Level_Failed");
  // No frame has run since the call, so the event was written at once and not queued.
  EXPECT_EQ(Events(SocialSdk::OutboxPath()).back(), "app_event Level_Failed");
  EXPECT_EQ(Events(AttributionSdk::OutboxPath()),
            (Lines{"event Game_Start", "event Level_Started", "event Level_Completed", "event Level_Failed"}));
}

// A failed attempt is not repeated by later frames; the resume makes the next one. When that
// succeeds, Game_Start from start-up and the event logged after the failure are both delivered,
// oldest first.
TEST_F(AnalyticsTest, FailedSocialInitialisationKeepsEventsUntilAResumeSucceeds) {
  SocialSdk::SetInitFails(true);
  AnalyticsService* service = AddService(false);
  engine->Frames(3);
  service->LogEvent("Level_Started");
  EXPECT_TRUE(Events(SocialSdk::OutboxPath()).empty());
  EXPECT_EQ(Records(SocialSdk::OutboxPath()).back()["ok"], false);
  EXPECT_TRUE(Log::Contains("Social SDK failed to initialise"));

  SocialSdk::SetInitFails(false);
  Application::SetPaused(true);
  Application::SetPaused(false);
  engine->Frames(2);
  EXPECT_EQ(Events(SocialSdk::OutboxPath()), (Lines{"app_event Game_Start", "app_event Level_Started"}));
}

TEST_F(AnalyticsTest, PauseEndsAndResumeStartsAStatsSessionAndActivatesTheSocialApp) {
  AddService(false);
  engine->Frames(3);
  ASSERT_TRUE(SocialSdk::IsInitialized());
  // Remembered so that the comparison at the end covers only what the pause and resume add.
  const size_t socialBefore = Ops(SocialSdk::OutboxPath()).size();

  // SetPaused reaches the service within the call, so the session can be checked without running a
  // frame.
  Application::SetPaused(true);
  EXPECT_FALSE(StatsSdk::SessionActive());
  EXPECT_EQ(Ops(StatsSdk::OutboxPath()).back(), "end_session");
  Application::SetPaused(false);
  EXPECT_TRUE(StatsSdk::SessionActive());
  EXPECT_EQ(Ops(StatsSdk::OutboxPath()).back(), "start_session");
  Lines social = Ops(SocialSdk::OutboxPath());
  // The pause leaves no trace in the social outbox; the resume adds exactly one activation.
  EXPECT_EQ(Lines(social.begin() + static_cast<long>(socialBefore), social.end()), (Lines{"activate_app"}));
}

TEST_F(AnalyticsTest, EventBeforeTheFirstFrameIsOnlyLoggedAndParametersAreLoggedLineByLine) {
  // The scene has no service, so Instance creates one on an object named after the full type.
  AnalyticsService* service = AnalyticsService::Instance();
  EXPECT_EQ(service->GetObject()->Name(), "Services.Analytics.AnalyticsService");
  service->LogEvent("Early");
  EXPECT_TRUE(Log::Contains("LogEvent: Early"));
  engine->Frame();
  // "Early" is not delivered late: an event logged before the service has started is not kept for
  // the SDKs.
  EXPECT_EQ(Events(AttributionSdk::OutboxPath()), (Lines{"event Game_Start"}));

  service->LogEvent("X", {{"level", "3"}, {"mode", "hard"}});
  EXPECT_TRUE(Log::Contains("LogEvent: X\nlevel:3,\nmode:hard,\n"));
  // The stats SDK records parameters as a list of pairs, the attribution SDK as an object. The
  // list is parsed from text because a braced list of string pairs would become an object in
  // nlohmann::json.
  EXPECT_EQ(Records(StatsSdk::OutboxPath()).back()["params"],
            nlohmann::json::parse(R"([["level","3"],["mode","hard"]])"));
  EXPECT_EQ(Records(AttributionSdk::OutboxPath()).back()["params"], (nlohmann::json{{"level", "3"}, {"mode", "hard"}}));
}

// No folder can be created below a plain file, so each attempt to write an outbox fails, at
// start-up and for both events.
TEST_F(AnalyticsTest, UnwritableOutboxIsReportedOnceAndTheGameGoesOn) {
  // The data folder is taken by a plain file.
  std::ofstream(_dir + "/blocked") << "x";
  Application::SetPersistentDataPath(_dir + "/blocked");
  AnalyticsService* service = AddService(false);
  engine->Frames(3);
  service->LogEvent("Level_Started");
  service->LogEvent("Level_Started");
  int outboxErrors = 0;
  // An entry stands for `count` occurrences, so the counts are added up; counting entries alone
  // would miss repeats folded into one.
  for (const auto& e : Log::Entries())
    if (e.level == Log::Level::Error && e.text.find(AttributionSdk::OutboxPath()) != std::string::npos)
      outboxErrors += e.count;
  EXPECT_EQ(outboxErrors, 1);
  EXPECT_TRUE(Log::Contains("LogEvent: Level_Started"));
}

// ---------------------------------------------------------------------------------------------
// Credentials

TEST_F(AnalyticsTest, CredentialsReachTheSdksButNeverTheLogOrTheOutboxes) {
  // These have the accepted form: 22 letters and digits for the DevKey, a lower-case GUID for the
  // StatsKey and 32 letters and digits for either secret.
  const std::string devKey = "Ab8On6Qx8Gc4Hk3Jq5Uq0V";
  const std::string statsKey = "3f2b8c1e-9d4a-4e7b-a6c5-0f1e2d3c4b5a";
  const std::string fileSecret = "Zy9Xw8Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0Fe";
  const std::string envSecret = "Qw9Nl3Ok1Ni2Jn4Vf1Es8Dg0Ka0Gw2Aa";
  WriteCredentials(R"({"DevKey": ")" + devKey + R"(", "IosAppId": "", "StatsKey": ")" + statsKey +
                   R"(", "StatsSecret": ")" + fileSecret + R"("})");
  // The file and the environment hold different secrets, so the check below can tell which of them
  // was used.
  setenv("BEAMGAME_STATS_SECRET", envSecret.c_str(), 1);

  // Debug output is on, and the run takes in start-up, an event, a pause and a resume, so the
  // search below covers what each of them writes.
  AnalyticsService* service = AddService(true);
  engine->Frames(3);
  service->LogEvent("Level_Completed", {{"level", "1"}});
  Application::SetPaused(true);
  Application::SetPaused(false);
  engine->Frame();

  EXPECT_TRUE(AttributionSdk::InitialisedWith(devKey, ""));
  // The environment overrides the file.
  EXPECT_TRUE(StatsSdk::InitialisedWith(statsKey, envSecret));
  // The empty IosAppId counts as not given rather than as a mistake.
  EXPECT_EQ(Log::ErrorCount(), 0);
  EXPECT_FALSE(Log::Contains("not configured"));

  // The file's secret is included although the environment replaced it: a value that is not used
  // must stay out as well.
  const std::vector<std::string> secrets = {devKey, statsKey, fileSecret, envSecret};
  for (const auto& entry : Log::Entries())
    for (const auto& s : secrets) EXPECT_EQ(entry.text.find(s), std::string::npos) << entry.text;
  int files = 0;
  for (const auto& f : fs::recursive_directory_iterator(_dir + "/data")) {
    if (!f.is_regular_file()) continue;
    ++files;
    std::stringstream text;
    text << std::ifstream(f.path()).rdbuf();
    for (const auto& s : secrets) EXPECT_EQ(text.str().find(s), std::string::npos) << f.path();
  }
  // One outbox for each SDK. Without the count, the search would also pass if it had found no
  // files.
  EXPECT_EQ(files, 3);
}

// One refused setting, given through the file or, if `variable` is set, through the environment.
// `value` is the text to search for in the log, so it has to match what the file or variable
// holds.
struct BadCredential {
  const char* label;
  const char* file;      // credentials file text
  const char* variable;  // or an environment variable set to `value`
  const char* value;     // the value that must stay out of the log
  const char* setting;   // what the error must name
};
// GoogleTest finds this by argument type and shows the label for a case; otherwise it would print
// the raw bytes of the struct.
void PrintTo(const BadCredential& c, std::ostream* os) { *os << c.label; }

class BadCredentials : public AnalyticsTest, public ::testing::WithParamInterface<BadCredential> {};

TEST_P(BadCredentials, AreRefusedNamingTheSettingButNotTheValue) {
  const BadCredential& c = GetParam();
  WriteCredentials(c.file);
  // The file and the variable must both be in place before Get is called, which reads them.
  if (c.variable) setenv(c.variable, c.value, 1);

  const AnalyticsCredentials& creds = AnalyticsCredentials::Get();
  ASSERT_GE(Log::ErrorCount(), 1);
  // The errors are joined because the setting and its source may be named in different entries.
  std::string errors;
  for (const auto& e : Log::Entries())
    if (e.level == Log::Level::Error) errors += e.text + "\n";
  EXPECT_NE(errors.find(c.setting), std::string::npos) << errors;
  // The error must also say where the value came from: the variable's name if one was used, else
  // the path of the file.
  EXPECT_NE(errors.find(c.variable ? c.variable : CredentialsPath().c_str()), std::string::npos) << errors;
  // Covers entries of every level, since a warning or plain message could give the value away just
  // as well.
  for (const auto& e : Log::Entries()) EXPECT_EQ(e.text.find(c.value), std::string::npos) << e.text;
  // A refused value is never handed on.
  EXPECT_EQ(creds.DevKey.find(c.value), std::string::npos);
  EXPECT_EQ(creds.StatsKey.find(c.value), std::string::npos);
  EXPECT_EQ(creds.StatsSecret.find(c.value), std::string::npos);
}

// Each case departs from the accepted form in one way: a DevKey of 21 characters instead of 22, a
// secret of 33 instead of 32, a GUID whose first dash comes one place late. The broken file leaves
// a value without quotes, where a parser's own message might quote the text it stopped at.
INSTANTIATE_TEST_SUITE_P(
    Services, BadCredentials,
    ::testing::Values(
        BadCredential{"ShortDevKey", R"({"DevKey": "Ab3De6Gh9Jk2Mn5Pq8St1"})", nullptr, "Ab8On6Qx8Gc4Hk3Jq5Uq0",
                      "DevKey"},
        BadCredential{"DevKeyWithPunctuation", R"({"DevKey": "Ab3De6Gh9Jk2Mn5Pq8St-V"})", nullptr,
                      "Ab3De6Gh9Jk2Mn5Pq8St-V", "DevKey"},
        BadCredential{"UppercaseGuid", R"({"StatsKey": "3F2B8C1E-9D4A-4E7B-A6C5-0F1E2D3C4B5A"})", nullptr,
                      "3F2B8C1E-9D4A-4E7B-A6C5-0F1E2D3C4B5A", "StatsKey"},
        BadCredential{"GuidWrongGroups", R"({"StatsKey": "3f2b8c1e9-d4a-4e7b-a6c5-0f1e2d3c4b5a"})", nullptr,
                      "3f2b8c1e9-d4a-4e7b-a6c5-0f1e2d3c4b5a", "StatsKey"},
        BadCredential{"LongSecret", R"({"StatsSecret": "Zy9Xw8Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0FeD"})", nullptr,
                      "Zy9Xw8Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0FeD", "StatsSecret"},
        BadCredential{"SecretFromEnvironment", "{}", "BEAMGAME_STATS_SECRET", "Zy9Xw8Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0F!",
                      "StatsSecret"},
        BadCredential{"NotAString", R"({"DevKey": 123456789012345678})", nullptr, "123456789012345678", "DevKey"},
        BadCredential{"BrokenFile", "{\"StatsSecret\": \"Zy9Xw8Vu7Ts6Rq5Po4Nm3Lk2Ji1Hg0Fe\",\n \"DevKey\": Ab3De6",
                      nullptr, "Ab3De6", "not valid JSON"}),
    [](const auto& info) { return std::string(info.param.label); });

// A hostile credentials file gives one error line naming the file and what is wrong, never
// a secret, and the run goes on without the settings.
TEST_F(AnalyticsTest, HostileCredentialsFilesGiveOneLineAndNoSettings) {
  // `make` puts something at the credentials path, which need not be a regular file; `line` must
  // match the rest of the log entry exactly.
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* line;  // after "<path>"
  };
  // 1e400 is valid JSON but exceeds the largest double, about 1.8e308. Opening a FIFO to read
  // would wait for a writer and /dev/zero never ends, so both have to be refused by their type.
  // The last file holds over 100000 bytes against a limit of 65536.
  const Case cases[] = {
      {"a number beyond a double",
       [](const std::string& p) { std::ofstream(p) << R"({"DevKey": "Ab3De6Gh9Jk2Mn5Pq8St1V", "x": 1e400})"; },
       ": credentials file holds a number out of range"},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       ": credentials file cannot be read: is not a regular file"},
      {"a link to an endless device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       ": credentials file cannot be read: is not a regular file"},
      {"far too large",
       [](const std::string& p) { std::ofstream(p) << "{\"DevKey\": \"" << std::string(100000, 'a') << "\"}"; },
       ": credentials file cannot be read: larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What the previous case left must go first: mkfifo and create_symlink fail if the path
    // exists. Removing a link takes away the link, not the device behind it.
    std::filesystem::remove(CredentialsPath());
    c.make(CredentialsPath());
    // Assigning the new engine directly would build it while the old one still exists, so the old
    // one is destroyed first. The checks below count on the fresh engine to have the credentials
    // read again and the log start empty.
    engine.reset();
    engine = std::make_unique<Engine>();
    Log::SetEcho(false, false);
    EXPECT_TRUE(AnalyticsCredentials::Get().DevKey.empty());
    ASSERT_FALSE(Log::Entries().empty());
    EXPECT_EQ(Log::Entries()[0].text, CredentialsPath() + c.line);
  }
}

// A run killed mid-write leaves a torn last line; the next record cuts it off rather than
// joining it. An outbox never sent is moved aside at its cap instead of growing for ever.
TEST_F(AnalyticsTest, OutboxesKeepWholeLinesAndStayWithinTheirCap) {
  const std::string path = device::OutboxPath("test.jsonl");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The second record has no closing quote, brace or newline, as if the write had stopped there.
  std::ofstream(path) << "{\"op\":\"whole\"}\n{\"op\":\"tor";
  device::AppendToOutbox("test.jsonl", "next");
  auto records = Records(path);
  // Two records, not three: the torn one is gone and the new one stands on a line of its own.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["op"], "whole");
  EXPECT_EQ(records[1]["op"], "next");

  const std::string pad(1000, 'x');
  // 1200 records of more than 1000 bytes each come to over 1.2 million bytes, past the cap of
  // 1048576, so the outbox is moved aside to ".1" at least once on the way.
  for (int i = 0; i < 1200; ++i) device::AppendToOutbox("test.jsonl", "pad", {{"pad", pad}, {"i", i}});
  EXPECT_LE(std::filesystem::file_size(path), 1u << 20);
  EXPECT_LE(std::filesystem::file_size(path + ".1"), 1u << 20);
  auto last = Records(path);
  ASSERT_FALSE(last.empty());
  // The newest record is in the live file, not in the one moved aside.
  EXPECT_EQ(last.back()["i"], 1199);
  EXPECT_EQ(Log::ErrorCount(), 0);
}

// An outbox is rewritten through a temporary file and a rename, so only a regular file (or a
// new one) takes records: a FIFO, a folder or a link to a device is left as it was, with one
// line saying so. A file-size limit fails the record, said once, and leaves the outbox whole.
TEST_F(AnalyticsTest, OutboxesAreOnlyRegularFilesAndAFailedWriteLeavesThemWhole) {
  for (const auto& c : outputkit::NotRegularFiles()) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string(c.name) + ".jsonl", path = device::OutboxPath(file);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    c.make(path);
    // symlink_status looks at the link itself, not at its target. Comparing the type afterwards
    // shows that no rename put a regular file in its place.
    const auto type = std::filesystem::symlink_status(path).type();
    Log::Clear();
    // Three attempts, but one error: a path that stays unusable is reported the first time only.
    for (int i = 0; i < 3; ++i) device::AppendToOutbox(file, "op");
    EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    ASSERT_EQ(Log::ErrorCount(), 1);
    EXPECT_EQ(Log::Entries().back().text, "analytics outbox " + path + ": " + c.why);
  }

  const std::string path = device::OutboxPath("limited.jsonl");
  device::AppendToOutbox("limited.jsonl", "before");
  const std::string before = filekit::ReadAll(path);
  ASSERT_FALSE(before.empty());
  Log::Clear();
  {
    // Ten bytes of room cannot hold a record with 100 characters of padding. The block ends the
    // life of the limit before the checks that follow.
    outputkit::FileSizeLimit limit(before.size() + 10);
    ASSERT_TRUE(limit.Set());
    device::AppendToOutbox("limited.jsonl", "past the limit", {{"pad", std::string(100, 'x')}});
  }
  EXPECT_EQ(filekit::ReadAll(path), before);
  ASSERT_EQ(Log::ErrorCount(), 1);
  EXPECT_EQ(Log::Entries().back().text, "analytics outbox " + path + ": write failed (File too large)");
  // The failed write must also clear away its temporary file, which would carry ".tmp-" in its
  // name.
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
    EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos) << e.path();
}

// The word without quotes stands on the second line, hence ":2:" after the path. The column that
// follows is not pinned to a number.
TEST_F(AnalyticsTest, BrokenCredentialsFileErrorGivesLineAndColumn) {
  WriteCredentials("{\n  \"DevKey\": oops\n}");
  AnalyticsCredentials::Get();
  EXPECT_TRUE(Log::Contains(CredentialsPath() + ":2:")) << (Log::Entries().empty() ? "" : Log::Entries()[0].text);
}

}  // namespace
