#pragma once
// A new, empty folder for one test, removed with everything in it when the object goes out
// of scope. Its name holds the process id: test processes run side by side (ctest -j,
// several checkouts on one machine) and must not share files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

class TempFolder {
 public:
  explicit TempFolder(const std::string& tag = "tmp")
      : _path(std::filesystem::path(::testing::TempDir()) / ("beamgame-" + std::to_string(::getpid()) + "-" + tag)) {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
    std::filesystem::create_directories(_path, ec);
    if (ec) ADD_FAILURE() << "cannot make the folder " << _path << ": " << ec.message();
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return _path; }
  operator const std::filesystem::path&() const { return _path; }
  std::string string() const { return _path.string(); }
  std::filesystem::path operator/(const std::filesystem::path& rel) const { return _path / rel; }
  // A path inside the folder, as a string.
  std::string File(const std::string& name) const { return (_path / name).string(); }

 private:
  std::filesystem::path _path;
};
