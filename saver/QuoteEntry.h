// One quotation of the slideshow, stored by value so a shuffle moves text and
// author together.
#pragma once

struct QuoteEntry {
    char text[512];   // NUL-terminated, at most 511 bytes
    char author[128]; // NUL-terminated, at most 127 bytes
};
