// The quotation file: fields, line ends, overlong fields and lines, and
// files that hold no quotations or no text at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <psapi.h>

#include "QuoteList.h"
#include "TempFolder.h"

namespace {

// One input line and the two fields expected from it. A single space in text or author stands for
// a field the line does not have.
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

// A run of tabs counts as one separator and leading tabs are skipped, so a line that starts with a
// tab has its quotation after it and no author. Fields past the second are dropped. The line end
// is not stripped; it stays with the field it follows, which is why a bare line feed is a
// quotation of its own.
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

// False means no entry is to be added. This holds for a string of length zero, not for a blank
// line, which still carries its line end.
TEST(ParseQuoteLineTest, ALineThatReadsAsEmptyAddsNothing) {
    QuoteEntry entry;
    EXPECT_FALSE(ParseQuoteLine("", &entry));
}

TEST(ParseQuoteLineTest, OverlongFieldsAreCutToTheirEntry) {
    QuoteEntry entry;
    // Both fields are over their limits. The surplus of the text must not spill into the author,
    // and the line feed is lost with the author's tail.
    std::string line = std::string(600, 'a') + "\t" + std::string(200, 'b') + "\n";
    ASSERT_TRUE(ParseQuoteLine(line.c_str(), &entry));
    EXPECT_EQ(std::string(entry.text), std::string(kMaxQuoteText, 'a'));
    EXPECT_EQ(std::string(entry.author), std::string(kMaxQuoteAuthor, 'b'));

    // Exactly full fields are kept whole.
    line = std::string(511, 'c') + "\t" + std::string(127, 'd');
    // The entry is filled a second time here, so the shorter fields must fully replace the cut
    // ones from before.
    ASSERT_TRUE(ParseQuoteLine(line.c_str(), &entry));
    EXPECT_EQ(strlen(entry.text), 511u);
    EXPECT_EQ(strlen(entry.author), 127u);
}

// The blank second line counts as a quotation, and the last line counts without a line end.
// Carriage returns come through unchanged, as the first author shows.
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
    // Two default entries stand in the list beforehand; loading adds one behind them instead of
    // starting the list anew.
    std::vector<QuoteEntry> quotes(2);
    LoadQuotesFromFile(folder.File("quotes.txt").c_str(), &quotes);
    EXPECT_EQ(quotes.size(), 3u);
}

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
    // The tab lies beyond the first read, so the first piece has no author and the second one
    // takes it.
    EXPECT_STREQ(quotes[0].author, " ");
    EXPECT_EQ(std::string(quotes[1].text), std::string(501, 'x'));
    EXPECT_STREQ(quotes[1].author, "Author\n");
    EXPECT_STREQ(quotes[2].text, "Next");
}

TEST(LoadQuotesFromFileTest, ALineStartingWithNulAddsNoQuotation) {
    TempFolder folder;
    // The length of 10 has to be given: built from the bare literal, the string would end at its
    // leading NUL. The middle line therefore reads as empty and is skipped, while the line after
    // it is still found.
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

// The bytes hold NULs, tabs and line ends at random places, so no exact result is expected. What
// must hold is that both fields end within their limits, which strlen checks.
TEST(LoadQuotesFromFileTest, BinaryFileGivesOnlyTerminatedBoundedFields) {
    TempFolder folder;
    std::string bytes;
    // A fixed seed repeats the same bytes on each run with the same C library.
    srand(7);
    for (int i = 0; i < 20000; i++) {
        bytes.push_back(static_cast<char>(rand() & 0xff));
    }
    folder.Write("binary.txt", bytes);
    std::vector<QuoteEntry> quotes;
    LoadQuotesFromFile(folder.File("binary.txt").c_str(), &quotes);
    EXPECT_FALSE(quotes.empty());
    for (const QuoteEntry &q : quotes) {
        ASSERT_LE(strlen(q.text), kMaxQuoteText);
        ASSERT_LE(strlen(q.author), kMaxQuoteAuthor);
    }
}

// The memory the process has written to, as the system counts it.
size_t WrittenMemory() {
    typedef BOOL(WINAPI * Query)(HANDLE, PPROCESS_MEMORY_COUNTERS, DWORD);
    // The function is looked up by name once and kept, so a system without it yields a null
    // pointer instead of a program that fails to start.
    static const Query query = reinterpret_cast<Query>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
    PROCESS_MEMORY_COUNTERS counters = {};
    // The call expects the structure's size in cb beforehand.
    counters.cb = sizeof(counters);
    if (!query || !query(GetCurrentProcess(), &counters, sizeof(counters))) {
        // 0 stands for "not measured"; the caller must rule it out before comparing two readings.
        return 0;
    }
    // The working set counts pages now resident in physical memory, so space that is reserved but
    // untouched does not show.
    return counters.WorkingSetSize;
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The bytes are a std::string because several cases contain NULs.
struct BytesCase {
    const char *name;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> quotes; // text, author
};

class ParseQuotesTest : public ::testing::TestWithParam<BytesCase> {};

// Whatever the bytes, lines are what successive reads give and each line
// ends at its first NUL.
TEST_P(ParseQuotesTest, GivesTheLinesAReadWould) {
    std::vector<QuoteEntry> quotes;
    // The length is passed along with the pointer, so a NUL inside the bytes does not end the
    // input.
    ASSERT_TRUE(ParseQuotes(GetParam().bytes.data(), GetParam().bytes.size(), &quotes));
    // Copied into pairs so that one comparison covers the fields, the order and the number of
    // quotations.
    std::vector<std::pair<std::string, std::string>> seen;
    for (const QuoteEntry &q : quotes) {
        seen.push_back({q.text, q.author});
    }
    EXPECT_EQ(seen, GetParam().quotes);
}

// In NulEndsItsLine the length 14 takes in the literal's own closing NUL: after "next" comes one
// more line that reads as empty and adds nothing. The tab behind the first NUL is not seen, so
// "ab" has no author. The 5000 NULs are read in two pieces, both empty.
INSTANTIATE_TEST_SUITE_P(
    Files, ParseQuotesTest,
    ::testing::Values(BytesCase{"Nothing", "", {}}, BytesCase{"NoLineEnd", "A\tB", {{"A", "B"}}},
                      // Carriage returns alone end no line.
                      BytesCase{"CarriageReturnsOnly", "a\tb\rc\td\r", {{"a", "b\rc"}}},
                      BytesCase{"NulEndsItsLine",
                                std::string("ab\0cd\tx\nnext\n", 14),
                                {{"ab", " "}, {"next\n", " "}}},
                      BytesCase{"OnlyNuls", std::string(5000, '\0'), {}},
                      BytesCase{"TabsOnly", "\t\t\t", {{" ", " "}}},
                      // 10000 bytes without a line end: reads of 3999, 3999 and 2002.
                      BytesCase{"OneLongLine",
                                std::string(10000, 'x'),
                                {{std::string(511, 'x'), " "},
                                 {std::string(511, 'x'), " "},
                                 {std::string(511, 'x'), " "}}}),
    [](const ::testing::TestParamInfo<BytesCase> &info) { return std::string(info.param.name); });

// Every line is a quotation, so the count is bounded on its own: a file of
// line ends gives no more than kMaxQuotes, which all share one block.
TEST(ParseQuotesTest, KeepsNoMoreThanTheMostQuotations) {
    const std::string bytes(kMaxQuotes + 1000, '\n');
    std::vector<QuoteEntry> quotes;
    // Reaching the limit is no failure: the result is still true and the surplus lines are left
    // out.
    ASSERT_TRUE(ParseQuotes(bytes.data(), bytes.size(), &quotes));
    ASSERT_EQ(quotes.size(), kMaxQuotes);
    EXPECT_STREQ(quotes.back().text, "\n");
    EXPECT_EQ(quotes.front().storage, quotes.back().storage);
    // Capacity equal to size means the list holds no spare entries, as growing it step by step
    // could leave behind.
    EXPECT_EQ(quotes.capacity(), kMaxQuotes);
}

// Past kMaxQuoteFileBytes the file is not read: the line that crosses the
// bound is cut there, and what follows is not seen.
TEST(LoadQuotesFromFileTest, ReadsNoFurtherThanTheMostBytes) {
    // A line is 3008 bytes, less than the 3999 one read takes, so each gives exactly one
    // quotation.
    const std::string line = std::string(3000, 'x') + "\tauthor\n";
    std::string bytes;
    while (bytes.size() + line.size() <= kMaxQuoteFileBytes) {
        bytes += line;
    }
    const size_t full = bytes.size() / line.size();
    const size_t left = kMaxQuoteFileBytes - bytes.size();
    // The y's fill the file exactly up to the bound, which puts the tab and "cut" just past it.
    // That is why the last quotation has no author.
    bytes += std::string(left, 'y') + "\tcut\n";
    bytes += "beyond\tthe bound\n";
    TempFolder folder;
    folder.Write("quotes.txt", bytes);

    std::vector<QuoteEntry> quotes;
    LoadQuotesFromFile(folder.File("quotes.txt").c_str(), &quotes);
    // If whole lines happen to end on the bound, left is 0 and there is no cut line to count.
    ASSERT_EQ(quotes.size(), full + (left > 0 ? 1 : 0));
    EXPECT_STREQ(quotes[0].author, "author\n");
    if (left > 0) {
        EXPECT_EQ(std::string(quotes.back().text), std::string(std::min(left, kMaxQuoteText), 'y'));
        EXPECT_STREQ(quotes.back().author, " ");
    }
}

// A file of nothing but line ends once made the list grow by an entry of
// 640 bytes a line: 512 KiB of them asked for about 670 MB, and the failed
// allocation ended the saver.
TEST(LoadQuotesFromFileTest, MemoryFollowsTheTextNotTheNumberOfLines) {
    struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"line feeds", std::string(524289, '\n')},
        {"short quotations",
         [] {
             std::string s;
             // Four bytes a turn end at exactly 524288 bytes, which is 131072 short lines.
             while (s.size() < 512 * 1024) {
                 s += "a\tb\n";
             }
             return s;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.Write("quotes.txt", c.bytes);
        std::vector<QuoteEntry> quotes;
        // The first reading comes after the file is written, so the cost of building and writing
        // it stays out of the difference.
        const size_t before = WrittenMemory();
        ASSERT_GT(before, 0u);
        EXPECT_NO_THROW(LoadQuotesFromFile(folder.File("quotes.txt").c_str(), &quotes));
        // The list is still alive here, so its memory is part of the second reading.
        const size_t after = WrittenMemory();
        ASSERT_FALSE(quotes.empty());
        // Some tens of bytes a line at most: the old list took 640.
        EXPECT_LT(after - before, 32u << 20);
    }
}

// The same number is written into text and author, so an author that ended up beside another text
// would show.
TEST(ShuffleQuotesTest, KeepsEveryEntryWithItsAuthor) {
    std::vector<QuoteEntry> quotes(10);
    for (int i = 0; i < 10; i++) {
        const std::string line = "text " + std::to_string(i) + "\tauthor " + std::to_string(i);
        ASSERT_TRUE(ParseQuoteLine(line.c_str(), &quotes[i]));
    }
    srand(3);
    ShuffleQuotes(&quotes);
    std::vector<int> seen;
    for (const QuoteEntry &q : quotes) {
        // The offsets skip "text " (5 characters) and "author " (7) to reach the number.
        int t = atoi(q.text + 5);
        EXPECT_EQ(atoi(q.author + 7), t);
        seen.push_back(t);
    }
    std::sort(seen.begin(), seen.end());
    // The shuffled order itself is not checked; after sorting, 0 to 9 once each proves that no
    // entry was lost or doubled.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // An empty list has no last entry to swap from, and must come back empty.
    std::vector<QuoteEntry> none;
    ShuffleQuotes(&none);
    EXPECT_TRUE(none.empty());
}

} // namespace
