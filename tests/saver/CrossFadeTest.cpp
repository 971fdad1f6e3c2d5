// The slideshow's timeline, frame by frame: holds of 7200 frames, fades of
// 20 frames that snap to 1 or 0, the slot freed after each fade, and 't'.
#include <gtest/gtest.h>

#include <vector>

#include "AppState.h"
#include "CrossFade.h"
#include "WindowEvents.h"

namespace {

struct Frame {
    float weight0;
    float weight1;
    float step;
    int loadAfter; // slot loaded after this frame, kNoPendingLoad for none
};

// Runs the frame clock as the main loop does, starting from the state
// WinMain leaves before its first frame. frames[0] is unused so that
// frames[n] is the n-th frame.
class Timeline {
public:
    Timeline() { app.framesLeft = kPictureFrames; }

    void Run(int count) {
        for (int i = 0; i < count; i++) {
            RunFrame();
        }
    }

    void RunFrame() {
        AdvanceCrossFade(&fade, &app);
        frames.push_back({app.weights[0], app.weights[1], fade.step, app.pendingLoad});
        app.pendingLoad = kNoPendingLoad;
    }

    const Frame &operator[](int n) const { return frames[n]; }
    int Count() const { return static_cast<int>(frames.size()) - 1; }

    AppState app;
    CrossFade fade;
    std::vector<Frame> frames{Frame{}};
};

TEST(CrossFadeTest, FirstFrameShowsSlotOneAlone) {
    Timeline t;
    t.Run(1);
    EXPECT_EQ(t[1].weight0, 0.0f);
    EXPECT_EQ(t[1].weight1, 1.0f);
    EXPECT_EQ(t[1].loadAfter, kNoPendingLoad);
}

TEST(CrossFadeTest, HoldFadeHoldFadeTimeline) {
    Timeline t;
    const int firstFade = 7200;              // countdown reaches 0 on this frame
    const int firstFadeEnd = firstFade + 19; // 20 fade frames
    const int secondFade = firstFadeEnd + 7200;
    const int secondFadeEnd = secondFade + 19;
    t.Run(secondFadeEnd + 7200 + 5);

    for (int n = 1; n < firstFade; n++) {
        ASSERT_EQ(t[n].weight0, 0.0f) << "frame " << n;
        ASSERT_EQ(t[n].loadAfter, kNoPendingLoad) << "frame " << n;
    }
    // The first fade frame already shows its first step.
    EXPECT_FLOAT_EQ(t[firstFade].weight0, 0.05f);
    for (int n = firstFade; n < firstFadeEnd; n++) {
        ASSERT_GT(t[n].weight0, 0.0f) << "frame " << n;
        ASSERT_LT(t[n].weight0, 1.0f) << "frame " << n;
        ASSERT_FLOAT_EQ(t[n].weight0 + t[n].weight1, 1.0f);
        ASSERT_EQ(t[n].loadAfter, kNoPendingLoad) << "frame " << n;
    }
    // The twentieth step snaps to exactly 1 and frees slot 1.
    EXPECT_EQ(t[firstFadeEnd].weight0, 1.0f);
    EXPECT_EQ(t[firstFadeEnd].weight1, 0.0f);
    EXPECT_EQ(t[firstFadeEnd].step, 0.0f);
    EXPECT_EQ(t[firstFadeEnd].loadAfter, 1);

    // A hold of 7200 frames, the fade's last frame included.
    for (int n = firstFadeEnd + 1; n < secondFade; n++) {
        ASSERT_EQ(t[n].weight0, 1.0f) << "frame " << n;
        ASSERT_EQ(t[n].loadAfter, kNoPendingLoad) << "frame " << n;
    }
    EXPECT_EQ(secondFade - firstFadeEnd, 7200);

    EXPECT_FLOAT_EQ(t[secondFade].weight0, 0.95f);
    for (int n = secondFade; n < secondFadeEnd; n++) {
        ASSERT_GT(t[n].weight0, 0.0f) << "frame " << n;
        ASSERT_LT(t[n].weight0, 1.0f) << "frame " << n;
    }
    EXPECT_EQ(t[secondFadeEnd].weight0, 0.0f);
    EXPECT_EQ(t[secondFadeEnd].weight1, 1.0f);
    EXPECT_EQ(t[secondFadeEnd].loadAfter, 0);

    // And the cycle starts over.
    EXPECT_EQ(t[secondFadeEnd + 7199].weight0, 0.0f);
    EXPECT_FLOAT_EQ(t[secondFadeEnd + 7200].weight0, 0.05f);
}

TEST(CrossFadeTest, LoadsOnlyAfterTheLastFrameOfEachFade) {
    Timeline t;
    t.Run(4 * (7200 + 19) + 10);
    std::vector<int> loadFrames;
    std::vector<int> loadSlots;
    for (int n = 1; n <= t.Count(); n++) {
        if (t[n].loadAfter != kNoPendingLoad) {
            loadFrames.push_back(n);
            loadSlots.push_back(t[n].loadAfter);
        }
    }
    EXPECT_EQ(loadFrames, (std::vector<int>{7219, 14438, 21657, 28876}));
    EXPECT_EQ(loadSlots, (std::vector<int>{1, 0, 1, 0}));
}

TEST(CrossFadeTest, TypedTDuringAHoldStartsTheFadeOnTheNextFrame) {
    Timeline t;
    t.Run(100);
    EXPECT_FALSE(CharacterEndsSaver(&t.app, 't'));
    t.Run(1);
    EXPECT_FLOAT_EQ(t[101].weight0, 0.05f);
    t.Run(19);
    EXPECT_EQ(t[120].weight0, 1.0f);
    EXPECT_EQ(t[120].loadAfter, 1);
    EXPECT_EQ(t.app.framesLeft, kPictureFrames);

    // During the hold of slot 0 it starts the fade back.
    t.Run(50);
    CharacterEndsSaver(&t.app, 't');
    t.Run(1);
    EXPECT_FLOAT_EQ(t[171].weight0, 0.95f);
}

TEST(CrossFadeTest, TypedTDuringAFadeChangesNothing) {
    Timeline plain;
    plain.Run(7200 + 19 + 7200 + 40);

    Timeline typed;
    typed.Run(7205);
    CharacterEndsSaver(&typed.app, 't');
    typed.Run(plain.Count() - 7205);

    for (int n = 1; n <= plain.Count(); n++) {
        ASSERT_EQ(plain[n].weight0, typed[n].weight0) << "frame " << n;
        ASSERT_EQ(plain[n].loadAfter, typed[n].loadAfter) << "frame " << n;
    }
}

TEST(CrossFadeTest, QuotationZoomShrinksAsItFadesIn) {
    EXPECT_FLOAT_EQ(QuoteZoom(0.0f), 1.1f);
    EXPECT_FLOAT_EQ(QuoteZoom(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(QuoteZoom(0.5f), 1.05f);
}

} // namespace
