#include <gtest/gtest.h>

#include <string>

#include "platform/core/JsonScan.h"

namespace {
// What a full walk sees of `text`.
std::string Outside(const std::string& text) {
  std::string seen;
  EXPECT_TRUE(VisitOutsideStrings(text, [&](size_t i) {
    seen += text[i];
    return true;
  }));
  return seen;
}
}  // namespace

TEST(JsonScan, OnlyWhatLiesOutsideStringsIsVisited) {
  struct Case {
    const char* text;
    const char* outside;
  };
  const Case cases[] = {
      {R"({"a": [1, 2]})", "{: [1, 2]}"},
      {R"({"[{": "}]"})", "{: }"},           // brackets inside strings
      {R"(["say \"1e999\"", 3])", "[, 3]"},  // an escaped quote does not end the string
      {R"(["back\\", 4])", "[, 4]"},         // an escaped backslash does not escape the quote
      {R"([5, "open)", "[5, "},              // a string never closed hides the rest
      {R"("\)", ""},                         // an escape at the very end
  };
  for (const Case& c : cases) EXPECT_EQ(Outside(c.text), c.outside) << c.text;
}

TEST(JsonScan, TheWalkStopsWhereTheVisitSays) {
  const std::string text = R"(["x", 1, 2])";
  std::string seen;
  EXPECT_FALSE(VisitOutsideStrings(text, [&](size_t i) {
    seen += text[i];
    return text[i] != '1';
  }));
  EXPECT_EQ(seen, "[, 1");
}
