#include "platform/data/DataFile.h"

#include <algorithm>
#include <limits>

#include "platform/core/FileRead.h"
#include "platform/core/JsonScan.h"
#include "platform/data/JsonNode.h"

JsonNode::JsonNode(const Json& j) : _j(j) {
  if (j.is_array()) {
    _items.reserve(j.size());
    for (auto& e : j) _items.push_back(std::make_unique<JsonNode>(e));
  } else if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      _index[it.key()] = _items.size();
      _keys.push_back(it.key());
      _items.push_back(std::make_unique<JsonNode>(it.value()));
    }
  }
}

DataNode::Kind JsonNode::GetKind() const {
  switch (_j.type()) {
    case Json::value_t::boolean:
      return Kind::Bool;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return Kind::Number;
    case Json::value_t::string:
      return Kind::String;
    case Json::value_t::array:
      return Kind::Array;
    case Json::value_t::object:
      return Kind::Object;
    default:
      return Kind::Null;
  }
}

bool JsonNode::AsBool() const { return _j.is_boolean() && _j.get<bool>(); }

// Clamped to the float range: level values become floats, and a larger double has no float.
double JsonNode::AsNumber() const {
  if (!_j.is_number()) return 0.0;
  const double limit = std::numeric_limits<float>::max();
  return std::clamp(_j.get<double>(), -limit, limit);
}

bool JsonNode::IsInteger() const {
  if (_j.is_number_integer()) return true;
  if (_j.is_number_unsigned()) return _j.get<unsigned long long>() <= 9223372036854775807ull;
  return false;
}

long long JsonNode::AsInt() const {
  if (_j.is_number_integer()) return _j.get<long long>();
  if (_j.is_number_unsigned()) {
    auto u = _j.get<unsigned long long>();
    return u > 9223372036854775807ull ? 9223372036854775807ll : static_cast<long long>(u);
  }
  return 0;
}

std::string JsonNode::AsString() const { return _j.is_string() ? _j.get<std::string>() : std::string(); }

size_t JsonNode::Size() const { return _items.size(); }

const DataNode& JsonNode::At(size_t i) const { return *_items.at(i); }

const DataNode* JsonNode::Get(const std::string& key) const {
  auto it = _index.find(key);
  return it == _index.end() ? nullptr : _items[it->second].get();
}

std::vector<std::string> JsonNode::Keys() const { return _keys; }

namespace {
// Nesting depth outside strings, so the recursive walks after parsing stay shallow.
bool DepthWithin(const std::string& text, int limit, size_t& where) {
  int depth = 0;
  return VisitOutsideStrings(text, [&](size_t i) {
    const char c = text[i];
    if (c == ']' || c == '}') --depth;
    if ((c == '[' || c == '{') && ++depth > limit) {
      where = i;
      return false;
    }
    return true;
  });
}

}  // namespace

bool ParseJsonText(const std::string& text, Json& out, std::string& error) {
  size_t where = 0;
  if (!DepthWithin(text, kMaxDataDepth, where)) {
    size_t line, column;
    LineAndColumn(text, where, line, column);
    error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": nested deeper than " +
            std::to_string(kMaxDataDepth) + " levels";
    return false;
  }
  // The parser takes a NUL for the end of the text and would drop whatever follows it.
  if (const size_t nul = text.find('\0'); nul != std::string::npos) {
    size_t line, column;
    LineAndColumn(text, nul, line, column);
    error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": a NUL byte: not a text file";
    return false;
  }
  try {
    out = Json::parse(text);
  } catch (const Json::parse_error& e) {
    size_t line, column;
    LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0, line, column);
    // nlohmann's text starts with its own tag and position; keep the reason only.
    std::string what = e.what();
    auto colon = what.find(": ");
    if (colon != std::string::npos) what = what.substr(colon + 2);
    error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    return false;
  } catch (const std::exception& e) {
    // A number beyond a double's range ("number overflow parsing '1e400'"): name its place.
    std::string what = e.what();
    auto tag = what.find("] ");
    if (tag != std::string::npos) what = what.substr(tag + 2);
    error = TextPlace(text, QuotedTokenOffset(text, what)) + ": " + what;
    return false;
  }
  return true;
}

std::unique_ptr<DataDocument> ParseDataText(const std::string& text, std::string& error) {
  Json j;
  if (!ParseJsonText(text, j, error)) return nullptr;
  return std::make_unique<JsonDocument>(std::move(j));
}

std::unique_ptr<DataDocument> ParseDataFile(const std::string& fullPath, std::string& error) {
  std::string text, why;
  FileReadResult r = ReadRegularFile(fullPath, kMaxDataFileBytes, text, why);
  if (r != FileReadResult::Ok) {
    error = r == FileReadResult::Missing ? "file not found" : "cannot be read: " + why;
    return nullptr;
  }
  return ParseDataText(text, error);
}

std::string DescribeKind(DataNode::Kind k) {
  switch (k) {
    case DataNode::Kind::Null:
      return "null";
    case DataNode::Kind::Bool:
      return "true or false";
    case DataNode::Kind::Number:
      return "a number";
    case DataNode::Kind::String:
      return "a string";
    case DataNode::Kind::Array:
      return "a list";
    case DataNode::Kind::Object:
      return "an object";
  }
  return "a value";
}

std::unique_ptr<DataDocument> ParseAssetObject(const std::string& fullPath, const std::string& path,
                                               std::string& error) {
  auto doc = ParseDataFile(fullPath, error);
  if (!doc) {
    error = path + ": " + error;
    return nullptr;
  }
  if (!doc->Root().Is(DataNode::Kind::Object)) {
    error = FileProblem(path, "", "expected an object");
    return nullptr;
  }
  return doc;
}

std::string DataProblem(const std::string& file, const std::string& place, const std::string& field,
                        const std::string& what) {
  return file + ": " + (place.empty() ? "-" : place) + ": " + (field.empty() ? "-" : field) + ": " + what;
}

std::string FileProblem(const std::string& file, const std::string& field, const std::string& what) {
  return DataProblem(file, "", field, what);
}
