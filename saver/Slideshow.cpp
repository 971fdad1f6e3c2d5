/*
 * Runs a show of cross-fading pictures with quotations over them, keeping its state in g_app.
 * After the set-up, each pass of the loop draws one frame: the fade advances first, then pictures
 * and quotations are drawn from the weights of the two slots. A slot number found in pendingLoad
 * is refilled between frames. Escape or a quit request ends the loop, and TearDown then deletes
 * the pictures before the window.
 */
#include "Slideshow.h"

#include <cstdint>
#include <cstdlib>

#include "KFontRenderer.h"
#include "KGraphic.h"
#include "KGraphicD3D.h"
#include "KRenderFactory.h"
#include "KRenderWindow.h"
#include "KSystem.h"
#include "KUserInput.h"
#include "PictureList.h"
#include "Preferences.h"
#include "QuoteList.h"
#include "WindowEvents.h"

namespace {

const int kFontPixels = 24;
const int kJustified = 3;
const int kAuthorGap = 30;
const int kShadowOffset = 2;

void DrawQuotation(AppState *app, int slot) {
    // The list must not be empty here; DrawQuotations checks that before it calls.
    const QuoteEntry &quote = app->quotes[app->quoteIndex[slot]];
    int left = app->quoteBoxLeft[slot];
    int top = app->quoteBoxTop[slot];
    int right = app->quoteBoxRight[slot];
    float alpha = app->weights[slot];
    KFontRenderer *text = app->text;

    // The zoom follows the slot's own weight, so the view is set anew for each quotation.
    // DrawFrame resets it before it draws the address.
    app->window->SetView(0, 0, 0, QuoteZoom(alpha), false);
    if (!text) {
        return;
    }
    // The shadow is black at a quarter of the text's opacity, so a weight of 0.8 gives 0.2. It is
    // drawn first so that the white text lies over it.
    text->SetColor(0, 0, 0, alpha / 4);
    int y = text->DrawParagraph(quote.text, left + kShadowOffset, right + kShadowOffset,
                                top + kShadowOffset, kJustified, 0);
    // The author goes kAuthorGap pixels below the y that DrawParagraph returned: 200 becomes 230.
    text->DrawStringRight(quote.author, right + kShadowOffset, static_cast<int16_t>(y + kAuthorGap),
                          0);

    text->SetColor(1, 1, 1, alpha);
    y = text->DrawParagraph(quote.text, left, right, top, kJustified, 0);
    text->DrawStringRight(quote.author, right, static_cast<int16_t>(y + kAuthorGap), 0);
}

void TearDown() {
    g_app.window->SetMessageHook(nullptr);
    g_app.quotes.clear();
    g_app.pictureNumbers.clear();
    KUserInput::ShowPointer();
    // Under Direct3D the pictures' surfaces belong to the DirectDraw object
    // that the window's destructor releases, so they go first.
    delete g_app.pictures[1];
    g_app.pictures[1] = nullptr;
    delete g_app.pictures[0];
    g_app.pictures[0] = nullptr;
    delete g_app.window;
    g_app.window = nullptr;
}

} // namespace

void DrawPictures(AppState *app) {
    for (int slot = 0; slot < 2; slot++) {
        KGraphic *picture = app->pictures[slot];
        float alpha = app->weights[slot];
        // Written as a negated comparison, this also skips a weight that is not a number, which
        // "alpha <= 0" would let through.
        if (!picture || !(alpha > 0)) {
            continue;
        }
        int width = static_cast<int>(picture->GetWidth());
        int height = static_cast<int>(picture->GetHeight());
        picture->BlitAlphaRotoZoom(0, 0, static_cast<float>(width), static_cast<float>(height),
                                   static_cast<int16_t>((kScreenWidth - width) / 2),
                                   static_cast<int16_t>((kScreenHeight - height) / 2), 0, 1.0f,
                                   alpha, false, false, 0, 0);
    }
}

void DrawQuotations(AppState *app) {
    if (app->quotes.empty()) {
        return;
    }
    for (int slot = 0; slot < 2; slot++) {
        DrawQuotation(app, slot);
    }
}

void DrawFrame(AppState *app, CrossFade *fade) {
    KRenderWindow *window = app->window;
    window->SetClearColor(0, 0, 0, 1);
    window->SetView(0, 0, 0, 1.0f, true);

    // The fade moves on before anything is drawn, so that the pictures and the quotations of one
    // frame use the same weights.
    AdvanceCrossFade(fade, app);
    DrawPictures(app);

    app->atlas = app->text ? app->text->GetAtlas() : nullptr;
    if (app->atlas) {
        app->atlas->SetTextureFiltering(true);
    }
    DrawQuotations(app);

    window->ResetView();
    if (app->text) {
        app->text->SetColor(1, 1, 1, 0.5f);
        app->text->DrawString(kSlideshowAddress, 5, 570, 0);
    }
    window->FlipFrame(false, true);
}

int RunSlideshow() {
    // LoadQuotes appends, so the list has to start empty or a second run would hold every
    // quotation twice.
    g_app.quotes.clear();
    g_app.nextQuote = 0;
    // Any stored number but 0 selects OpenGL, so an unexpected value such as 7 still names a
    // renderer.
    int kind = g_rendererChoice == 0 ? K_RENDERER_D3D : K_RENDERER_GL;
    return RunSlideshowIn(KRenderFactory::CreateRenderWindow(kind, false));
}

int RunSlideshowIn(KRenderWindow *window) {
    g_app.window = window;
    if (!window || !window->Create(kScreenWidth, kScreenHeight, kScreenBits, false, kWindowTitle)) {
        // Everything after this draws into the window and expects a working
        // one: end here, leaving the pointer shown.
        delete g_app.window;
        g_app.window = nullptr;
        KUserInput::ShowPointer();
        return 0;
    }

    // The seed must be set before both shuffles, the quotations' below and the one inside
    // BuildPictureList, or rand() would give the same sequence at every start.
    srand(GetTickCount());
    LoadQuotes();
    ShuffleQuotes(&g_app.quotes);

    g_app.text = new KFontRenderer(KSystem::MakeAppPath("data\\myriad.ttf"));
    g_app.text->SetPixelSize(kFontPixels);

    g_app.nextPicture = 1;
    g_app.pictureCount = 0;
    BuildPictureList();
    // Both lists are ready by now, as each call takes a picture and a quotation from them.
    LoadNextPicture(0);
    LoadNextPicture(1);

    KUserInput::HidePointer();
    window->SetEventCallback(OnWindowEvent);
    g_app.framesLeft = kPictureFrames;
    KGraphicD3D::SetTexelOffsets(0, 0, 0, 0);

    CrossFade fade;
    do {
        DrawFrame(&g_app, &fade);
        // The load waits until the frame is finished, so a picture is not replaced while DrawFrame
        // is using it. Resetting the field keeps the next pass from loading the same slot again.
        if (g_app.pendingLoad == 0 || g_app.pendingLoad == 1) {
            LoadNextPicture(g_app.pendingLoad);
            g_app.pendingLoad = kNoPendingLoad;
        }
    } while (!KUserInput::IsKeyDown(K_VK_ESCAPE) && !g_app.window->IsQuitRequested());

    TearDown();
    return 0;
}
