// The JSON reader must refuse what is not JSON, or the tests that trust it prove nothing.
#include "StrictJson.h"

#include <gtest/gtest.h>

namespace {

TEST(StrictJson, ReadsValuesAndDecodesStrings) {
  JsonValue value;
  std::string error;
  // The doubled backslashes leave the escapes for the reader to decode, and the trailing CR LF
  // must pass as white space.
  ASSERT_TRUE(ParseStrictJson(" [ {\"a\": -1.5e3, \"b\": [true, false, null]}, \"x\\u00e9\\\"\\n\\ud83d\\ude00\" ]\r\n",
                              value, error))
      << error;
  ASSERT_EQ(value.kind, JsonValue::Kind::Array);
  ASSERT_EQ(value.items.size(), 2u);
  EXPECT_EQ(value.items[0].members.at("a").text, "-1.5e3");
  EXPECT_EQ(value.items[0].members.at("b").items.size(), 3u);
  EXPECT_EQ(value.items[0].members.at("b").items[2].kind, JsonValue::Kind::Null);
  EXPECT_EQ(value.items[1].text, "x\xC3\xA9\"\n\xF0\x9F\x98\x80");
}

TEST(StrictJson, RefusesWhatIsNotJson) {
  // A single backslash is resolved by the C++ compiler, so "a\tb" holds a raw tab and \xE9 is a
  // lead byte without its continuation; a doubled one, as in \\x, reaches the reader as an escape.
  const char* const documents[] = {
      "",         "[1,]",       "{\"a\":1,}", "[01]",          "[1.]",
      "[.5]",     "[+1]",       "{'a':1}",    "{\"a\" 1}",     "{\"a\":1 \"b\":2}",
      "[1] [2]",  "[\"a\tb\"]", "[\"\\x\"]",  "[\"\\ud800\"]", "{\"a\":1,\"a\":2}",
      "[tru]",    "[\"open]",   "// c\n[]",   "[\"\xE9\"]",    "[NaN]",
      "{\"a\":}", "[1e]",
  };
  for (const char* document : documents) {
    JsonValue value;
    std::string error;
    // EXPECT lets the loop go on after a failure, and the printed text tells which document was
    // accepted.
    EXPECT_FALSE(ParseStrictJson(document, value, error)) << document;
  }
}

}  // namespace
