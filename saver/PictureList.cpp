/*
 * Counts the picture files, shuffles the numbers 1 to that count, and refills one slot at a time
 * from them. LoadNextPicture turns a number into a file name, loads it, places the quote box from
 * the loaded size and moves on to the next quotation. The state is shared through g_app, so a slot
 * loaded before BuildPictureList has filled the number list stays without a picture.
 */
#include "PictureList.h"

#include <cstdio>

#include "KGraphic.h"
#include "KRenderFactory.h"
#include "KSystem.h"
#include "Shuffle.h"

bool CountPictureFile(const char *name, int kind, int /*user*/) {
    if (kind != kFileEntry || !name || name[0] == '.') {
        return true;
    }
    g_app.pictureCount++;
    return true;
}

void ShufflePictureNumbers(std::vector<int32_t> *numbers) {
    ShuffleFourPasses(numbers);
}

void BuildPictureListFrom(const char *pattern) {
    g_app.pictureCount = 0;
    KSystem::ForEachFile(pattern, CountPictureFile, 0);
    // Names are not kept: a count of 3 gives 1, 2, 3, which LoadNextPicture looks for as 1.jpg to
    // 3.jpg.
    for (int32_t i = 0; i < g_app.pictureCount; i++) {
        g_app.pictureNumbers.push_back(i + 1);
    }
    ShufflePictureNumbers(&g_app.pictureNumbers);
}

void BuildPictureList() {
    BuildPictureListFrom(KSystem::MakeAppPath("data\\images\\*.*"));
}

int32_t TakeNextPictureNumber(AppState *app) {
    size_t count = app->pictureNumbers.size();
    // The cast makes a negative index huge, so it too restarts at 0.
    if (static_cast<size_t>(app->nextPicture) >= count) {
        app->nextPicture = 0;
    }
    int32_t number = app->pictureNumbers[app->nextPicture];
    app->nextPicture++;
    if (static_cast<size_t>(app->nextPicture) >= count) {
        app->nextPicture = 0;
    }
    return number;
}

namespace {

struct QuoteBox {
    int32_t left, top, right;
};

// 10 pixels inside the left and right edges of a centred picture, 50 below
// its top.
QuoteBox BoxOver(float width, float height) {
    QuoteBox box;
    // A 600 x 400 picture gives left 110, right 690 and top 150.
    box.left = static_cast<int32_t>((kScreenWidth - width) / 2 + 10);
    box.right = static_cast<int32_t>(width + box.left - 20);
    box.top = static_cast<int32_t>((kScreenHeight - height) / 2) + 50;
    return box;
}

} // namespace

void SetQuoteBox(AppState *app, int slot, float width, float height) {
    const QuoteBox screen =
        BoxOver(static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight));
    QuoteBox box = BoxOver(width, height);
    // Justified text in a box without width breaks after every letter.
    if (box.right <= box.left) {
        // A failed load arrives as 0 x 0, giving left 410 and right 390, and ends up here.
        box = screen;
    }
    // A picture larger than the screen would put the box off it.
    app->quoteBoxLeft[slot] = box.left > screen.left ? box.left : screen.left;
    app->quoteBoxRight[slot] = box.right < screen.right ? box.right : screen.right;
    app->quoteBoxTop[slot] = box.top > screen.top ? box.top : screen.top;
}

void TakeNextQuote(AppState *app, int slot) {
    // The index advances before use, so three quotations starting from 0 give 1, 2, 0; an empty
    // list gives 0, with no entry behind it.
    app->nextQuote++;
    if (static_cast<size_t>(app->nextQuote) >= app->quotes.size()) {
        app->nextQuote = 0;
    }
    app->quoteIndex[slot] = app->nextQuote;
}

void LoadNextPicture(int slot) {
    // The slot owns its picture, and is nulled because the empty-list branch assigns nothing.
    delete g_app.pictures[slot];
    g_app.pictures[slot] = nullptr;

    if (g_app.pictureNumbers.empty()) {
        // No picture to show: the slot stays empty and its quotation uses the
        // whole screen, as over a full-screen picture, on black.
        SetQuoteBox(&g_app, slot, static_cast<float>(kScreenWidth),
                    static_cast<float>(kScreenHeight));
    } else {
        char path[64];
        snprintf(path, sizeof(path), "data\\images\\%d.jpg",
                 static_cast<int>(TakeNextPictureNumber(&g_app)));
        g_app.pictures[slot] = KRenderFactory::LoadGraphic(KSystem::MakeAppPath(path));
        float width = 0.0f;
        float height = 0.0f;
        if (g_app.pictures[slot]) {
            width = g_app.pictures[slot]->GetWidth();
            height = g_app.pictures[slot]->GetHeight();
        }
        SetQuoteBox(&g_app, slot, width, height);
    }

    TakeNextQuote(&g_app, slot);
}
