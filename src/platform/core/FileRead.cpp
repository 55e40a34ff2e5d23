/*
 * Reads whole regular files under a size cap, writes files through a temporary that replaces its
 * target by rename, and shapes text for messages about both. Reading is one call that opens,
 * checks, then loops to the end of the file. Writing is a sequence on one FileBeingWritten: Open
 * settles the target and makes the temporary, Write and Patch fill it, and Finish syncs and
 * renames it, while Abandon clears up whatever is left. Most of the writing steps go through one
 * replaceable set of calls shared by the whole process.
 */
#include "platform/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

bool HasNulByte(const std::string& path) { return path.find('\0') != std::string::npos; }

// A unit is used only for exact multiples, so no size is rounded: 16777216 gives "16 MiB", 1049600
// gives "1025 KiB" and 1536 stays "1536 bytes".
std::string ByteCountText(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

// `out` is empty on every result but Ok, and `error` is left as it was on Missing.
FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, std::string& error) {
  out.clear();
  if (HasNulByte(path)) {
    error = "the path holds a NUL byte";
    return FileReadResult::Failed;
  }
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return FileReadResult::Missing;
    error = std::strerror(errno);
    return FileReadResult::Failed;
  }
  struct stat st;
  // Asked of the open descriptor, not the path, so the checks hold for the very file that is read
  // even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return FileReadResult::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file";
    ::close(fd);
    return FileReadResult::Failed;
  }
  const std::string tooLarge = "larger than " + ByteCountText(maxBytes);
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    error = tooLarge;
    ::close(fd);
    return FileReadResult::Failed;
  }
  // The reported size only saves reallocations; the loop goes on until read returns 0.
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      out.clear();
      return FileReadResult::Failed;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (out.size() + static_cast<size_t>(n) > maxBytes) {
      error = tooLarge;
      ::close(fd);
      out.clear();
      return FileReadResult::Failed;
    }
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return FileReadResult::Ok;
}

void LineAndColumn(const std::string& text, size_t byte, size_t& line, size_t& column) {
  line = 1;
  column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

std::string TextPlace(const std::string& text, size_t byte) {
  size_t line, column;
  LineAndColumn(text, byte, line, column);
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

size_t QuotedTokenOffset(const std::string& text, const std::string& what) {
  size_t open = what.find('\'');
  size_t close = open == std::string::npos ? open : what.find('\'', open + 1);
  // Without a closing quote, or with nothing between the quotes, there is no token to look for.
  if (close == std::string::npos || close == open + 1) return 0;
  size_t at = text.find(what.substr(open + 1, close - open - 1));
  return at == std::string::npos ? 0 : at;
}

std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes from 0x80 up (UTF-8 sequences) pass unchanged and the shift below gives an
  // index from 0 to 15. A tab becomes \x09.
  for (unsigned char c : text) {
    if (c >= 0x20 && c != 0x7f) {
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else {
      static const char hex[] = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

int FileWriteCalls::MakeTemporary(char* pathTemplate) { return ::mkstemp(pathTemplate); }
ssize_t FileWriteCalls::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int FileWriteCalls::Sync(int fd) { return ::fsync(fd); }
int FileWriteCalls::Close(int fd) { return ::close(fd); }
int FileWriteCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileWriteCalls::OpenFolder(const char* path) { return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

namespace {
FileWriteCalls g_systemCalls;
FileWriteCalls* g_writeCalls = &g_systemCalls;
}  // namespace

// The pointer is kept, not owned: `calls` must outlive its use here.
void UseFileWriteCalls(FileWriteCalls* calls) { g_writeCalls = calls ? calls : &g_systemCalls; }

bool RegularFileTarget(const std::string& path, std::string& target, std::string& error) {
  if (HasNulByte(path)) {
    error = "the path holds a NUL byte";
    return false;
  }
  struct stat st;
  // lstat sees a link itself rather than what it points to. A path that cannot be examined counts
  // as a new file, and creating the temporary then reports the trouble, if any.
  if (::lstat(path.c_str(), &st) != 0) {
    target = path;
    return true;
  }
  if (S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) {
      error = "the link leads nowhere (" + std::string(std::strerror(errno)) + ")";
      return false;
    }
    target = buf;
    if (::stat(target.c_str(), &st) != 0) return true;
  } else {
    target = path;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
    return false;
  }
  return true;
}

bool FileBeingWritten::Open(const std::string& path, std::string& error, int mode) {
  Abandon();
  if (!RegularFileTarget(path, _target, error)) return false;
  // In the target's own folder, because rename cannot cross file systems. The X's are overwritten
  // in place with the unique name.
  _temp = _target + ".tmp-XXXXXX";
  _fd = g_writeCalls->MakeTemporary(_temp.data());
  if (_fd < 0) {
    error = "cannot create a file beside it (" + std::string(std::strerror(errno)) + ")";
    // No file was made, so Abandon must have no name to unlink.
    _temp.clear();
    return false;
  }
  // The mask can only be read by setting it, so it is put back at once. mkstemp creates the file
  // as 0600, hence the explicit mode: 0644 under a mask of 0027 gives 0640.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // The owner keeps reading and writing whatever the mask says: a save that its own player
  // cannot read back is lost (the browser's file system starts with a mask of 0777).
  if (::fchmod(_fd, (static_cast<mode_t>(mode) & ~mask) | S_IRUSR | S_IWUSR) != 0) {
    error = "chmod failed (" + std::string(std::strerror(errno)) + ")";
    Abandon();
    return false;
  }
  return true;
}

bool FileBeingWritten::Write(const void* data, size_t size, std::string& error) {
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  // One call may take only part of the data; the next carries on from there and meets the error,
  // if there is one. Zero bytes written counts as failure, or the loop could spin forever.
  while (done < size) {
    ssize_t n = g_writeCalls->Write(_fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "write failed (" + std::string(n < 0 ? std::strerror(errno) : "nothing written") + ")";
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FileBeingWritten::Patch(const void* data, size_t size, long long offset, std::string& error) {
  // pwrite leaves the file position alone, so a later Write still appends.
  ssize_t n = ::pwrite(_fd, data, size, static_cast<off_t>(offset));
  if (n != static_cast<ssize_t>(size)) {
    error = "write failed (" + std::string(n < 0 ? std::strerror(errno) : "cut short") + ")";
    return false;
  }
  return true;
}

bool FileBeingWritten::Finish(std::string& error) {
  FileWriteCalls& calls = *g_writeCalls;
  auto fail = [&](const char* what) {
    // The reason is taken before Abandon, whose own calls may change errno.
    error = std::string(what) + " (" + std::strerror(errno) + ")";
    Abandon();
    return false;
  };
  if (calls.Sync(_fd) != 0) return fail("fsync failed");
  int closed = calls.Close(_fd);
  // Forgotten even if the close failed, so that Abandon does not close a number that may by then
  // belong to another file.
  _fd = -1;
  if (closed != 0) return fail("close failed");
  if (calls.Rename(_temp.c_str(), _target.c_str()) != 0) return fail("rename failed");
  _temp.clear();
  // The rename itself is durable only once the folder is.
  size_t slash = _target.rfind('/');
  // "save.json" gives ".", "/save.json" gives "/" and "/a/save.json" gives "/a".
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : _target.substr(0, slash));
  int dfd = calls.OpenFolder(dir.c_str());
  // The new file is already in place, so a folder that cannot be opened or synced does not make
  // Finish fail.
  if (dfd >= 0) {
    calls.Sync(dfd);
    calls.Close(dfd);
  }
  return true;
}

// Does nothing when repeated or after a successful Finish, since both the descriptor and the name
// are then cleared.
void FileBeingWritten::Abandon() {
  if (_fd >= 0) g_writeCalls->Close(_fd);
  _fd = -1;
  if (!_temp.empty()) ::unlink(_temp.c_str());
  _temp.clear();
}

bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error, int mode) {
  FileBeingWritten file;
  // Stops at the first failure; the destructor then removes the temporary.
  return file.Open(path, error, mode) && file.Write(data.data(), data.size(), error) && file.Finish(error);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }
