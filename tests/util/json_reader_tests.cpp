// Reading designer data: what the error of a document that is not one says (util/json_reader.h).
#include "util/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace plimsy {
namespace {

// Text after a complete document is named as such, with where it starts; a document cut short
// or broken inside is still "not valid JSON".
TEST(JsonDocument, TextAfterTheDocumentIsToldApartFromADocumentCutShort) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"a word after the document", R"({"a":1} x)", "has more text after its end (at byte 8)"},
      {"a stray closing brace", R"({"a":1}})", "has more text after its end (at byte 7)"},
      {"a second document", "[1]\n[2]", "has more text after its end (at byte 4)"},
      {"a bracket inside a string", R"({"a":"]}"} 5)", "has more text after its end (at byte 11)"},
      {"a document cut short", R"({"a":[1,)", "is not valid JSON"},
      {"a missing colon", R"({"a" 1})", "is not valid JSON"},
      // Brackets that balance around a broken value, then more text: the value is the fault.
      {"a broken value before more text", R"({"a": } x)", "is not valid JSON"},
      {"mismatched brackets before more text", R"({] x)", "is not valid JSON"},
  };
  for (const Case& c : cases) {
    try {
      JsonDocument::Parse(c.text, "assets/test.json");
      ADD_FAILURE() << c.name << ": was read";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  EXPECT_NO_THROW(JsonDocument::Parse("{\"a\":1}\n  \t", "assets/test.json"));
}

}  // namespace
}  // namespace plimsy
