// The quotation file: one quotation per line, text and author separated by
// tabs, read into the slideshow's list and shuffled.
#pragma once

#include <vector>

#include "QuoteEntry.h"

// Bytes one line read may hold, its terminating NUL included; a longer line
// goes on as the next one.
const int kQuoteLineBuffer = 4000;

// Splits one line as read (line end included) into text and author: runs of
// tabs separate fields, leading tabs are skipped, a missing field becomes
// " ", further fields are ignored, and a field too long for its entry is cut.
// False for a line that reads as empty (its first byte is NUL): it holds
// nothing to show and adds no entry.
bool ParseQuoteLine(const char *line, QuoteEntry *entry);

// Appends the quotations of the file at path; a file that cannot be opened
// adds nothing.
void LoadQuotesFromFile(const char *path, std::vector<QuoteEntry> *quotes);

// Appends the quotations of "data\quotes.txt" to g_app.quotes.
void LoadQuotes();

// Four passes of swaps with rand().
void ShuffleQuotes(std::vector<QuoteEntry> *quotes);
