// Fuzz target of the quotation text parser: the input's body, repeated as
// its first byte asks (so a short input can stand for a file of megabytes),
// is parsed as a quotation file's bytes. Checked against the file read the
// parser stands for (successive fgets into a line buffer, each line parsed on
// its own), and for the memory it keeps: the text kept and one entry per
// quotation, not a fixed amount per line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PeakHeap.h"
#include "QuoteText.h"

namespace {

void Fail(const char *what, long long a, long long b) {
    fprintf(stderr, "quote text fuzz: %s (%lld, %lld)\n", what, a, b);
    abort();
}

const uint8_t kRepeat = 0xE8;
// Past the read bound, so the cut is reached too.
const size_t kMaxFile = kMaxQuoteFileBytes + (1u << 20);

// The same bytes read as a file is: fgets into a kQuoteLineBuffer buffer,
// each line parsed as it was read, the first kMaxQuoteFileBytes only.
std::vector<std::string> Reference(const std::string &file) {
    std::vector<std::string> fields;
    size_t size = file.size() < kMaxQuoteFileBytes ? file.size() : kMaxQuoteFileBytes;
    if (size == 0)
        return fields;
    FILE *f = fmemopen(const_cast<char *>(file.data()), size, "rb");
    if (!f)
        Fail("fmemopen", 0, 0);
    std::vector<char> line(kQuoteLineBuffer);
    size_t quotes = 0;
    while (quotes < kMaxQuotes && fgets(line.data(), kQuoteLineBuffer, f)) {
        QuoteEntry entry;
        if (ParseQuoteLine(line.data(), &entry)) {
            fields.push_back(entry.text);
            fields.push_back(entry.author);
            ++quotes;
        }
    }
    fclose(f);
    return fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // A first byte of 0xE8 + k asks for 2^k copies of the body (k up to 23,
    // within kMaxFile); any smaller one for the body once, so that most runs
    // stay quick.
    size_t copies = data[0] >= kRepeat ? size_t(1) << (data[0] - kRepeat) : 1;
    std::string body(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::string file;
    if (!body.empty()) {
        size_t total = body.size() * copies < kMaxFile ? body.size() * copies : kMaxFile;
        file.reserve(total);
        file = body;
        while (file.size() * 2 <= total)
            file += file;
        file += file.substr(0, total - file.size());
    }

    std::vector<QuoteEntry> quotes(1); // appends after what is there
    PeakHeap::Reset();
    bool ok = ParseQuotes(file.data(), file.size(), &quotes);
    long long peak = PeakHeap::Peak();
    if (!ok)
        Fail("ParseQuotes failed", static_cast<long long>(file.size()), 0);
    size_t count = quotes.size() - 1;
    if (count > kMaxQuotes)
        Fail("more quotations than the bound", static_cast<long long>(count), 0);

    size_t kept = 0;
    for (size_t i = 1; i < quotes.size(); ++i) {
        const QuoteEntry &q = quotes[i];
        if (!q.text || !q.author)
            Fail("entry without text", static_cast<long long>(i), 0);
        size_t t = strlen(q.text), a = strlen(q.author);
        if (t == 0 || t > kMaxQuoteText || a == 0 || a > kMaxQuoteAuthor)
            Fail("field length", static_cast<long long>(t), static_cast<long long>(a));
        if (strchr(q.text, '\t') || strchr(q.author, '\t'))
            Fail("tab kept in a field", static_cast<long long>(i), 0);
        kept += t + a + 2;
    }
    // The list and the block of kept text, each allocated once, with room for
    // a shared owner's record and the allocator's rounding.
    long long bound = static_cast<long long>((count + 1) * sizeof(QuoteEntry) + kept) * 2 + 4096;
    if (peak > bound)
        Fail("parse held more heap than its entries and text", peak, bound);

    // The reference is slow for large files: compared on every small one and
    // on an eighth of those up to 1 MB (enough lines to reach the bound).
    if (file.size() <= (64u << 10) || (file.size() <= (1u << 20) && size % 8 == 0)) {
        std::vector<std::string> expected = Reference(file);
        if (expected.size() != count * 2)
            Fail("quotation count differs from the file read", static_cast<long long>(count),
                 static_cast<long long>(expected.size() / 2));
        for (size_t i = 0; i < count; ++i) {
            if (expected[2 * i] != quotes[i + 1].text ||
                expected[2 * i + 1] != quotes[i + 1].author)
                Fail("quotation differs from the file read", static_cast<long long>(i), 0);
        }
    }
    return 0;
}
