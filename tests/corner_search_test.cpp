/*
 * Checks which corners a keyword search reports from a document, in what order and with which ids.
 * Listed runs the search and flattens the reported entries into one string, so that a table case
 * states the whole result, order included. A separate test covers a value of the wrong kind, where
 * the entries reported before the exception must remain.
 */
#include "catalogue/corner_search.h"

#include <gtest/gtest.h>

#include "documents/document_cursor.h"
#include "support/case_name.h"

namespace {

using catalogue::CornerEntry;

// Builds a corner of eight members, with the title second and the two ids seventh and eighth. The
// texts go in unescaped, so they must not hold quotes or backslashes.
std::string Corner(const std::string& title, const std::string& site, const std::string& corner) {
  return R"({"id":1,"title":")" + title + R"(","ch":"R1","name":"","date":"","start":"","site":")" +
         site + R"(","corner":")" + corner + R"("})";
}

// An id that was not found shows as an empty field between the bars, and a search without a match
// gives an empty string.
std::string Listed(const std::string& document, const std::string& keyword) {
  catalogue::KeywordPattern pattern(keyword);
  std::string listed;
  catalogue::SearchCorners(document, pattern, [&](CornerEntry entry) {
    listed += "[" + entry.title + "|" + entry.key.siteId + "|" + entry.key.cornerSiteId + "]";
  });
  return listed;
}

struct SearchCase {
  const char* name;
  std::string document;
  const char* keyword;
  const char* listed;
};

class CornerSearchTest : public testing::TestWithParam<SearchCase> {};

TEST_P(CornerSearchTest, ListsTheMatchingGroups) {
  EXPECT_EQ(Listed(GetParam().document, GetParam().keyword), GetParam().listed);
}

// The numbered member names show that position decides what a member means: of each eight, the
// second is the title and the last two are the ids. With sixteen members, 10, 15 and 16 therefore
// make a second entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, CornerSearchTest,
    testing::Values(
        SearchCase{"in_document_order",
                   R"({"corners":[)" + Corner("b", "s1", "c1") + "," + Corner("A", "s2", "c2") +
                       "," + Corner("xyz", "s3", "c3") + "]}",
                   "^[AbC]$", "[b|s1|c1][A|s2|c2]"},
        SearchCase{"six_members_give_empty_ids",
                   R"({"corners":[{"id":1,"title":"abc","a":"","b":"","c":"","d":""}]})", "abc",
                   "[abc||]"},
        SearchCase{
            "sixteen_members_two_groups",
            R"({"corners":[{"1":1,"2":"abc one","3":"","4":"","5":"","6":"","7":"s1","8":"c1",)"
            R"("9":9,"10":"abc two","11":"","12":"","13":"","14":"","15":"s2","16":"c2"}]})",
            "abc", "[abc one|s1|c1][abc two|s2|c2]"},
        // Member 8 holds an object: its members are read in groups of eight in turn,
        // and the corner's members after it are never read.
        SearchCase{"object_at_member_eight",
                   R"({"corners":[{"1":1,"2":"abc outer","3":"","4":"","5":"","6":"","7":"s1",)"
                   R"("8":{"1":2,"2":"abc inner","3":"","4":"","5":"","6":"","7":"s2","8":"c2"},)"
                   R"("9":3,"10":"abc never"}]})",
                   "abc", "[abc outer|s1|][abc inner|s2|c2]"},
        SearchCase{
            "containers_at_three_to_six_passed_whole",
            R"({"corners":[{"1":1,"2":"abc","3":{"x":[1,2]},"4":[[]],"5":null,"6":true,"7":"s","8":"c"}]})",
            "abc", "[abc|s|c]"},
        SearchCase{"no_corners", R"({"other":[]})", "", ""},
        SearchCase{"empty_document", "", "abc", ""}),
    CaseName());

TEST(CornerSearchStopTest, StopsAtAWrongKindAfterListingWhatCameBefore) {
  const std::string document = R"({"corners":[)" + Corner("abc first", "s1", "c1") +
                               R"(,{"id":"text","title":"abc second"}]})";
  catalogue::KeywordPattern pattern("abc");
  // Collected outside the callback, so the first title can still be checked after the search has
  // thrown at the text in the second corner's id.
  std::vector<std::string> listed;
  EXPECT_THROW(catalogue::SearchCorners(document, pattern,
                                        [&](CornerEntry entry) { listed.push_back(entry.title); }),
               documents::InvalidCastError);
  EXPECT_EQ(listed, std::vector<std::string>{"abc first"});
}

}  // namespace
