#include "documents/document_cursor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/case_name.h"

using documents::DocumentCursor;
using documents::DocumentWalk;
using documents::ValueKind;

namespace {

// How a visit position reads: the key, then the value as text or number, "-" for
// nothing readable (a container or the position after the end).
std::string Describe(const DocumentCursor& cursor) {
  std::string value;
  switch (cursor.Type()) {
    case ValueKind::WholeNumber:
      value = std::to_string(cursor.AsInteger());
      break;
    case ValueKind::ObjectStart:
      value = "{";
      break;
    case ValueKind::ArrayStart:
      value = "[";
      break;
    case ValueKind::Boolean:
      value = "<bool>";
      break;
    case ValueKind::OtherNumber:
      value = "<number>";
      break;
    default:
      value = cursor.AsString();
      break;
  }
  return cursor.Key() + "=" + value;
}

// Walks arrayName of json with visits of width members each and returns what every
// position read, element by element ("#0 a=1 b={ ...").
std::string Walk(const std::string& json, int width, const std::string& arrayName = "corners") {
  std::string trace;
  size_t lastElement = SIZE_MAX;
  DocumentWalk(json, arrayName, [&](DocumentCursor& cursor, size_t element) {
    if (element != lastElement) trace += (trace.empty() ? "#" : " #") + std::to_string(element);
    lastElement = element;
    trace += " " + Describe(cursor);
    for (int position = 2; position <= width; ++position) {
      const bool moved = cursor.Next();
      trace += " " + (moved ? Describe(cursor) : std::string("<end>") + cursor.AsString());
    }
  });
  return trace;
}

struct WalkCase {
  const char* name;
  const char* json;
  int width;
  const char* expected;
};

class DocumentWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(DocumentWalkTest, VisitsExactlyTheseMembers) {
  EXPECT_EQ(Walk(GetParam().json, GetParam().width), GetParam().expected);
}

constexpr const char* kABC = R"({"corners":[{"a":"A","b":{"x":"X","y":"Y"},"c":"C"}]})";

INSTANTIATE_TEST_SUITE_P(
    Cases, DocumentWalkTest,
    testing::Values(
        // One-member visits enter the first nested object and never come back out.
        WalkCase{"nested_one_member", kABC, 1, "#0 a=A b={ x=X y=Y"},
        // Eight-member visits pass b over whole; positions past the end read as nothing.
        WalkCase{"nested_eight_members", kABC, 8, "#0 a=A b={ c=C <end> <end> <end> <end> <end>"},
        WalkCase{"name_ignores_case", R"({"Corners":[{"t":"T"}]})", 1, "#0 t=T"},
        WalkCase{"three_elements", R"({"corners":[{"i":0},{"i":1},{"i":2}]})", 1,
                 "#0 i=0 #1 i=1 #2 i=2"},
        WalkCase{"earlier_members_passed_whole",
                 R"({"meta":{"corners":[{"no":1}]},"list":[1,[2]],"corners":[{"yes":1}]})", 1,
                 "#0 yes=1"},
        WalkCase{"member_holds_object", R"({"corners":{"a":1}})", 1, ""},
        WalkCase{"member_missing", R"({"episodes":[{"a":1}]})", 1, ""},
        WalkCase{"top_level_array", R"([{"corners":[{"a":1}]}])", 1, ""},
        WalkCase{"empty_text", "", 1, ""}, WalkCase{"empty_array", R"({"corners":[]})", 1, ""},
        // A plain element: the visits run over the elements after it as if they were members.
        WalkCase{"plain_value_elements", R"({"corners":[1,2,3]})", 1, "#0 =2 =3 #1 =3"},
        // Keeping its place between elements must not change what the walk sees.
        WalkCase{
            "nested_in_every_element",
            R"({"corners":[{"a":"1","b":{"x":"2"},"c":"3"},{"a":"4","b":[5,6],"c":"7"},{"a":"8"}]})",
            1, "#0 a=1 b={ x=2 #1 a=4 b=[ =5 =6 #2 a=8"},
        WalkCase{"values_of_every_kind",
                 R"({"corners":[{"n":null,"t":true,"w":-7,"s":"é\n\u3042"}]})", 1,
                 "#0 n= t=<bool> w=-7 s=é\n\u3042"}),
    CaseName());

TEST(DocumentCursorTest, FindSucceedsForEachIndexAndFailsPastTheEnd) {
  DocumentCursor cursor(R"({"corners":[{"a":1},{"a":2},{"a":3}]})");
  for (const char* path : {"corners[0]", "corners[1]", "corners[2]", "corners[1]", "corners[0]"}) {
    EXPECT_TRUE(cursor.Find(path)) << path;
    EXPECT_EQ(cursor.Type(), ValueKind::ObjectStart);
    EXPECT_EQ(cursor.Key(), "");
  }
  EXPECT_FALSE(cursor.Find("corners[3]"));
}

TEST(DocumentCursorTest, ReadsValuesByKind) {
  struct Case {
    const char* value;
    const char* asString;  // nullptr: the invalid cast
    bool integerCasts;
    int32_t asInteger;
  };
  const Case cases[] = {
      {"null", "", true, 0},
      {"12", nullptr, true, 12},
      {"3000000000", nullptr, true, -1294967296},
      {"-5", nullptr, true, -5},
      {"1.5", nullptr, false, 0},
      {"1e3", nullptr, false, 0},
      {"99999999999999999999", nullptr, false, 0},
      {"true", nullptr, false, 0},
      {R"("text")", "text", false, 0},
      {"{}", "", true, 0},
      {"[]", "", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    DocumentCursor cursor(std::string(R"({"corners":[{"v":)") + c.value + "}]}");
    ASSERT_TRUE(cursor.Find("corners[0]"));
    ASSERT_TRUE(cursor.Recurse());
    ASSERT_TRUE(cursor.Next());
    if (c.asString != nullptr) {
      EXPECT_EQ(cursor.AsString(), c.asString);
    } else {
      EXPECT_THROW(
          try { cursor.AsString(); } catch (const documents::InvalidCastError& error) {
            EXPECT_STREQ(error.what(), "無効なクラス型キャスト");
            throw;
          },
          documents::InvalidCastError);
    }
    if (c.integerCasts) {
      EXPECT_EQ(cursor.AsInteger(), c.asInteger);
    } else {
      EXPECT_THROW(cursor.AsInteger(), documents::InvalidCastError);
    }
  }
}

TEST(DocumentCursorTest, AfterTheEndNextStaysFalseAndValuesReadAsNothing) {
  DocumentCursor cursor(R"({"corners":[{"n":7}],"more":1})");
  ASSERT_TRUE(cursor.Find("corners[0]"));
  cursor.Recurse();
  ASSERT_TRUE(cursor.Next());
  EXPECT_FALSE(cursor.Next());
  EXPECT_FALSE(cursor.Next());
  EXPECT_EQ(cursor.Type(), ValueKind::WholeNumber);  // the kind of the last value read stays
  EXPECT_EQ(cursor.AsString(), "");
  EXPECT_EQ(cursor.AsInteger(), 0);
  EXPECT_FALSE(cursor.Recurse());
}

struct EscapeCase {
  const char* name;
  const char* written;  // a member name and its string value, as written in the document
  const char* read;     // the same text, escapes decoded
};

class SurrogateEscapeTest : public testing::TestWithParam<EscapeCase> {};

// A lone surrogate escape reads as U+FFFD, in names and values alike, so that every
// text the cursor hands out is valid UTF-8; valid pairs read as their character.
TEST_P(SurrogateEscapeTest, KeyAndValueReadAsValidUtf8) {
  const std::string written = GetParam().written;
  DocumentCursor cursor(R"({"corners":[{")" + written + R"(":")" + written + R"("}]})");
  ASSERT_TRUE(cursor.Find("corners[0]"));
  cursor.Recurse();
  ASSERT_TRUE(cursor.Next());
  EXPECT_EQ(cursor.Key(), GetParam().read);
  EXPECT_EQ(cursor.AsString(), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurrogateEscapeTest,
    testing::Values(EscapeCase{"lone_low", R"(\udc00)", "\xEF\xBF\xBD"},
                    EscapeCase{"lone_high", R"(a\ud800b)",
                               "a\xEF\xBF\xBD"
                               "b"},
                    EscapeCase{"high_then_no_low", R"(\uD800\u0041)",
                               "\xEF\xBF\xBD"
                               "A"},
                    EscapeCase{"high_at_the_end", R"(\ud800)", "\xEF\xBF\xBD"},
                    EscapeCase{"inverted_pair", R"(\udfb5\ud83c)", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                    EscapeCase{"high_before_a_pair", R"(\ud800\ud83c\udfb5)",
                               "\xEF\xBF\xBD\xF0\x9F\x8E\xB5"},
                    EscapeCase{"valid_pair", R"(\ud83c\udfb5)", "\xF0\x9F\x8E\xB5"},
                    EscapeCase{"escaped_backslash", R"(\\udc00)", "\\udc00"}),
    CaseName());

struct FailedFindCase {
  const char* name;
  const char* json;
  const char* path;
};

class FailedFindTest : public testing::TestWithParam<FailedFindCase> {};

// Wherever a failed Find stopped reading, the cursor then stands nowhere, and the
// next Find starts afresh.
TEST_P(FailedFindTest, CursorReadsNothingUntilTheNextFind) {
  DocumentCursor cursor(GetParam().json);
  ASSERT_FALSE(cursor.Find(GetParam().path));
  for (int step = 0; step < 4; ++step) {
    EXPECT_FALSE(cursor.Recurse());
    EXPECT_FALSE(cursor.Next());
    EXPECT_EQ(cursor.Key(), "");
    EXPECT_EQ(cursor.Type(), ValueKind::None);
    EXPECT_EQ(cursor.AsString(), "");
    EXPECT_EQ(cursor.AsInteger(), 0);
  }
  const bool holdsCorners = std::string(GetParam().json).starts_with(R"({"corners":[)");
  EXPECT_EQ(cursor.Find("corners[0]"), holdsCorners);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedFindTest,
    testing::Values(FailedFindCase{"top_level_array", R"([1,[2],{"a":3}])", "corners[0]"},
                    FailedFindCase{"top_level_string", R"("corners")", "corners[0]"},
                    FailedFindCase{"member_holds_object", R"({"corners":{"a":{}}})", "corners[0]"},
                    FailedFindCase{"member_missing", R"({"x":[1]})", "corners[0]"},
                    FailedFindCase{"index_past_the_end", R"({"corners":[1,[2]],"y":[]})",
                                   "corners[5]"},
                    FailedFindCase{"malformed_path", R"({"corners":[1]})", "corners"}),
    CaseName());

// After a failed continuation from the element found last, as well.
TEST(DocumentCursorTest, FindPastTheLastElementAfterAnotherStandsNowhere) {
  DocumentCursor cursor(R"({"corners":[{"a":1}],"b":{"c":2}})");
  ASSERT_TRUE(cursor.Find("corners[0]"));
  EXPECT_FALSE(cursor.Find("corners[1]"));
  EXPECT_FALSE(cursor.Next());
  EXPECT_FALSE(cursor.Next());
  EXPECT_TRUE(cursor.Find("corners[0]"));
}

// A fuzzer drives the operations in any order: whatever came before, no operation
// fails except with the errors the cursor reports, and Find then reads exactly what
// it reads on a fresh cursor.
TEST(DocumentCursorTest, AnyOrderOfOperationsLeavesFindAsOnAFreshCursor) {
  const char* const documents[] = {R"({"corners":[{"a":[1,{"b":2}]},3,"t"],"x":{"y":[]}})",
                                   R"([[1],{"corners":[2]}])",
                                   R"({"corners":{"a":1}})",
                                   R"({"corners":[{"a":1},{"a":)",
                                   R"(7)",
                                   ""};
  const std::function<void(DocumentCursor&)> operations[] = {
      [](DocumentCursor& c) { c.Find("corners[0]"); },
      [](DocumentCursor& c) { c.Find("corners[2]"); },
      [](DocumentCursor& c) { c.Find("x[0]"); },
      [](DocumentCursor& c) { c.Find("corners"); },
      [](DocumentCursor& c) { c.Recurse(); },
      [](DocumentCursor& c) { c.Next(); },
      [](DocumentCursor& c) { c.AsString(); },
      [](DocumentCursor& c) { c.AsInteger(); },
  };
  constexpr size_t kCount = std::size(operations);
  constexpr int kLength = 4;
  const auto firstCorner = [](DocumentCursor& cursor) {
    try {
      const bool found = cursor.Find("corners[0]");
      return std::to_string(found) + " " + std::to_string(static_cast<int>(cursor.Type()));
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
  };
  for (const char* json : documents) {
    DocumentCursor fresh(json);
    const std::string expected = firstCorner(fresh);
    size_t sequences = 1;
    for (int i = 0; i < kLength; ++i) sequences *= kCount;
    for (size_t sequence = 0; sequence < sequences; ++sequence) {
      DocumentCursor cursor(json);
      for (size_t rest = sequence, i = 0; i < kLength; ++i, rest /= kCount) {
        try {
          operations[rest % kCount](cursor);
        } catch (const std::runtime_error&) {
        }
      }
      ASSERT_EQ(firstCorner(cursor), expected) << json << " sequence " << sequence;
    }
  }
}

struct BrokenCase {
  const char* name;
  std::string json;
  const char* walkedBeforeError;
};

class BrokenDocumentTest : public testing::TestWithParam<BrokenCase> {};

// The reader's error surfaces where the walk reaches the faulty place, after
// everything before it has been visited.
TEST_P(BrokenDocumentTest, RaisesTheReaderErrorWhereTheTextGoesWrong) {
  std::string trace;
  EXPECT_THROW(
      DocumentWalk(GetParam().json, "corners",
                   [&](DocumentCursor& cursor, size_t) { trace += " " + Describe(cursor); }),
      documents::JsonReaderError);
  EXPECT_EQ(trace, GetParam().walkedBeforeError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDocumentTest,
    testing::Values(
        BrokenCase{"html_page", "<html><body>404 Not Found</body></html>", ""},
        BrokenCase{"truncated", R"({"corners":[{"a":"1"},{"a":)", " a=1"},
        BrokenCase{"missing_comma", R"({"corners":[{"a":"1"} {"a":"2"}]})", " a=1"},
        BrokenCase{"malformed_escape_after_a_high_surrogate",
                   R"({"corners":[{"a":"1"},{"a":"\ud800\u12"}]})", " a=1"},
        BrokenCase{"invalid_utf8", "{\"corners\":[{\"a\":\"1\"},{\"a\":\"\xC3\x28\"}]}", " a=1"},
        // The encoding check reads a sequence's tail before it tests it: a lead byte at
        // the very end must not take it past the text.
        BrokenCase{"four_byte_lead_at_the_end", "{\"corners\":[{\"a\":\"1\"},{\"a\":\"\xF0",
                   " a=1"},
        BrokenCase{"error_in_passed_member", R"({"x":[1,,2],"corners":[{"a":"1"}]})", ""},
        BrokenCase{"nul_byte", std::string("{\"corners\":[{\"a\":\"1\"},\0{}]}", 25), " a=1"},
        // Passing over 100,000 open brackets: a clean error, never a stack overflow.
        BrokenCase{"deep_nesting_passed", R"({"x":)" + std::string(100000, '['), ""}),
    CaseName());

TEST(DocumentCursorTest, UnclosedDeepNestingEndsInTheReaderErrorAtTheBottom) {
  const int depth = 100000;
  int visits = 0;
  EXPECT_THROW(DocumentWalk(R"({"corners":[)" + std::string(depth, '['), "corners",
                            [&](DocumentCursor&, size_t) { ++visits; }),
               documents::JsonReaderError);
  EXPECT_EQ(visits, depth - 1);
}

TEST(DocumentCursorTest, DeepNestingIsWalkedDownWithoutRecursion) {
  const int depth = 100000;
  const std::string json =
      R"({"corners":[)" + std::string(depth, '[') + "1" + std::string(depth, ']') + "]}";
  int visits = 0;
  DocumentWalk(json, "corners", [&](DocumentCursor&, size_t) { ++visits; });
  EXPECT_EQ(visits, depth);  // depth - 1 nested arrays, then the 1 at the bottom
}

}  // namespace
