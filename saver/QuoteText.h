// The quotation file's text, bytes in and entries out: how its lines are cut
// and split into text and author, within bounds that hold for any content.
// Nothing here touches a file or the slideshow's state.
#pragma once

#include <cstddef>
#include <vector>

#include "QuoteEntry.h"

// Bytes one line read may hold, its terminating NUL included; a longer line
// goes on as the next one.
const int kQuoteLineBuffer = 4000;

// The longest text and author an entry keeps; longer fields are cut.
const size_t kMaxQuoteText = 511;
const size_t kMaxQuoteAuthor = 127;

// The most of a quotation file that is read, and the most quotations one
// file gives; the rest is ignored. The user's file may hold anything, and
// every line, even an empty one, is a quotation: these hold a load to the
// bytes read, at most as much text kept plus two NULs a quotation, and 16
// bytes an entry on the 32-bit build, about 21 MB at the very worst.
const size_t kMaxQuoteFileBytes = 8u << 20;
const size_t kMaxQuotes = 1u << 18;

// Splits one line as read (line end included) into text and author: runs of
// tabs separate fields, leading tabs are skipped, a missing field becomes
// " ", further fields are ignored, and a field too long for its entry is cut.
// False for a line that reads as empty (its first byte is NUL): it holds
// nothing to show and adds no entry. The entry gets storage of its own; false
// too, the entry unchanged, when there is no memory for it.
bool ParseQuoteLine(const char *line, QuoteEntry *entry);

// Appends the quotations of size bytes as a file holds them, whatever they
// are: the lines are what successive reads into a kQuoteLineBuffer buffer
// give, each parsed as ParseQuoteLine does (a line ends at its first NUL).
// Reads no more than kMaxQuoteFileBytes and appends no more than kMaxQuotes
// entries, which share one block of exactly the text they keep. Never throws:
// false, with nothing appended, when memory runs out.
bool ParseQuotes(const char *bytes, size_t size, std::vector<QuoteEntry> *quotes);
