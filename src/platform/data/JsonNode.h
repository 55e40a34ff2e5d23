#pragma once
// Private: DataNode over nlohmann's ordered JSON (file order is kept, so messages and
// component order follow the file).

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/data/DataFile.h"

using Json = nlohmann::ordered_json;

class JsonNode final : public DataNode {
 public:
  explicit JsonNode(const Json& j);
  Kind GetKind() const override;
  bool AsBool() const override;
  double AsNumber() const override;
  bool IsInteger() const override;
  long long AsInt() const override;
  std::string AsString() const override;
  size_t Size() const override;
  const DataNode& At(size_t i) const override;
  const DataNode* Get(const std::string& key) const override;
  std::vector<std::string> Keys() const override;
  const Json& Raw() const { return _j; }

 private:
  const Json& _j;
  std::vector<std::unique_ptr<JsonNode>> _items;
  std::vector<std::string> _keys;
  std::map<std::string, size_t> _index;
};

class JsonDocument final : public DataDocument {
 public:
  explicit JsonDocument(Json j) : _json(std::move(j)), _root(_json) {}
  const DataNode& Root() const override { return _root; }
  const Json& Raw() const { return _json; }

 private:
  Json _json;
  JsonNode _root;
};

// Parses without exceptions escaping; nesting deeper than kMaxDataDepth is refused.
bool ParseJsonText(const std::string& text, Json& out, std::string& error);
