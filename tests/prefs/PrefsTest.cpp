#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include "kit/FileKit.h"
#include "kit/TempFolder.h"
#include "kit/TestEngine.h"
#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

namespace fs = std::filesystem;

namespace {

using filekit::ReadAll;
using filekit::WriteAll;

int WarningCount() {
  int n = 0;
  for (auto& e : Log::Entries()) n += e.level == Log::Level::Warning ? e.count : 0;
  return n;
}

// Restores an environment variable when the test ends.
class EnvGuard {
 public:
  // Copies the value, because the pointer from getenv may not stay valid after a later setenv. The
  // name is kept as a bare pointer and must outlive the guard, as a string literal does.
  explicit EnvGuard(const char* name) : _name(name) {
    if (const char* v = std::getenv(name)) _old = v;
  }
  // A variable that was unset is unset again, not left as an empty string.
  ~EnvGuard() {
    if (_old)
      ::setenv(_name, _old->c_str(), 1);
    else
      ::unsetenv(_name);
  }
  // Null removes the variable while an empty string sets it to nothing; the path lookup is tested
  // with both.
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
    AddTestSystems(*engine);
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
  // Covers both ends of the int32 range, and a key whose quotes need escaping in the file.
  const std::vector<std::pair<std::string, int32_t>> ints = {
      {"zero", 0}, {"minusOne", -1}, {"min", INT32_MIN}, {"max", INT32_MAX}, {"dotted.key \"q\"", 7}};
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"empty", ""}, {"Money", "120"}, {"quotes", "a \"b\" \\ c\nd\te"}, {"unicode", "\xc3\xa9t\xc3\xa9 \xe2\x9c\x93"}};
  for (auto& [k, v] : ints) Prefs::SetInt(k, v);
  for (auto& [k, v] : strings) Prefs::SetString(k, v);
  // Saved first and deleted afterwards, so the file on disk still has it and only the shutdown
  // flush can take it out.
  Prefs::SetInt("deleted", 5);
  Prefs::Save();
  Prefs::DeleteKey("deleted");
  Prefs::SetInt("unsavedAtExit", 3);  // written by the shutdown flush
  EXPECT_TRUE(Prefs::HasUnsavedChanges());

  Restart();
  for (auto& [k, v] : ints) {
    // 99 and "none" are stored nowhere, so getting them back shows that a key of the other type
    // counts as absent. Money is all digits and still has to come back as text.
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
  // The second failure adds no warning: the count stays at 1 for two failed saves to the same
  // path. The value 3 stays readable and is still marked unsaved.
  Prefs::SetInt("k", 3);
  Prefs::Save();
  EXPECT_EQ(WarningCount(), 1);
  EXPECT_TRUE(Log::Contains((dir / "plain" / "prefs.json").string()));
  EXPECT_EQ(Prefs::GetInt("k"), 3);
  EXPECT_TRUE(Prefs::HasUnsavedChanges());
}

TEST_F(PrefsFile, AnUnparsableFileIsCopiedAsideWithOneWarningAndTheRunStartsWithDefaults) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The last text passes its length because it starts with a zero byte, which would end a plain C
  // string at once. The truncated text does hold a level of 4; getting -7 back shows that no part
  // of a broken file is used.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"truncated", "{\"ints\": {\"CurrentLevel\": 4"},
      {"not an object", "[1, 2]"},
      {"binary", std::string("\x00\xff\x13garbage", 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an empty folder, or the copy kept by the case before would affect the name
    // of the next one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteAll(file, c.text);
    Restart();
    Log::Clear();
    EXPECT_EQ(Prefs::GetInt("CurrentLevel", -7), -7);
    EXPECT_EQ(Prefs::GetString("Money", "0"), "0");
    // An ASSERT, since the next line reads entry 0 and needs it to exist.
    ASSERT_EQ(WarningCount(), 1);
    EXPECT_NE(Log::Entries()[0].text.find(file.string()), std::string::npos);
    EXPECT_EQ(ReadAll(dir / "prefs.json.corrupt"), c.text);
    // A copy, not a move: the file stays until a save replaces it.
    EXPECT_EQ(ReadAll(file), c.text);

    // A run that reads the same broken file again keeps no second copy.
    Restart();
    EXPECT_FALSE(Prefs::HasKey("CurrentLevel"));
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt.1"));

    // The run goes on normally and the next one starts clean.
    Prefs::SetInt("CurrentLevel", 2);
    EXPECT_TRUE(Prefs::Save());
    Restart();
    Log::Clear();
    EXPECT_EQ(Prefs::GetInt("CurrentLevel"), 2);
    EXPECT_EQ(WarningCount(), 0);
    // The copy outlives the save that replaced the broken file.
    EXPECT_EQ(ReadAll(dir / "prefs.json.corrupt"), c.text);
  }
}

// One bad entry costs that entry only: the level and the money stay.
TEST_F(PrefsFile, EntriesThatCannotBeReadAreDroppedAndTheOthersKept) {
  struct Case {
    const char* name;
    std::string text;
    const char* named;  // what the warning names
  };
  // 1e400 and -1e999 are too large for a double, so the warning quotes the number's own text; the
  // other entries are named by section and key. 4294967296 is 2 to the power 32, which cut down to
  // 32 bits would turn into 0 instead of being refused.
  const std::vector<Case> cases = {
      {"number beyond a double", R"({"ints":{"CurrentLevel":3},"strings":{"Money":"50"},"x":1e400})", "1e400"},
      {"int beyond a double", R"({"ints":{"CurrentLevel":3,"Big":-1e999},"strings":{"Money":"50"}})", "-1e999"},
      {"int as text", R"({"ints":{"CurrentLevel":3,"Sound":"1"},"strings":{"Money":"50"}})", "ints.Sound"},
      {"int out of range", R"({"ints":{"CurrentLevel":3,"Sound":4294967296},"strings":{"Money":"50"}})", "ints.Sound"},
      {"string as number", R"({"ints":{"CurrentLevel":3},"strings":{"Money":"50","Name":120}})", "strings.Name"},
      {"strings not an object", R"({"ints":{"CurrentLevel":3},"strings":3,"more":{"Money":"50"}})", "\"strings\""},
      {"both an int and a string", R"({"ints":{"CurrentLevel":3,"Money":1},"strings":{"Money":"50"}})",
       "strings.Money"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteAll(file, c.text);
    Restart();
    Log::Clear();
    EXPECT_EQ(Prefs::GetInt("CurrentLevel", -7), 3);
    // The money is not checked in these two: one has no strings object to hold it, the other
    // stores it under both types.
    if (std::string(c.name) != "strings not an object" && std::string(c.name) != "both an int and a string") {
      EXPECT_EQ(Prefs::GetString("Money", "0"), "50");
    }
    ASSERT_EQ(WarningCount(), 1);
    const std::string& w = Log::Entries()[0].text;
    EXPECT_NE(w.find(file.string()), std::string::npos) << w;
    EXPECT_NE(w.find(c.named), std::string::npos) << w;
    // Nothing is copied aside, because the rest of the file is still in use.
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));
  }
}

TEST_F(PrefsFile, ASecondCorruptFileDoesNotReplaceTheFirstCopy) {
  WriteAll(file, "first");
  EXPECT_FALSE(Prefs::HasKey("x"));
  Restart();
  // Written after Restart and still picked up, as reading waits for the HasKey below. Its content
  // differs from the first copy, so it gets a numbered name beside it.
  WriteAll(file, "second");
  EXPECT_FALSE(Prefs::HasKey("x"));
  EXPECT_EQ(ReadAll(dir / "prefs.json.corrupt"), "first");
  EXPECT_EQ(ReadAll(dir / "prefs.json.corrupt.1"), "second");
}

// What is not a regular file is never read, moved or replaced: the run starts with
// defaults, and saving fails, said so, rather than putting a file in its place.
TEST_F(PrefsFile, APathThatIsNoRegularFileIsLeftAloneAndNothingIsSaved) {
  struct Case {
    const char* name;
    std::function<void()> make;
    // Tells after the run whether the path still holds what make put there.
    std::function<bool()> intact;
    const char* why;
  };
  // Opening a fifo for reading normally blocks until a writer comes, and /dev/zero never ends, so
  // the kind of file has to be known before any read or the test would hang. The checks on links
  // use symlink_status, which looks at the link itself and not at its target.
  const std::vector<Case> cases = {
      {"folder", [&] { fs::create_directories(file / "inner"); }, [&] { return fs::is_directory(file / "inner"); },
       "folder"},
      {"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       [&] { return fs::is_fifo(fs::symlink_status(file)); }, "not a regular file"},
      {"link to a device", [&] { fs::create_symlink("/dev/zero", file); },
       [&] { return fs::is_symlink(fs::symlink_status(file)) && fs::read_symlink(file) == "/dev/zero"; },
       "not a regular file"},
      {"link to a fifo",
       [&] {
         ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
         fs::create_symlink(dir / "pipe", file);
       },
       [&] { return fs::is_symlink(fs::symlink_status(file)) && fs::is_fifo(dir / "pipe"); }, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make();
    Restart();
    Log::Clear();
    EXPECT_EQ(Prefs::GetInt("k", 4), 4);
    ASSERT_EQ(WarningCount(), 1);
    EXPECT_NE(Log::Entries()[0].text.find(c.why), std::string::npos) << Log::Entries()[0].text;
    Prefs::SetInt("k", 5);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_NE(Prefs::SaveError().find(file.string()), std::string::npos) << Prefs::SaveError();
    EXPECT_TRUE(c.intact());
    EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));
    // The value 5 is still unsaved, so this shutdown tries to write once more, and the path must
    // survive that too.
    Restart();
    EXPECT_TRUE(c.intact());
  }
}

TEST_F(PrefsFile, ALinkToAFileStaysALinkAndItsTargetIsSaved) {
  fs::path target = dir / "real.json";
  WriteAll(target, R"({"ints":{"k":1}})");
  fs::create_symlink(target, file);
  Restart();
  EXPECT_EQ(Prefs::GetInt("k"), 1);
  Prefs::SetInt("k", 2);
  // Renaming a new file over the link's own path would replace the link, so the save has to land
  // on the target.
  EXPECT_TRUE(Prefs::Save());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
  Restart();
  EXPECT_EQ(Prefs::GetInt("k"), 2);
  // Read from the target directly. The expected text has a space after the colon, so it depends on
  // the layout the store writes.
  EXPECT_NE(ReadAll(target).find("\"k\": 2"), std::string::npos);
}

// A file that cannot be read whole (past the size cap, or without read permission) is moved
// aside, bytes untouched, and replaced by the next save, so the game can save again.
TEST_F(PrefsFile, AFileTooLargeOrUnreadableIsSetAsideAndReplaced) {
  struct Case {
    const char* name;
    std::string text;
    fs::perms perms;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"past the size cap", "{\"ints\":{\"k\":1}," + std::string(2 << 20, ' ') + "}", fs::perms::owner_read,
       "larger than 1 MiB"},
      {"without read permission", R"({"ints":{"k":1}})", fs::perms::none, "ermission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.perms == fs::perms::none && ::geteuid() == 0) continue;  // root reads it anyway
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteAll(file, c.text);
    fs::permissions(file, c.perms);
    Restart();
    Log::Clear();
    EXPECT_EQ(Prefs::GetInt("k", 9), 9);
    ASSERT_EQ(WarningCount(), 1);
    const std::string& w = Log::Entries()[0].text;
    EXPECT_NE(w.find(c.why), std::string::npos) << w;
    EXPECT_NE(w.find("prefs.json.corrupt"), std::string::npos) << w;
    fs::permissions(dir / "prefs.json.corrupt", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadAll(dir / "prefs.json.corrupt"), c.text);
    Prefs::SetInt("k", 2);
    EXPECT_TRUE(Prefs::Save()) << Prefs::SaveError();
    Restart();
    EXPECT_EQ(Prefs::GetInt("k"), 2);
  }
}

// Temporary files of a save killed halfway are cleared by a later run, once old enough not
// to belong to a save still going on.
TEST_F(PrefsFile, StaleTemporaryFilesOfKilledSavesAreRemoved) {
  WriteAll(file, R"({"ints":{"k":1}})");
  WriteAll(dir / "prefs.json.tmp-AbC123", "torn");
  WriteAll(dir / "prefs.json.tmp-fresh1", "in progress");
  WriteAll(dir / "other.tmp-AbC123", "not ours");
  auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  // Backdated after the write, which itself sets the time to now. Removal needs both the right
  // name and the age: fresh1 is too young, and the other file is old enough but does not belong to
  // prefs.json.
  fs::last_write_time(dir / "prefs.json.tmp-AbC123", old);
  fs::last_write_time(dir / "other.tmp-AbC123", old);
  Restart();
  EXPECT_EQ(Prefs::GetInt("k"), 1);
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"other.tmp-AbC123", "prefs.json", "prefs.json.tmp-fresh1"}));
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
  AddTestSystems(*engine);
  prefsEnv.Set("/e/p.json");
  EXPECT_EQ(Prefs::Path(), "");
  Prefs::SetInt("k", 1);
  Prefs::Save();
  EXPECT_FALSE(Prefs::HasUnsavedChanges());
}

// A child flushes changing values as fast as it can and is killed at random moments; every
// time the file must hold one complete state, never older than the last one seen.
TEST_F(PrefsFile, AKilledWriterNeverLeavesATornFile) {
  // All three values follow from n, so a file mixing two states contradicts itself. For n = 30 the
  // counter is 30, the text is 30 times the letter e (30 % 26 = 4) and the check is 210.
  auto writeState = [](int n) {
    Prefs::SetInt("counter", n);
    Prefs::SetString("text", std::string(static_cast<size_t>(n % 4000), static_cast<char>('a' + n % 26)));
    Prefs::SetInt("check", n * 7);
  };
  writeState(0);
  Prefs::Save();

  // A fixed seed repeats the same delays in every run, though where the kill lands still depends
  // on the scheduler.
  std::mt19937 rng(12345);
  int last = 0;
  for (int round = 0; round < 50; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child never leaves this loop, so it cannot return into the test runner. SIGKILL cannot
    // be caught, so no shutdown flush tidies up after it.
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
    // Waits until the child is really gone, so nothing is writing when the file is read.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));

    Log::Clear();
    // Setting the path again makes the parent read the file; its own memory would otherwise still
    // hold the state it had before the fork.
    Prefs::SetPath(file.string());
    ASSERT_TRUE(Prefs::HasKey("counter")) << "round " << round;
    int n = Prefs::GetInt("counter");
    EXPECT_EQ(WarningCount(), 0) << "round " << round;
    EXPECT_GE(n, last);
    EXPECT_EQ(Prefs::GetInt("check"), n * 7);
    EXPECT_EQ(Prefs::GetString("text"), std::string(static_cast<size_t>(n % 4000), static_cast<char>('a' + n % 26)));
    last = n;
  }
  // Without this the test would also pass if no child ever completed a save.
  EXPECT_GT(last, 0);
  EXPECT_FALSE(fs::exists(dir / "prefs.json.corrupt"));
}

namespace {

// Records the durable write's calls by what they act on: "tmp" (the temporary beside the
// file), "folder", or the file's own name; a run of writes is one entry. One call kind can
// be made to fail.
class RecordedCalls : public FileWriteCalls {
 public:
  explicit RecordedCalls(std::string failing = "") : _failing(std::move(failing)) {}
  std::vector<std::string> log;

  int MakeTemporary(char* pathTemplate) override {
    int fd = FileWriteCalls::MakeTemporary(pathTemplate);
    _names[fd] = "tmp";
    return Note("create", fd);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (_failing == "write") return Fail("write", fd);
    if (log.empty() || log.back() != "write " + _names[fd]) log.push_back("write " + _names[fd]);
    return FileWriteCalls::Write(fd, data, size);
  }
  int Sync(int fd) override {
    if (_failing == "fsync" && _names[fd] == "tmp") return Fail("fsync", fd);
    Note("fsync", fd);
    return FileWriteCalls::Sync(fd);
  }
  int Close(int fd) override {
    if (_failing == "close" && _names[fd] == "tmp") {
      FileWriteCalls::Close(fd);
      return Fail("close", fd);
    }
    Note("close", fd);
    return FileWriteCalls::Close(fd);
  }
  int Rename(const char* from, const char* to) override {
    std::string name = fs::path(to).filename().string();
    if (_failing == "rename") {
      log.push_back("rename (failed)");
      errno = EXDEV;
      return -1;
    }
    log.push_back("rename tmp to " + name);
    return FileWriteCalls::Rename(from, to);
  }
  int OpenFolder(const char* path) override {
    int fd = FileWriteCalls::OpenFolder(path);
    _names[fd] = "folder";
    return Note("open", fd);
  }

 private:
  int Note(const std::string& what, int fd) {
    log.push_back(what + " " + _names[fd]);
    return fd;
  }
  int Fail(const std::string& what, int fd) {
    log.push_back(what + " " + _names[fd] + " (failed)");
    errno = EIO;
    return -1;
  }
  std::string _failing;
  std::map<int, std::string> _names;
};

// Puts the system's calls back however the test ends.
struct UsingCalls {
  explicit UsingCalls(FileWriteCalls& calls) { UseFileWriteCalls(&calls); }
  ~UsingCalls() { UseFileWriteCalls(nullptr); }
};

}  // namespace

// The data reaches the disk before the name does: a crash after the rename must find the new
// content, not an empty or partial file, so the temporary is synced and closed first, and the
// folder is synced after, so the rename itself lasts.
TEST_F(PrefsFile, ASaveSyncsTheNewFileBeforeTheRenameAndTheFolderAfterIt) {
  RecordedCalls calls;
  {
    UsingCalls use(calls);
    Prefs::SetInt("k", 1);
    ASSERT_TRUE(Prefs::Save()) << Prefs::SaveError();
  }
  const std::vector<std::string> expected = {
      "create tmp",  "write tmp",    "fsync tmp",   "close tmp", "rename tmp to prefs.json",
      "open folder", "fsync folder", "close folder"};
  EXPECT_EQ(calls.log, expected);
  Restart();
  EXPECT_EQ(Prefs::GetInt("k"), 1);
}

// Any step of the write that fails fails the save with its reason, leaves the saved file as
// it was and no temporary beside it, and keeps the values for the next try.
TEST_F(PrefsFile, AFailedStepOfASaveKeepsTheOldFileAndTheValues) {
  Prefs::SetInt("k", 1);
  ASSERT_TRUE(Prefs::Save());
  const std::string saved = ReadAll(file);
  for (const char* step : {"write", "fsync", "close", "rename"}) {
    RecordedCalls calls(step);
    Prefs::SetInt("k", 2);
    {
      UsingCalls use(calls);
      EXPECT_FALSE(Prefs::Save()) << step;
    }
    EXPECT_NE(Prefs::SaveError().find(std::string(step) + " failed"), std::string::npos) << Prefs::SaveError();
    EXPECT_EQ(ReadAll(file), saved) << step;
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"prefs.json"}) << step;
    EXPECT_TRUE(Prefs::HasUnsavedChanges()) << step;
    EXPECT_EQ(Prefs::GetInt("k"), 2) << step;
  }
  ASSERT_TRUE(Prefs::Save());
  Restart();
  EXPECT_EQ(Prefs::GetInt("k"), 2);
}
