// The quotation file: one quotation per line, text and author separated by
// tabs, read into the slideshow's list and shuffled.
#pragma once

#include <vector>

#include "QuoteEntry.h"
#include "QuoteText.h"

// Appends the quotations of the file at path, within the bounds of
// QuoteText.h (no more than kMaxQuoteFileBytes of it is read); a
// file that cannot be opened adds nothing.
void LoadQuotesFromFile(const char *path, std::vector<QuoteEntry> *quotes);

// Appends the quotations of "data\quotes.txt" to g_app.quotes.
void LoadQuotes();

// Four passes of swaps with rand().
void ShuffleQuotes(std::vector<QuoteEntry> *quotes);
