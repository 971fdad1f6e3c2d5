// The quotation file: fields, line ends, overlong fields and lines, and
// files that hold no quotations or no text at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QuoteList.h"
#include "TempFolder.h"

namespace {

// Checks the way from a quotation file to a shuffled list. ParseQuoteLine splits one line into an
// entry, LoadQuotesFromFile appends an entry for each line it can parse, and ShuffleQuotes
// reorders the result. The parser is tested on plain strings first, then the loader on files in a
// temporary folder, including long lines, zero bytes and random data. Fields have a fixed size, so
// cutting and termination are checked throughout.
struct LineCase {
    const char *line;
    const char *text;
    const char *author;
};

class ParseQuoteLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseQuoteLineTest, SplitsTextAndAuthor) {
    QuoteEntry entry;
    ASSERT_TRUE(ParseQuoteLine(GetParam().line, &entry));
    EXPECT_STREQ(entry.text, GetParam().text);
    EXPECT_STREQ(entry.author, GetParam().author);
}

// Leading tabs are skipped and a run of tabs separates like a single one, so "one\t\ttwo\tthree\n"
// gives "one" and "two" and the third field is dropped. A missing field becomes one space. The
// line end is not stripped but stays with the field it follows, and in "\t\t\n" it becomes the
// text itself.
INSTANTIATE_TEST_SUITE_P(Lines, ParseQuoteLineTest,
                         ::testing::Values(LineCase{"Quote\tAuthor\r\n", "Quote", "Author\r\n"},
                                           LineCase{"Quote\tAuthor\n", "Quote", "Author\n"},
                                           LineCase{"\tQuote\r\n", "Quote\r\n", " "},
                                           LineCase{"one\t\ttwo\tthree\n", "one", "two"},
                                           LineCase{"Last\tLine", "Last", "Line"},
                                           LineCase{"No tab here\n", "No tab here\n", " "},
                                           LineCase{"\n", "\n", " "}, LineCase{"\r\n", "\r\n", " "},
                                           LineCase{"\t\t", " ", " "},
                                           LineCase{"\t\t\n", "\n", " "},
                                           LineCase{"text\t\t\t", "text", " "}));

// Differs from "\n", which does give an entry whose text is the line end.
TEST(ParseQuoteLineTest, ALineThatReadsAsEmptyAddsNothing) {
    QuoteEntry entry;
    EXPECT_FALSE(ParseQuoteLine("", &entry));
}

// The 600 and 200 characters are cut to 511 and 127, leaving room for the terminator in each
// field.
TEST(ParseQuoteLineTest, OverlongFieldsAreCutToTheirEntry) {
    struct Guarded {
        QuoteEntry entry;
        char guard[64];
    } g;
    // Filling everything with 'G' removes stray zero bytes, so a missing terminator shows, and the
    // guard behind the entry reveals a write past its end.
    memset(&g, 'G', sizeof(g));
    std::string line = std::string(600, 'a') + "\t" + std::string(200, 'b') + "\n";
    ASSERT_TRUE(ParseQuoteLine(line.c_str(), &g.entry));
    EXPECT_EQ(std::string(g.entry.text), std::string(511, 'a'));
    EXPECT_EQ(std::string(g.entry.author), std::string(127, 'b'));
    EXPECT_EQ(std::string(g.guard, sizeof(g.guard)), std::string(sizeof(g.guard), 'G'));

    // Exactly full fields are kept whole.
    line = std::string(511, 'c') + "\t" + std::string(127, 'd');
    // This is the boundary: one more character in either field would be cut.
    ASSERT_TRUE(ParseQuoteLine(line.c_str(), &g.entry));
    EXPECT_EQ(strlen(g.entry.text), 511u);
    EXPECT_EQ(strlen(g.entry.author), 127u);
}

// The blank line counts, with its line end as text, and so does the last line without one. The \r
// must survive too, so the file has to be read without translating line ends.
TEST(LoadQuotesFromFileTest, EveryLineAddsOneQuotation) {
    TempFolder folder;
    folder.Write("quotes.txt", "First\tOne\r\n"
                               "\r\n"
                               "Second\tTwo\n"
                               "Third\tThree");
    std::vector<QuoteEntry> quotes;
    LoadQuotesFromFile(folder.File("quotes.txt").c_str(), &quotes);
    ASSERT_EQ(quotes.size(), 4u);
    EXPECT_STREQ(quotes[0].text, "First");
    EXPECT_STREQ(quotes[0].author, "One\r\n");
    EXPECT_STREQ(quotes[1].text, "\r\n");
    EXPECT_STREQ(quotes[1].author, " ");
    EXPECT_STREQ(quotes[2].author, "Two\n");
    EXPECT_STREQ(quotes[3].text, "Third");
    EXPECT_STREQ(quotes[3].author, "Three");
}

TEST(LoadQuotesFromFileTest, AppendsToWhatIsThere) {
    TempFolder folder;
    folder.Write("quotes.txt", "A\tB\n");
    // Two entries stand in the list beforehand, so a loader that cleared it would end with 1
    // instead of 3.
    std::vector<QuoteEntry> quotes(2);
    LoadQuotesFromFile(folder.File("quotes.txt").c_str(), &quotes);
    EXPECT_EQ(quotes.size(), 3u);
}

// The overlong line makes two entries, and its author goes to the second one, because the first
// part holds no tab.
TEST(LoadQuotesFromFileTest, ALineOfFourThousandBytesGoesOnAsTheNextLine) {
    TempFolder folder;
    std::string longText(4500, 'x');
    folder.Write("quotes.txt", longText + "\tAuthor\nNext\tOne\n");
    std::vector<QuoteEntry> quotes;
    LoadQuotesFromFile(folder.File("quotes.txt").c_str(), &quotes);
    ASSERT_EQ(quotes.size(), 3u);
    // 3999 bytes of the first read, cut to the entry; the rest of the line
    // (501 x's, the tab, the author) is read as a line of its own.
    EXPECT_EQ(std::string(quotes[0].text), std::string(511, 'x'));
    EXPECT_STREQ(quotes[0].author, " ");
    EXPECT_EQ(std::string(quotes[1].text), std::string(501, 'x'));
    EXPECT_STREQ(quotes[1].author, "Author\n");
    EXPECT_STREQ(quotes[2].text, "Next");
}

TEST(LoadQuotesFromFileTest, ALineStartingWithNulAddsNoQuotation) {
    TempFolder folder;
    // The length 10 keeps the leading zero byte and the rest of the line, which a plain literal
    // would lose. The line reads as empty and is skipped, yet reading goes on to "C".
    folder.Write("quotes.txt", std::string("A\tB\n") + std::string("\0hidden\tX\n", 10) + "C\tD\n");
    std::vector<QuoteEntry> quotes;
    LoadQuotesFromFile(folder.File("quotes.txt").c_str(), &quotes);
    ASSERT_EQ(quotes.size(), 2u);
    EXPECT_STREQ(quotes[0].text, "A");
    EXPECT_STREQ(quotes[1].text, "C");
}

TEST(LoadQuotesFromFileTest, MissingOrEmptyFilesAddNothing) {
    TempFolder folder;
    std::vector<QuoteEntry> quotes;
    LoadQuotesFromFile(folder.File("missing.txt").c_str(), &quotes);
    EXPECT_TRUE(quotes.empty());
    folder.Write("empty.txt", "");
    LoadQuotesFromFile(folder.File("empty.txt").c_str(), &quotes);
    EXPECT_TRUE(quotes.empty());
}

// Random bytes put zero bytes, tabs and line ends in arbitrary places. The fixed seed repeats the
// same file on each run with the same C library.
TEST(LoadQuotesFromFileTest, BinaryFileGivesOnlyTerminatedBoundedFields) {
    TempFolder folder;
    std::string bytes;
    srand(7);
    for (int i = 0; i < 20000; i++) {
        bytes.push_back(static_cast<char>(rand() & 0xff));
    }
    folder.Write("binary.txt", bytes);
    std::vector<QuoteEntry> quotes;
    LoadQuotesFromFile(folder.File("binary.txt").c_str(), &quotes);
    // Without this check an empty list would let the loop below pass without testing anything.
    EXPECT_FALSE(quotes.empty());
    for (const QuoteEntry &q : quotes) {
        // A result below the array's size means that a terminator was found inside the field.
        ASSERT_LT(strnlen(q.text, sizeof(q.text)), sizeof(q.text));
        ASSERT_LT(strnlen(q.author, sizeof(q.author)), sizeof(q.author));
    }
}

// Text and author carry the same number, so a swap that moved only one of them is noticed.
TEST(ShuffleQuotesTest, KeepsEveryEntryWithItsAuthor) {
    std::vector<QuoteEntry> quotes(10);
    for (int i = 0; i < 10; i++) {
        snprintf(quotes[i].text, sizeof(quotes[i].text), "text %d", i);
        snprintf(quotes[i].author, sizeof(quotes[i].author), "author %d", i);
    }
    srand(3);
    ShuffleQuotes(&quotes);
    std::vector<int> seen;
    for (const QuoteEntry &q : quotes) {
        // Skips the five characters of "text ", as the 7 below skips "author ", so atoi starts at
        // the number.
        int t = atoi(q.text + 5);
        EXPECT_EQ(atoi(q.author + 7), t);
        seen.push_back(t);
    }
    // The shuffled order itself is not checked. Sorting shows only that no entry was lost or
    // doubled.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    std::vector<QuoteEntry> none;
    // An empty list must come through unchanged, with no index taken from its size of zero.
    ShuffleQuotes(&none);
    EXPECT_TRUE(none.empty());
}

} // namespace
