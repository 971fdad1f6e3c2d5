#include "QuoteText.h"

#include <cstring>
#include <new>

namespace {

// What a missing field becomes; not stored with the entries.
const char kBlankField[] = " ";

struct Field {
    const char *start;
    size_t length;
};

// One line's two fields, each cut to its entry; a null start is a missing
// field.
struct LineFields {
    Field text;
    Field author;

    // Bytes of storage the kept fields need, their NULs included.
    size_t StoredBytes() const {
        return (text.start ? text.length + 1 : 0) + (author.start ? author.length + 1 : 0);
    }
};

// Finds the next tab-separated field of [*cursor, end), strtok-style. False
// when no field is left.
bool NextField(const char **cursor, const char *end, Field *field) {
    const char *p = *cursor;
    while (p < end && *p == '\t') {
        p++;
    }
    if (p == end) {
        *cursor = p;
        return false;
    }
    const char *fieldEnd = p;
    while (fieldEnd < end && *fieldEnd != '\t') {
        fieldEnd++;
    }
    field->start = p;
    field->length = static_cast<size_t>(fieldEnd - p);
    *cursor = fieldEnd;
    return true;
}

// Splits the line [line, line + length), which ends at its first NUL if it
// holds one. False for a line that reads as empty.
bool SplitLine(const char *line, size_t length, LineFields *fields) {
    const void *nul = memchr(line, '\0', length);
    const char *end = nul ? static_cast<const char *>(nul) : line + length;
    if (end == line) {
        return false;
    }
    const char *cursor = line;
    fields->text = Field{nullptr, 0};
    fields->author = Field{nullptr, 0};
    if (NextField(&cursor, end, &fields->text) && fields->text.length > kMaxQuoteText) {
        fields->text.length = kMaxQuoteText;
    }
    if (NextField(&cursor, end, &fields->author) && fields->author.length > kMaxQuoteAuthor) {
        fields->author.length = kMaxQuoteAuthor;
    }
    return true;
}

// Copies a kept field to *out with its NUL and returns where it lies; a
// missing one is the blank literal.
const char *StoreField(const Field &field, char **out) {
    if (!field.start) {
        return kBlankField;
    }
    char *stored = *out;
    memcpy(stored, field.start, field.length);
    stored[field.length] = '\0';
    *out += field.length + 1;
    return stored;
}

// Calls visit(fields) for each line of bytes that holds a quotation, at most
// kMaxQuotes times. A line is what one read into a kQuoteLineBuffer buffer
// gives: up to and including a line feed, at most kQuoteLineBuffer - 1 bytes.
template <typename Visit> void ForEachQuoteLine(const char *bytes, size_t size, Visit visit) {
    size_t quotes = 0;
    size_t pos = 0;
    while (pos < size && quotes < kMaxQuotes) {
        const size_t room =
            size - pos < size_t(kQuoteLineBuffer - 1) ? size - pos : size_t(kQuoteLineBuffer - 1);
        const char *line = bytes + pos;
        const void *feed = memchr(line, '\n', room);
        const size_t length =
            feed ? static_cast<size_t>(static_cast<const char *>(feed) - line) + 1 : room;
        pos += length;
        LineFields fields;
        if (SplitLine(line, length, &fields)) {
            visit(fields);
            quotes++;
        }
    }
}

} // namespace

bool ParseQuoteLine(const char *line, QuoteEntry *entry) {
    LineFields fields;
    if (!SplitLine(line, strlen(line), &fields)) {
        return false;
    }
    std::shared_ptr<char> storage;
    try {
        storage.reset(new char[fields.StoredBytes() + 1], std::default_delete<char[]>());
    } catch (const std::bad_alloc &) {
        return false;
    }
    char *out = storage.get();
    entry->text = StoreField(fields.text, &out);
    entry->author = StoreField(fields.author, &out);
    entry->storage = storage;
    return true;
}

bool ParseQuotes(const char *bytes, size_t size, std::vector<QuoteEntry> *quotes) {
    if (size > kMaxQuoteFileBytes) {
        size = kMaxQuoteFileBytes;
    }
    // The first pass sizes the block and the list, so that the second one
    // allocates nothing and every pointer into the block stays where it is.
    size_t count = 0;
    size_t storedBytes = 0;
    ForEachQuoteLine(bytes, size, [&](const LineFields &fields) {
        count++;
        storedBytes += fields.StoredBytes();
    });
    if (count == 0) {
        return true;
    }
    std::shared_ptr<char> storage;
    try {
        storage.reset(new char[storedBytes + 1], std::default_delete<char[]>());
        quotes->reserve(quotes->size() + count);
    } catch (const std::bad_alloc &) {
        return false;
    }
    char *out = storage.get();
    ForEachQuoteLine(bytes, size, [&](const LineFields &fields) {
        QuoteEntry entry;
        entry.text = StoreField(fields.text, &out);
        entry.author = StoreField(fields.author, &out);
        entry.storage = storage;
        quotes->push_back(std::move(entry));
    });
    return true;
}
