// Runs the public JSON conformance documents through the reader under the cursor:
// y_ documents must read whole, n_ documents must be rejected with an error, and
// no document may crash or hang the reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "documents/json_tokens.h"

namespace {

using documents::JsonTokenStream;
using documents::TokenKind;

// Reads every token; an error message when the text is not one JSON value.
std::string ReadWhole(const std::string& text) {
  JsonTokenStream tokens(text);
  try {
    if (tokens.Read().kind == TokenKind::EndOfText) return "the document holds no value";
    while (tokens.Read().kind != TokenKind::EndOfText) {
    }
  } catch (const documents::JsonReaderError& error) {
    return error.what();
  }
  return {};
}

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(JsonConformanceTest, AcceptsAndRejectsAsTheSuiteSays) {
  const std::filesystem::path suite = ONDOLIN_JSON_SUITE_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(suite)) << suite;
  int accepted = 0, rejected = 0, implementationDefinedAccepted = 0,
      implementationDefinedRejected = 0;
  for (const auto& entry : std::filesystem::directory_iterator(suite)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".json") continue;
    const std::string error = ReadWhole(Contents(entry.path()));
    if (name.starts_with("y_")) {
      EXPECT_EQ(error, "") << name;
      ++accepted;
    } else if (name.starts_with("n_")) {
      EXPECT_NE(error, "") << name;
      ++rejected;
    } else {
      ++(error.empty() ? implementationDefinedAccepted : implementationDefinedRejected);
      std::cout << "  " << name << ": " << (error.empty() ? "accepted" : error) << '\n';
    }
  }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(rejected, 0);
  std::cout << "i_ documents: " << implementationDefinedAccepted << " accepted, "
            << implementationDefinedRejected << " rejected\n";
}

}  // namespace
