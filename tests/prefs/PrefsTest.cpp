#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

int WarningCount() {
  int n = 0;
  for (auto& e : Log::Entries()) n += e.level == Log::Level::Warning;
  return n;
}

// Restores an environment variable when the test ends.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : _name(name) {
    if (const char* v = std::getenv(name)) _old = v;
  }
  ~EnvGuard() {
    if (_old)
      ::setenv(_name, _old->c_str(), 1);
    else
      ::unsetenv(_name);
  }
  void Set(const char* v) {
    if (v)
      ::setenv(_name, v, 1);
    else
      ::unsetenv(_name);
  }

 private:
  const char* _name;
  std::optional<std::string> _old;
};

class PrefsFile : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    dir = _folder.Path();
    file = dir / "prefs.json";
    Prefs::SetPath(file.string());
  }
  void TearDown() override { EngineTest::TearDown(); }
  // Ends this run (flushing at shutdown as a normal exit does) and starts the next.
  void Restart() {
    engine.reset();
    engine = std::make_unique<Engine>();
    AddGameSystems(*engine);
    Prefs::SetPath(file.string());
  }
  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  TempFolder _folder{"prefs"};
  fs::path dir, file;
};

}  // namespace

TEST_F(PrefsFile, ValuesAndTheirTypesSurviveARestart) {
  const std::vector<std::pair<std::string, int32_t>> ints = {
      {"zero", 0}, {"minusOne", -1}, {"min", INT32_MIN}, {"max", INT32_MAX}, {"dotted.key \"q\"", 7}};
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"empty", ""}, {"Money", "120"}, {"quotes", "a \"b\" \\ c\nd\te"}, {"unicode", "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93"}};
  for (auto& [k, v] : ints) Prefs::SetInt(k, v);
  for (auto& [k, v] : strings) Prefs::SetString(k, v);
  Prefs::SetInt("deleted", 5);
  Prefs::Save();
  Prefs::DeleteKey("deleted");
  Prefs::SetInt("unsavedAtExit", 3);  // written by the shutdown flush
  EXPECT_TRUE(Prefs::HasUnsavedChanges());

  Restart();
  for (auto& [k, v] : ints) {
    EXPECT_EQ(Prefs::GetInt(k, 99), v) << k;
    EXPECT_EQ(Prefs::GetString(k, "none"), "none") << k << " must stay an int";
  }
  for (auto& [k, v] : strings) {
    EXPECT_EQ(Prefs::GetString(k, "none"), v) << k;
    EXPECT_EQ(Prefs::GetInt(k, 99), 99) << k << " must stay a string";
  }
  EXPECT_FALSE(Prefs::HasKey("deleted"));
  EXPECT_EQ(Prefs::GetInt("unsavedAtExit"), 3);
  EXPECT_FALSE(Prefs::HasUnsavedChanges());
  EXPECT_EQ(WarningCount(), 0);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"prefs.json"});  // no temporary left behind
}

TEST_F(PrefsFile, SaveCreatesMissingFoldersAndAFailedSaveKeepsTheValues) {
  fs::path nested = dir / "a" / "b" / "prefs.json";
  Prefs::SetPath(nested.string());
  Prefs::SetInt("k", 1);
  Prefs::Save();
  EXPECT_TRUE(fs::exists(nested));

  // A folder that cannot exist: its parent is a regular file.
  WriteAll(dir / "plain", "x");
  Prefs::SetPath((dir / "plain" / "prefs.json").string());
  Prefs::SetInt("k", 2);
  Prefs::Save();
  Prefs::SetInt("k", 3);
  Prefs::Save();
  EXPECT_EQ(WarningCount(), 1);
  EXPECT_TRUE(Log::Contains((dir / "plain" / "prefs.json").string()));
  EXPECT_EQ(Prefs::GetInt("k"), 3);
  EXPECT_TRUE(Prefs::HasUnsavedChanges());
}

TEST_F(PrefsFile, UnreadableFileIsKeptAsideWithOneWarningAndTheRunStartsWithDefaults) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"truncated", "{\"ints\": {\"CurrentLevel\": 4"},
      {"not an object", "[1, 2]"},
      {"int as text", R"({"ints": {"CurrentLevel": "4"}})"},
      {"int out of range", R"({"ints": {"CurrentLevel": 4294967296}})"},
      {"string as number", R"({"strings": {"Money": 120}})"},
      {"ints not an object", R"({"ints": 3})"},
      {"binary", std::string("\x00\xff\x13garbage", 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteAll(file, c.text);
    Restart();
    Log::Clear();
    EXPECT_EQ(Prefs::GetInt("CurrentLevel", -7), -7);
    EXPECT_EQ(Prefs::GetString("Money", "0"), "0");
    ASSERT_EQ(WarningCount(), 1);
    EXPECT_NE(Log::Entries()[0].text.find(file.string()), std::string::npos);
    EXPECT_EQ(ReadAll(dir / "prefs.json.corrupt"), c.text);

    // The run goes on normally and the next one starts clean.
    Prefs::SetInt("CurrentLevel", 2);
    Prefs::Save();
    Restart();
    Log::Clear();
    EXPECT_EQ(Prefs::GetInt("CurrentLevel"), 2);
    EXPECT_EQ(WarningCount(), 0);
    EXPECT_EQ(ReadAll(dir / "prefs.json.corrupt"), c.text);
  }
}

TEST_F(PrefsFile, ASecondCorruptFileDoesNotReplaceTheFirstCopy) {
  WriteAll(file, "first");
  EXPECT_FALSE(Prefs::HasKey("x"));
  Restart();
  WriteAll(file, "second");
  EXPECT_FALSE(Prefs::HasKey("x"));
  EXPECT_EQ(ReadAll(dir / "prefs.json.corrupt"), "first");
  EXPECT_EQ(ReadAll(dir / "prefs.json.corrupt.1"), "second");
}

TEST_F(PrefsFile, AFolderInPlaceOfTheFileIsMovedAside) {
  fs::create_directories(file / "inner");
  EXPECT_EQ(Prefs::GetInt("k", 4), 4);
  EXPECT_EQ(WarningCount(), 1);
  EXPECT_TRUE(fs::is_directory(dir / "prefs.json.corrupt" / "inner"));
  Prefs::SetInt("k", 5);
  Prefs::Save();
  Restart();
  EXPECT_EQ(Prefs::GetInt("k"), 5);
}

TEST_F(EngineTest, TheFileComesFromTheFlagTheEnvironmentOrTheConfigFolder) {
  EnvGuard prefsEnv("BEAMGAME_PREFS"), xdg("XDG_CONFIG_HOME"), home("HOME");
  struct Case {
    const char* flag;
    const char* env;
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/f/p.json", "/e/p.json", "/x", "/h", "/f/p.json"},
      {nullptr, "/e/p.json", "/x", "/h", "/e/p.json"},
      {nullptr, nullptr, "/x", "/h", "/x/beamgame/prefs.json"},
      {nullptr, "", "", "/h", "/h/.config/beamgame/prefs.json"},
      {nullptr, nullptr, "relative", "/h", "/h/.config/beamgame/prefs.json"},
  };
  for (const Case& c : cases) {
    prefsEnv.Set(c.env);
    xdg.Set(c.xdg);
    home.Set(c.home);
    Prefs::SetPath(c.flag ? c.flag : "");
    EXPECT_EQ(Prefs::Path(), c.expected);
  }
  Prefs::SetMemoryOnly();
  EXPECT_EQ(Prefs::Path(), "");
  // A new headless run keeps to memory until told otherwise, whatever the environment says.
  engine.reset();
  engine = std::make_unique<Engine>();
  AddGameSystems(*engine);
  prefsEnv.Set("/e/p.json");
  EXPECT_EQ(Prefs::Path(), "");
  Prefs::SetInt("k", 1);
  Prefs::Save();
  EXPECT_FALSE(Prefs::HasUnsavedChanges());
}

// A child flushes changing values as fast as it can and is killed at random moments; every
// time the file must hold one complete state, never older than the last one seen.
TEST_F(PrefsFile, AKilledWriterNeverLeavesATornFile) {
  auto writeState = [](int n) {
    Prefs::SetInt("counter", n);
    Prefs::SetString("text", std::string(static_cast<size_t>(n % 4000), static_cast<char>('a' + n % 26)));
    Prefs::SetInt("check", n * 7);
  };
  writeState(0);
  Prefs::Save();

  std::mt19937 rng(12345);
  int last = 0;
  for (int round = 0; round < 50; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Prefs::SetPath(file.string());
      for (int n = Prefs::GetInt("counter") + 1;; ++n) {
        writeState(n);
        Prefs::Save();
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(200, 15000)(rng));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    Log::Clear();
    Prefs::SetPath(file.string());
    ASSERT_TRUE(Prefs::HasKey("counter")) << "round " << round;
    int n = Prefs::GetInt("counter");
    EXPECT_EQ(WarningCount(), 0) << "round " << round;
    EXPECT_GE(n, last);
    EXPECT_EQ(Prefs::GetInt("check"), n * 7);
    EXPECT_EQ(Prefs::GetString("text"), std::string(static_cast<size_t>(n % 4000), static_cast<char>('a' + n % 26)));
    last = n;
  }
  EXPECT_GT(last, 0);
  EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));
}
