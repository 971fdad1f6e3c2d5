// The shuffle both slideshow lists go through, the picture numbers and the
// quotations: four passes, each swapping every entry with one rand() picks.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

template <typename T> void ShuffleFourPasses(std::vector<T> *items) {
    size_t n = items->size();
    for (int pass = 0; pass < 4; pass++) {
        for (size_t i = 0; i < n; i++) {
            size_t j = static_cast<size_t>(rand()) % n;
            std::swap((*items)[i], (*items)[j]);
        }
    }
}
