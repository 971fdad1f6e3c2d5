// The renderer factory: windows are made for a renderer kind, the kind is
// remembered process-wide, and pictures not tied to a window follow it.
#include "KRenderFactory.h"

#include "KGraphicD3D.h"
#include "KGraphicGL.h"
#include "KRenderWindowD3D.h"
#include "KRenderWindowGL.h"
#include "KSystem.h"

int g_rendererKind = 0;

KRenderWindow *KRenderFactory::CreateRenderWindow(int kind, bool depthBuffer) {
    g_rendererKind = kind;
    KSystem::InitPaths();
    if (kind == K_RENDERER_D3D)
        return new KRenderWindowD3D(depthBuffer);
    return new KRenderWindowGL(depthBuffer);
}

KGraphic *KRenderFactory::CreateGraphic() {
    if (g_rendererKind == K_RENDERER_D3D)
        return new KGraphicD3D();
    return new KGraphicGL();
}

KGraphic *KRenderFactory::LoadGraphic(const char *path) {
    KGraphic *graphic = nullptr;
    if (g_rendererKind == K_RENDERER_D3D) {
        graphic = new KGraphicD3D();
    } else if (g_rendererKind == K_RENDERER_GL) {
        graphic = new KGraphicGL();
    }
    if (graphic == nullptr)
        return nullptr;
    // The load's result is not passed on: a picture that failed is 0 x 0.
    graphic->LoadPicture(path, true, true);
    return graphic;
}
