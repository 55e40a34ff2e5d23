#include "platform/data/DataFile.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "platform/core/FileRead.h"
#include "platform/core/JsonScan.h"
#include "platform/data/JsonText.h"

namespace {
constexpr unsigned long long kMaxLongLong = static_cast<unsigned long long>(std::numeric_limits<long long>::max());

// A parsed data file is this one tree: nlohmann's parser fills it through its event interface
// and its own tree is never built. Objects keep the file's order of keys (messages and
// component order follow the file).
class DataTreeNode final : public DataNode {
 public:
  Kind GetKind() const override { return _kind; }
  bool AsBool() const override { return _kind == Kind::Bool && _bool; }
  // Clamped to the float range: level values become floats, and a larger double has no float.
  double AsNumber() const override {
    if (_kind != Kind::Number) return 0.0;
    const double d = _number == Number::Float      ? _float
                     : _number == Number::Unsigned ? static_cast<double>(_unsigned)
                                                   : static_cast<double>(_integer);
    const double limit = std::numeric_limits<float>::max();
    return std::clamp(d, -limit, limit);
  }
  bool IsInteger() const override {
    if (_kind != Kind::Number) return false;
    return _number == Number::Integer || (_number == Number::Unsigned && _unsigned <= kMaxLongLong);
  }
  long long AsInt() const override {
    if (_kind != Kind::Number) return 0;
    if (_number == Number::Integer) return _integer;
    if (_number == Number::Unsigned)
      return _unsigned > kMaxLongLong ? std::numeric_limits<long long>::max() : static_cast<long long>(_unsigned);
    return 0;
  }
  std::string AsString() const override { return _kind == Kind::String ? _text : std::string(); }
  size_t Size() const override { return _items.size(); }
  const DataNode& At(size_t i) const override { return _items.at(i); }
  const DataNode* Get(const std::string& key) const override {
    for (size_t i = 0; i < _keys.size(); ++i)
      if (_keys[i] == key) return &_items[i];
    return nullptr;
  }
  std::vector<std::string> Keys() const override { return _keys; }

 private:
  friend class DataTreeBuilder;
  enum class Number : unsigned char { Integer, Unsigned, Float };
  Kind _kind = Kind::Null;
  Number _number = Number::Integer;
  bool _bool = false;
  long long _integer = 0;
  unsigned long long _unsigned = 0;
  double _float = 0;
  std::string _text;                // a string's value
  std::vector<DataTreeNode> _items;  // a list's values; an object's values, in file order
  std::vector<std::string> _keys;    // an object's keys, beside its values
};

class DataTreeDocument final : public DataDocument {
 public:
  const DataNode& Root() const override { return root; }
  DataTreeNode root;
};

// nlohmann's text starts with its own tag (and, for syntax errors, its own position): keep
// the reason only, placed by our own line and column. `position` is the parser's count of
// characters read.
std::string ParseErrorText(const std::string& text, size_t position, const Json::exception& e) {
  std::string what = e.what();
  if (dynamic_cast<const Json::parse_error*>(&e)) {
    auto colon = what.find(": ");
    if (colon != std::string::npos) what = what.substr(colon + 2);
    size_t line, column;
    LineAndColumn(text, position > 0 ? position - 1 : 0, line, column);
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
  }
  // A number beyond a double's range ("number overflow parsing '1e400'"): name its place.
  auto tag = what.find("] ");
  if (tag != std::string::npos) what = what.substr(tag + 2);
  return TextPlace(text, QuotedTokenOffset(text, what)) + ": " + what;
}

// nlohmann's event interface (json_sax), building the tree in place. A repeated key keeps
// its first place and takes the last value, as nlohmann's own ordered tree does.
class DataTreeBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  DataTreeBuilder(const std::string& text, DataTreeNode& root) : _text(text), _root(root) {}

  bool null() { return Value(DataNode::Kind::Null) != nullptr; }
  bool boolean(bool b) {
    Value(DataNode::Kind::Bool)->_bool = b;
    return true;
  }
  bool number_integer(number_integer_t v) { return Number(DataTreeNode::Number::Integer)->_integer = v, true; }
  bool number_unsigned(number_unsigned_t v) { return Number(DataTreeNode::Number::Unsigned)->_unsigned = v, true; }
  bool number_float(number_float_t v, const string_t&) { return Number(DataTreeNode::Number::Float)->_float = v, true; }
  bool string(string_t& s) {
    Value(DataNode::Kind::String)->_text = std::move(s);
    return true;
  }
  bool binary(binary_t&) { return false; }  // not in JSON text
  bool start_object(std::size_t) { return Open(DataNode::Kind::Object); }
  bool key(string_t& k) {
    DataTreeNode& object = *_open.back();
    auto it = std::find(object._keys.begin(), object._keys.end(), k);
    if (it == object._keys.end()) {
      _slot = object._items.size();
      object._keys.push_back(std::move(k));
      object._items.emplace_back();
    } else {
      _slot = static_cast<size_t>(it - object._keys.begin());
      object._items[_slot] = DataTreeNode();
    }
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(DataNode::Kind::Array); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const Json::exception& e) {
    error = ParseErrorText(_text, position, e);
    return false;
  }

  std::string error;

 private:
  // The node the next value fills: the root, the next item of a list, or the slot of the
  // key just read.
  DataTreeNode* Value(DataNode::Kind kind) {
    DataTreeNode* n = &_root;
    if (!_open.empty()) {
      DataTreeNode& parent = *_open.back();
      if (parent._kind == DataNode::Kind::Array) {
        parent._items.emplace_back();
        n = &parent._items.back();
      } else {
        n = &parent._items[_slot];
      }
    }
    n->_kind = kind;
    return n;
  }
  DataTreeNode* Number(DataTreeNode::Number number) {
    DataTreeNode* n = Value(DataNode::Kind::Number);
    n->_number = number;
    return n;
  }
  // A container's items are added only while it is the innermost open one, so the pointers
  // held here stay valid.
  bool Open(DataNode::Kind kind) {
    _open.push_back(Value(kind));
    return true;
  }
  bool Close() {
    _open.pop_back();
    return true;
  }

  const std::string& _text;
  DataTreeNode& _root;
  std::vector<DataTreeNode*> _open;
  size_t _slot = 0;
};

// Nesting depth outside strings, so the recursive walks after parsing stay shallow.
bool DepthWithin(const std::string& text, int limit, size_t& where) {
  // With a limit of 2, the text [[[ stops at the third bracket and reports offset 2.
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

// What both parses refuse before the parser sees the text.
bool Acceptable(const std::string& text, std::string& error) {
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
  return true;
}

}  // namespace

bool ParseJsonText(const std::string& text, Json& out, std::string& error) {
  if (!Acceptable(text, error)) return false;
  try {
    out = Json::parse(text);
  } catch (const Json::parse_error& e) {
    error = ParseErrorText(text, e.byte, e);
    return false;
  } catch (const Json::exception& e) {
    error = ParseErrorText(text, 0, e);
    return false;
  }
  return true;
}

std::unique_ptr<DataDocument> ParseDataText(const std::string& text, std::string& error) {
  if (!Acceptable(text, error)) return nullptr;
  auto doc = std::make_unique<DataTreeDocument>();
  DataTreeBuilder builder(text, doc->root);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &builder);
  } catch (const std::exception& e) {
    // The event interface reports every parse error; this is the allocator's or the like.
    builder.error = std::string("cannot be read: ") + e.what();
  }
  if (!ok) {
    error = builder.error.empty() ? "cannot be read" : builder.error;
    return nullptr;
  }
  return doc;
}

std::unique_ptr<DataDocument> ParseDataFile(const std::string& fullPath, std::string& error) {
  std::string text, why;
  FileReadResult r = ReadRegularFile(fullPath, kMaxDataFileBytes, text, why);
  if (r != FileReadResult::Ok) {
    // A missing file gets its own wording; other read failures carry the reader's reason.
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
  // Reached only by a value outside the enum.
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
