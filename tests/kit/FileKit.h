#pragma once
// Whole-file reads and writes for tests that plant or inspect files byte for byte.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace filekit {

// The file's bytes; empty when it cannot be opened.
inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<unsigned char> ReadBytes(const std::filesystem::path& p) {
  const std::string s = ReadAll(p);
  return {s.begin(), s.end()};
}

// Replaces the file's whole content.
inline void WriteAll(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace filekit
