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

// Writes `data` beside `path` under a unique temporary name, makes it durable, then renames
// it over `path`: a crash or a full disk leaves the old file or the new one, never a torn
// one, and every write error is seen. False with a short reason (no path).
// `mode`: the new file's permissions (less the umask); 0600 keeps it to the player.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error, int mode = 0600);

// The system calls through which WriteFileAtomically makes a file durable, replaceable so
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
