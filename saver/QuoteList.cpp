#include "QuoteList.h"

#include <cstdio>
#include <new>

#include "AppState.h"
#include "KSystem.h"
#include "Shuffle.h"

void LoadQuotesFromFile(const char *path, std::vector<QuoteEntry> *quotes) {
    // Binary mode keeps every line end as it is stored.
    FILE *file = fopen(path, "rb");
    if (!file) {
        return;
    }
    // The file's length, when it can be told, sizes the buffer once.
    size_t expected = kMaxQuoteFileBytes;
    if (fseek(file, 0, SEEK_END) == 0) {
        const long end = ftell(file);
        if (end >= 0 && static_cast<unsigned long>(end) < expected) {
            expected = static_cast<size_t>(end);
        }
    }
    rewind(file);
    std::vector<char> bytes;
    try {
        bytes.resize(expected);
        const size_t got = fread(bytes.data(), 1, expected, file);
        bytes.resize(got);
        // A file longer than it said is read on, up to the bound.
        char chunk[4096];
        while (got == expected && bytes.size() < kMaxQuoteFileBytes) {
            const size_t room = kMaxQuoteFileBytes - bytes.size();
            const size_t more = fread(chunk, 1, room < sizeof(chunk) ? room : sizeof(chunk), file);
            if (more == 0) {
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + more);
        }
    } catch (const std::bad_alloc &) {
        bytes.clear();
    }
    fclose(file);
    if (!bytes.empty()) {
        ParseQuotes(bytes.data(), bytes.size(), quotes);
    }
}

void LoadQuotes() {
    LoadQuotesFromFile(KSystem::MakeAppPath("data\\quotes.txt"), &g_app.quotes);
}

void ShuffleQuotes(std::vector<QuoteEntry> *quotes) {
    ShuffleFourPasses(quotes);
}
