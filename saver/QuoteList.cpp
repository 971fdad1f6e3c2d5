/*
 * Reads quotations from a text file line by line and appends them to a list. ParseQuoteLine calls
 * NextField twice on one shared cursor, first for the text and then for the author, and StoreField
 * copies each piece into its fixed-size array. LoadQuotesFromFile can reuse a single entry for all
 * lines because push_back copies it.
 */
#include "QuoteList.h"

#include <cstdio>
#include <cstring>

#include "AppState.h"
#include "KSystem.h"
#include "Shuffle.h"

namespace {

// Finds the next tab-separated field from *cursor on, strtok-style, without
// writing into the line. False when no field is left.
bool NextField(const char **cursor, const char **start, size_t *length) {
    const char *p = *cursor;
    while (*p == '\t') {
        p++;
    }
    if (*p == '\0') {
        *cursor = p;
        return false;
    }
    const char *end = p;
    while (*end != '\0' && *end != '\t') {
        end++;
    }
    *start = p;
    *length = static_cast<size_t>(end - p);
    *cursor = end;
    return true;
}

void StoreField(char *field, size_t capacity, const char *start, size_t length) {
    // One byte is kept for the NUL: an author of 200 bytes in the 128-byte array is cut to 127,
    // and the NUL lands at index 127.
    if (length > capacity - 1) {
        length = capacity - 1;
    }
    memcpy(field, start, length);
    field[length] = '\0';
}

} // namespace

bool ParseQuoteLine(const char *line, QuoteEntry *entry) {
    if (line[0] == '\0') {
        return false;
    }
    const char *cursor = line;
    const char *start = nullptr;
    size_t length = 0;
    // Only tabs separate, so a line end stays in its field: "\tHello\t\tAnn\n" gives "Hello" and
    // "Ann\n", while a bare "\n" gives the text "\n" and the author " ".
    if (NextField(&cursor, &start, &length)) {
        StoreField(entry->text, sizeof(entry->text), start, length);
    } else {
        StoreField(entry->text, sizeof(entry->text), " ", 1);
    }
    if (NextField(&cursor, &start, &length)) {
        StoreField(entry->author, sizeof(entry->author), start, length);
    } else {
        StoreField(entry->author, sizeof(entry->author), " ", 1);
    }
    return true;
}

void LoadQuotesFromFile(const char *path, std::vector<QuoteEntry> *quotes) {
    // Binary mode keeps every line end as it is stored.
    FILE *file = fopen(path, "rb");
    if (!file) {
        return;
    }
    char line[kQuoteLineBuffer];
    QuoteEntry entry;
    while (fgets(line, sizeof(line), file)) {
        if (ParseQuoteLine(line, &entry)) {
            quotes->push_back(entry);
        }
    }
    fclose(file);
}

void LoadQuotes() {
    LoadQuotesFromFile(KSystem::MakeAppPath("data\\quotes.txt"), &g_app.quotes);
}

void ShuffleQuotes(std::vector<QuoteEntry> *quotes) {
    ShuffleFourPasses(quotes);
}
