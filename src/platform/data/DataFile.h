#pragma once
// Parsed data files (JSON) seen through the library-free DataNode view, for loaders outside
// this module (materials, sprites, project settings).

#include <memory>
#include <string>

#include "platform/core/Registry.h"

class DataDocument {
 public:
  virtual ~DataDocument() = default;
  virtual const DataNode& Root() const = 0;
};

// Data files nest at most this deep; deeper input is refused rather than risking the stack.
constexpr int kMaxDataDepth = 128;
// Scenes, templates, materials and sequences are text of a few kilobytes; anything near
// this is not level data.
constexpr size_t kMaxDataFileBytes = size_t(16) << 20;

// Parses JSON text; on failure returns none and a one-line reason ("line 3, column 7: ...").
std::unique_ptr<DataDocument> ParseDataText(const std::string& text, std::string& error);
// Reads and parses a file by its full path.
std::unique_ptr<DataDocument> ParseDataFile(const std::string& fullPath, std::string& error);

// A problem of a data file as one line, the shape every loader and the checker report:
// "file: place: field: what". The place is the object path; an empty place or field (the
// file as a whole, a top-level field) reads "-".
std::string DataProblem(const std::string& file, const std::string& place, const std::string& field,
                        const std::string& what);
// "file: -: field: what" (the field "-" when empty).
std::string FileProblem(const std::string& file, const std::string& field, const std::string& what);

// An asset file whose root must be a JSON object; errors read `path: -: -: what`.
std::unique_ptr<DataDocument> ParseAssetObject(const std::string& fullPath, const std::string& path,
                                               std::string& error);
// Kind names for messages: "a number", "a list"...
std::string DescribeKind(DataNode::Kind k);
