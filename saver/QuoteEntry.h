// One quotation of the slideshow. Text and author point into text shared by
// the entries of one load, which every entry keeps alive, so an entry costs a
// few bytes whatever it holds, and a shuffle moves text and author together.
#pragma once

#include <memory>

struct QuoteEntry {
    const char *text = "";               // NUL-terminated, at most 511 bytes
    const char *author = "";             // NUL-terminated, at most 127 bytes
    std::shared_ptr<const char> storage; // holds text and author; empty for literals
};
