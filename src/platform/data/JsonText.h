#pragma once
// Private to the data module: nlohmann's JSON, for writing JSON (the schema) and reading
// small trusted texts. Data files are read into DataFile.cpp's own tree instead.

#include <nlohmann/json.hpp>
#include <string>

using Json = nlohmann::ordered_json;

// Parses without exceptions escaping; nesting deeper than kMaxDataDepth is refused. Errors
// read as those of ParseDataText.
bool ParseJsonText(const std::string& text, Json& out, std::string& error);
