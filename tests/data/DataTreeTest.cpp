// The tree a data file is read into: what each value reads as, the file's order of keys, and
// the errors of text that is not JSON.

#include <gtest/gtest.h>

#include <string>

#include "platform/data/DataFile.h"

namespace {
// A failed parse is recorded with the text and its error but does not stop the test, so callers
// assert the returned pointer before they touch Root().
std::unique_ptr<DataDocument> Parse(const std::string& text) {
  std::string error;
  auto doc = ParseDataText(text, error);
  EXPECT_TRUE(doc) << text << ": " << error;
  return doc;
}
}  // namespace

TEST(DataTree, NumbersReadAsTheirKindAndRange) {
  struct Case {
    const char* text;
    bool isInteger;
    long long asInt;
    double asNumber;
  } cases[] = {
      {"7", true, 7, 7},
      {"-7", true, -7, -7},
      {"2.5", false, 0, 2.5},
      {"9223372036854775807", true, 9223372036854775807ll, 9223372036854775807.0},
      // Beyond a long long: not an integer here, and the largest one if asked.
      {"18446744073709551615", false, 9223372036854775807ll, 18446744073709551615.0},
      // Beyond a float: clamped to the largest float.
      {"1e300", false, 0, 3.4028234663852886e38},
      {"-1e300", false, 0, -3.4028234663852886e38},
  };
  for (const Case& c : cases) {
    auto doc = Parse(c.text);
    ASSERT_TRUE(doc);
    const DataNode& n = doc->Root();
    EXPECT_TRUE(n.Is(DataNode::Kind::Number)) << c.text;
    EXPECT_EQ(n.IsInteger(), c.isInteger) << c.text;
    // A fraction is not cut down to its whole part: 2.5 gives 0, not 2. IsInteger() alone does not
    // foretell the result, since 18446744073709551615 is no integer either, yet it gives the
    // largest long long.
    EXPECT_EQ(n.AsInt(), c.asInt) << c.text;
    EXPECT_DOUBLE_EQ(n.AsNumber(), c.asNumber) << c.text;
    // Asking for another kind converts nothing and is no error: 7 reads neither as "7" nor as
    // true.
    EXPECT_EQ(n.AsString(), "") << c.text;
    EXPECT_FALSE(n.AsBool()) << c.text;
  }
}

TEST(DataTree, ObjectsKeepTheFileOrderAndARepeatedKeyTakesTheLastValueInTheFirstPlace) {
  auto doc = Parse(R"({"b": 1, "a": {"x": [true, null, "s"]}, "b": "two", "c": []})");
  ASSERT_TRUE(doc);
  const DataNode& root = doc->Root();
  // The second "b" overwrites the value at index 0 instead of adding an entry, so the four pairs
  // in the text leave three keys.
  EXPECT_EQ(root.Keys(), (std::vector<std::string>{"b", "a", "c"}));
  ASSERT_EQ(root.Size(), 3u);
  ASSERT_TRUE(root.Get("b"));
  EXPECT_EQ(root.Get("b")->AsString(), "two");
  // Addresses are compared, not values: the index and the key lead to the same node.
  EXPECT_EQ(&root.At(0), root.Get("b"));
  EXPECT_EQ(root.Get("missing"), nullptr);
  const DataNode* x = root.Get("a")->Get("x");
  ASSERT_TRUE(x && x->Is(DataNode::Kind::Array));
  ASSERT_EQ(x->Size(), 3u);
  EXPECT_TRUE(x->At(0).AsBool());
  EXPECT_TRUE(x->At(1).Is(DataNode::Kind::Null));
  EXPECT_EQ(x->At(2).AsString(), "s");
  // Size() counts child values, so a string has 0 of them whatever its length.
  EXPECT_EQ(x->At(2).Size(), 0u);
  EXPECT_TRUE(root.Get("c")->Is(DataNode::Kind::Array));
  EXPECT_EQ(root.Get("c")->Size(), 0u);
  EXPECT_TRUE(root.At(0).Keys().empty());
}

TEST(DataTree, TextThatIsNotJsonNamesItsPlace) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {"", "line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', '{', or "
           "a literal"},
      {"{\"a\": 1,\n  }", "line 2, column 3: syntax error while parsing object key - unexpected '}'; expected "
                          "string literal"},
      {"[1] [2]", "line 1, column 5: syntax error while parsing value - unexpected '['; expected end of input"},
      {"{\"a\": 1e400}", "line 1, column 7: number overflow parsing '1e400'"},
      {std::string("[1,\n\0]", 6), "line 2, column 1: a NUL byte: not a text file"},
      {std::string(200, '[') + std::string(200, ']'), "line 1, column 129: nested deeper than 128 levels"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ParseDataText(c.text, error), nullptr) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}
