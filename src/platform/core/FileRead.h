#pragma once
// Reading files that come from outside the program (data, preferences, credentials). Only
// regular files are read, a FIFO or device never blocks or streams forever, and no file is
// read past a cap, so a hostile path cannot hang the game or eat its memory.

#include <sys/types.h>

#include <cstddef>
#include <string>

enum class FileReadResult { Ok, Missing, Failed };

// Reads the whole file into `out`. On failure `error` holds a short reason without the path
// (callers put the path and the place first).
FileReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, std::string& error);

// Whether the path holds a NUL byte, which the system would take as its end.
bool HasNulByte(const std::string& path);

// A byte count for messages: "16 MiB", "640 KiB", "12 bytes".
std::string ByteCountText(size_t bytes);

// Line and column (from 1) of a byte offset in a text, for parse errors.
void LineAndColumn(const std::string& text, size_t byte, size_t& line, size_t& column);
// The same as "line L, column C".
std::string TextPlace(const std::string& text, size_t byte);
// Where a JSON reader's complaint about a token (quoted in `what`, as in "number overflow
// parsing '1e400'") first occurs in `text`; 0 when it cannot be found.
size_t QuotedTokenOffset(const std::string& text, const std::string& what);
// The text with control characters (line breaks, NUL...) shown as escapes, so that a name
// read from a file cannot split a message line.
std::string OneLine(const std::string& text);

// The file a write to `path` replaces: the path itself, or through a link the link's target,
// so the link stays a link. False with a short reason where that is anything but a regular
// file or a new one (a folder, a FIFO, a device, a link that leads nowhere): such a thing is
// never written into nor replaced.
bool RegularFileTarget(const std::string& path, std::string& target, std::string& error);

// Writes `data` beside the file `path` names (RegularFileTarget) under a unique temporary
// name, makes it durable, then renames it over that file: a crash, a full disk or a file-size
// limit leaves the old file or the new one, never a torn one, and every write error is seen.
// False with a short reason (no path).
// `mode`: the new file's permissions (less the umask); 0600 keeps it to the player.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error, int mode = 0600);

// The system calls through which WriteFileAtomically and FileBeingWritten make a file durable, replaceable so
// that a test can see their order (a rename before the data is synced can leave an empty
// file after a crash) or make one of them fail. Each default makes the system call.
class FileWriteCalls {
 public:
  virtual ~FileWriteCalls() = default;
  virtual int MakeTemporary(char* pathTemplate);  // mkstemp
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int OpenFolder(const char* path);
};
// Makes `calls` the ones used until the next call of this; null puts back the system's.
void UseFileWriteCalls(FileWriteCalls* calls);

// A file written through a temporary file beside it and renamed into place when finished, for
// output that is written as it is made (a recording), through the calls above. Nothing is
// left at the path, or under the temporary name, unless Finish succeeds.
class FileBeingWritten {
 public:
  FileBeingWritten() = default;
  ~FileBeingWritten() { Abandon(); }
  FileBeingWritten(const FileBeingWritten&) = delete;
  FileBeingWritten& operator=(const FileBeingWritten&) = delete;

  // False with a short reason (no path) when `path` cannot take a new regular file.
  bool Open(const std::string& path, std::string& error, int mode = 0644);
  bool IsOpen() const { return _fd >= 0; }
  // Appends; false with the reason once a write fails (a full disk, a size limit).
  bool Write(const void* data, size_t size, std::string& error);
  // Writes over bytes already written at `offset` (a header that learns its sizes last).
  bool Patch(const void* data, size_t size, long long offset, std::string& error);
  // Makes the file durable and renames it into place.
  bool Finish(std::string& error);
  // Removes the temporary file.
  void Abandon();

 private:
  int _fd = -1;
  std::string _target, _temp;
};

// Writes past the file-size limit (ulimit -f) then fail with EFBIG, which the writer reports,
// instead of ending the process with SIGXFSZ and no word, mid-line.
void IgnoreFileSizeSignal();
