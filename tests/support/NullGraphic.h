// A picture that does nothing: every operation is a no-op and every load or
// grab fails. Tests derive from it and override only what they record.
#pragma once

#include "KGraphic.h"

// Supplies an inert body for the whole KGraphic drawing interface, so a test double needs code
// only for the calls it observes. Nothing is stored: loads, setters and draws leave the object
// unchanged, and queries give fixed answers. The answers agree with each other, as a picture that
// never loads also reports a size of 0 x 0. Because each method is marked override, a changed
// signature in KGraphic stops the build here instead of silently leaving a method that is no
// longer called.
class NullGraphic : public KGraphic {
public:
    bool LoadKeyedPicture(const char *, int, int) override { return false; }
    void BlitFast(float, float, float, float, int16_t, int16_t) override {}
    void BlitFastKeyed(float, float, float, float, int16_t, int16_t) override {}
    // The memory block is never read, so the pointer and length passed by a test need not describe
    // a real picture.
    bool LoadPictureFromMemory(const char *, const void *, int, bool, bool) override {
        return false;
    }
    bool LoadKeyedPictureFromMemory(const char *, const void *, int, int, int) override {
        return false;
    }
    bool LoadPictureWithMask(const char *, const char *, bool) override { return false; }
    bool LoadPicture(const char *, bool, bool) override { return false; }
    // There is nothing to release, so calling this repeatedly or without a load makes no
    // difference.
    void FreePicture() override {}
    // A derived class that should appear to have a size must override both getters. With 0 x 0,
    // code that centres a picture on an 800 x 600 screen places it at (400, 300).
    float GetWidth() override { return 0; }
    float GetHeight() override { return 0; }
    void SetTextureFiltering(bool) override {}
    void DrawFilledRect(float, float, float, float, float, float, float, float) override {}
    void DrawLine(float, float, float, float, float, float, float, float) override {}
    void DrawPixel(float, float, float, float, float, float) override {}
    // The blit variants do not forward to one another. A recorder has to override the exact
    // variant that the tested code calls; a call to another one vanishes without a trace.
    void Blit(float, float, float, float, int16_t, int16_t, bool, bool) override {}
    void BlitRotoZoom(float, float, float, float, int16_t, int16_t, float, float, bool,
                      bool) override {}
    void BlitAlpha(float, float, float, float, int16_t, int16_t, bool, bool) override {}
    void BlitAlphaRotoZoom(float, float, float, float, int16_t, int16_t, float, float, float, bool,
                           bool, float, float) override {}
    void BlitF(float, float, float, float, float, float, bool, bool) override {}
    void BlitRotoZoomF(float, float, float, float, float, float, float, float, bool,
                       bool) override {}
    void BlitAlphaF(float, float, float, float, float, float, bool, bool) override {}
    void BlitAlphaRotoZoomF(float, float, float, float, float, float, float, float, float, bool,
                            bool, float, float) override {}
    void BlitWholeRotated(int16_t, int16_t, int16_t, int16_t, float, float) override {}
    void BlitQuad(float, float, float, float, float, float, float, float, float, float, float,
                  float, float, float, float, float) override {}
    // Blend, colour, wrap and scale settings are dropped, so a test that cares about them must
    // record them in its own override.
    void SetBlendMode(int) override {}
    void SetBlendFactors(int, int) override {}
    void BlitStretch(float, float, float, float, float, float, float, float, float, float, bool,
                     bool, float, float) override {}
    // The callback is never invoked, so code that collects pixels through it receives none.
    bool GrabScreen(KPixelCallback) override { return false; }
    bool GrabScreenQuick() override { return false; }
    void SetTransparentColor(bool, uint8_t, uint8_t, uint8_t) override {}
    void SetTextureWrap(bool) override {}
    void SetColor(float, float, float, float) override {}
    // The caller's pixel array is neither read, kept nor freed, so ownership stays where it was.
    bool MakeFromPixels(uint32_t *, int, int, bool) override { return false; }
    void UpdateFromPixels() override {}
    // Returns at once, as no drawing is ever pending.
    void FinishRendering() override {}
    bool CopyFromScreen(int, int, int, int) override { return false; }
    bool CopyFromScreen256() override { return false; }
    void SelectTexture() override {}
    void SetScale(float, float) override {}
};
