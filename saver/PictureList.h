// The picture folder and the two picture slots: the files of "data\images"
// are counted, their numbers 1..N shuffled, and after each cross-fade the
// freed slot gets the next picture, a quote box over it and a quotation.
#pragma once

#include <cstdint>

#include "AppState.h"

// The KFileCallback of the count: every entry but folders, hidden or system
// files and names that begin with "." counts. Always true, so every entry is
// visited.
bool CountPictureFile(const char *name, int kind, int user);

// Counts the entries matching pattern into g_app.pictureCount, appends
// 1..count to g_app.pictureNumbers and shuffles them.
void BuildPictureListFrom(const char *pattern);

// The same for "data\images\*.*" beside the program.
void BuildPictureList();

// Four passes of swaps with rand().
void ShufflePictureNumbers(std::vector<int32_t> *numbers);

// The picture number the next load uses, advancing app->nextPicture
// cyclically. The list must not be empty.
int32_t TakeNextPictureNumber(AppState *app);

// Places slot's quote box over a picture of width x height centred on the
// screen: 10 pixels inside its left and right edges, 50 below its top, and
// never past the box of a picture as large as the screen (10, 790, top 50).
// A picture that leaves no room between those margins (none loaded, 20
// pixels wide or narrower) gets the screen's box.
void SetQuoteBox(AppState *app, int slot, float width, float height);

// Advances app->nextQuote cyclically and gives it to slot.
void TakeNextQuote(AppState *app, int slot);

// Replaces slot's picture with the next one of the list (none while the list
// is empty), sets its quote box and gives it the next quotation.
void LoadNextPicture(int slot);
