// The application's view.
#include "app/view.h"

#include "app/state.h"
#include "scene/options.h"
#include "scene/scene.h"
#include "toolkit/view.h"

void viewResetCamera() {
    AppState* s = appState();
    vantuFitView(100.0f, 0);
    sceneSetSize(s->scene, 100.0f);
    vantuSetModelOffset(0.0f, 0.0f, 0.0f);
    sceneSetCentre(s->scene, 0.0f, 0.0f, 0.0f);
}

void viewFitScene() {
    AppState* s = appState();
    vantuFitView(sceneGetSize(s->scene), 0);
}

void viewApplyProjection() { vantuApplyProjection(); }

void viewSetRenderDefaults() {
    AppState* s = appState();
    sceneOptionDefaults(s->renderOptions);
    for (const SceneOptionEntry& e : sceneOptionTable) e.set(s->scene, e.defaultValue);
    // Three the application does not show: per-point colours on, no point labels, strips drawn.
    sceneSetColors(s->scene, 1);
    sceneSetPointNumbers(s->scene, 0);
    sceneSetImmediate(s->scene, 0);
}
