// The one place that chooses between the renderers: windows are made for a
// renderer kind, which is remembered, and pictures follow that kind.
#pragma once

class KGraphic;
class KRenderWindow;

enum KRendererKind {
    K_RENDERER_D3D = 0,
    K_RENDERER_GL = 1,
};

// The kind of the last window object made; 0 until then.
extern int g_rendererKind;

class KRenderFactory {
public:
    static KRenderWindow *CreateRenderWindow(int kind, bool depthBuffer);
    static KGraphic *CreateGraphic();
    static KGraphic *LoadGraphic(const char *path);
};
