// The renderer: frame, models, layers, polygon passes and the depth-sorted transparent queue.
#include "scene/render.h"

#include <cmath>
#include <cstring>

#include "model/model.h"
#include "model/query.h"
#include "scene/arrays.h"
#include "scene/gl.h"
#include "scene/normals.h"
#include "scene/scene.h"
#include "scene/select.h"
#include "scene/texture.h"
#include "common/matrix.h"
#include "common/table.h"

#ifndef GL_TEXTURE_CUBE_MAP
// Fallback for GL headers that stop short of cube maps; the value is the standard token.
#define GL_TEXTURE_CUBE_MAP 0x8513
#endif

// ---- Module state --------------------------------------------------------------

// Set while sceneRender runs; one for the whole program.
static int renderRunning = 0;

// Depth sort: tail of each bucket's chain while the chains are built.
static SceneQueuedLayer* bucketTails[sceneDepthBucketCount];

// ---- Helpers -------------------------------------------------------------------

static void mirrorScale(const ModelLayer* layer, float* s) {
    // An axis outside X to Z leaves the scale at (1, 1, 1); ModelAxisX gives (-1, 1, 1).
    s[0] = s[1] = s[2] = 1.0f;
    if (layer->mirrorAxis >= ModelAxisX && layer->mirrorAxis <= ModelAxisZ)
        s[layer->mirrorAxis - ModelAxisX] = -1.0f;
}

static SceneInstance* instanceOf(SceneContext* scene, Model* model) {
    // Slot -1 marks a model without an instance, so the lookup is not made for it.
    if (model->instanceSlot == -1) return nullptr;
    return sceneModelInstance(scene, model);
}

// Pushes the modelview and applies the model's instance placement. The instance, or NULL when the
// model has none; the caller pops.
static SceneInstance* pushModelPlacement(SceneContext* scene, Model* model) {
    SceneGLApi* gl = sceneGL();
    // Pushed before the lookup and whether or not an instance is found, so the caller's pop is due
    // in both cases.
    gl->pushMatrix();
    SceneInstance* instance = instanceOf(scene, model);
    if (instance) gl->multMatrixf(instance->glMatrix);
    return instance;
}

// Pushes the modelview and applies the child link's placement; the caller pops.
static void pushLinkPlacement(SceneContext* scene, ModelChild* link) {
    SceneGLApi* gl = sceneGL();
    gl->pushMatrix();
    SceneChildInstance* placement = sceneNodeInstance(scene, link);
    if (placement) gl->multMatrixf(placement->glMatrix);
}


// ---- Frame -------------------------------------------------------------------

void sceneRender(SceneContext* scene) {
    // A call made while a frame is running, even for another scene, returns at once. Any new early
    // exit below must clear the flag, or no later frame would draw.
    if (renderRunning) return;
    renderRunning = 1;
    scene->trianglesDrawn = 0;
    scene->textureUploads = 0;
    // Queue entries point at models and layers, so those of the last frame must not outlive it.
    vantuTableClear(&scene->transparentQueue);
    if (scene->options.drawGrid) sceneDrawGrid(scene);

    int32_t triangles = 0;
    for (SceneEntry* e = (SceneEntry*)vantuTableFirst(&scene->registry, nullptr); e;
         e = (SceneEntry*)vantuTableNext(&scene->registry, nullptr)) {
        if (!e->overlay) triangles += sceneDrawModel(scene, e->model);
    }
    // Comes after all the opaque drawing, so that transparent layers blend over it, and before the
    // overlay, which replaces the projection these layers were queued under.
    triangles += sceneDrawTransparent(scene);
    if (scene->selectedModel != 0) sceneDrawSelection(scene, sceneSelectedModel(scene));
    scene->vertexFill = 0;
    triangles += sceneRenderOverlay(scene);
    // Stored at the end, so a reader during the frame sees 0 and not a partial count.
    scene->trianglesDrawn = triangles;
    if (scene->options.drawStatusLines) sceneDrawStatusLines(scene);
    renderRunning = 0;
}

int32_t sceneRenderOverlay(SceneContext* scene) {
    // The scene's transparent layers have been drawn by now; left in the queue, they would be
    // drawn a second time under the overlay's projection.
    vantuTableClear(&scene->transparentQueue);
    // With half a pixel as the factor one unit is one pixel: a viewport 800 wide gives a scale of
    // 1/400, so x runs from -400 to 400 about the centre.
    scenePixelProjection(0.5f, nullptr, nullptr);
    int32_t triangles = 0;
    for (SceneEntry* e = (SceneEntry*)vantuTableFirst(&scene->registry, nullptr); e;
         e = (SceneEntry*)vantuTableNext(&scene->registry, nullptr)) {
        if (e->overlay) triangles += sceneDrawModel(scene, e->model);
    }
    triangles += sceneDrawTransparent(scene);
    return triangles;
}

// ---- Models --------------------------------------------------------------------

int32_t sceneDrawModel(SceneContext* scene, Model* model) {
    if (!model) return 0;
    SceneGLApi* gl = sceneGL();
    const SceneRenderOptions* o = &scene->options;
    gl->matrixMode(GL_MODELVIEW);
    SceneInstance* instance = pushModelPlacement(scene, model);
    int32_t lit = 1;
    bool placed = instance != nullptr;
    if (instance) {
        instance->trianglesDrawn = 0;
        // Copied out now, because the instance pointer may no longer be valid once layers have
        // been drawn.
        lit = instance->lit;
    }
    gl->disable(GL_TEXTURE_2D);
    gl->disable(GL_NORMALIZE);
    if (scene->normalizeNormals) gl->enable(GL_NORMALIZE);
    gl->shadeModel(GL_SMOOTH);
    // Labels come before the lighting is set, since sceneDrawVertexLabels leaves lighting on; the
    // block below then puts it as the options and the instance want it.
    if (o->points && (scene->selectedModel == 0 || scene->selectedModel == model->id))
        sceneDrawVertexLabels(scene, model);
    if (!o->lighting) {
        gl->disable(GL_LIGHTING);
    } else {
        gl->enable(GL_LIGHTING);
        if (placed && !lit) gl->disable(GL_LIGHTING);
    }

    int32_t triangles = 0;
    for (ModelLayer* layer = (ModelLayer*)vantuTableFirst(&model->layers, nullptr); layer;
         layer = (ModelLayer*)vantuTableNext(&model->layers, nullptr)) {
        // Pass 1 queues transparent layers and counts 0 for them. Their triangles are added by
        // sceneDrawTransparent, so they are in the frame's total but not in the instance's count.
        triangles += sceneDrawLayer(scene, model, layer, 0, 1);
        if (layer->mirror) triangles += sceneDrawLayer(scene, model, layer, 1, 1);
    }
    // Fetched again by slot: drawing may have created instances and moved the table.
    if (placed && (instance = instanceOf(scene, model))) instance->trianglesDrawn = triangles;

    for (ModelChild* link = (ModelChild*)vantuTableFirst(&model->children, nullptr); link;
         link = (ModelChild*)vantuTableNext(&model->children, nullptr)) {
        if (!link->model) continue;
        // The matrices nest: this model's placement, then the link's, then the child's own inside
        // the recursive call. The child links must form no cycle, as nothing here would end the
        // recursion.
        pushLinkPlacement(scene, link);
        // A highlighted child takes the hidden path whatever drawChildren says, and adds no
        // triangles.
        if (link->highlight) sceneDrawHidden(scene, link->model, 0);
        else if (o->drawChildren) triangles += sceneDrawModel(scene, link->model);
        else sceneDrawModelBox(scene, link->model);
        gl->popMatrix();
    }
    gl->popMatrix();
    if (o->normals && scene->selectedModel == 0) sceneDrawNormals(scene, model, nullptr);
    return triangles;
}

// ---- Layers --------------------------------------------------------------------

// Queues the layer's drawing for the transparent pass, with the depth of its centre.
static void queueLayer(SceneContext* scene, Model* model, ModelLayer* layer, int32_t mirrored) {
    SceneGLApi* gl = sceneGL();
    SceneQueuedLayer* entry = (SceneQueuedLayer*)vantuTableAdd(&scene->transparentQueue, 0);
    if (!entry) return;
    float projection[16];
    // Saved now because the matrix stack will have been popped by the time the queue is drawn. The
    // projection is needed just for the depth and is not kept.
    gl->getFloatv(GL_MODELVIEW_MATRIX, entry->modelview);
    gl->getFloatv(GL_PROJECTION_MATRIX, projection);
    VantuMatrix raw, a, p, pa;
    memcpy(raw.m, entry->modelview, sizeof raw.m);
    vantuMatTranspose(&raw, &a);
    // The mirrored copy has its centre on the other side of the axis, so it needs a depth of its
    // own to sort correctly against the original.
    if (mirrored) {
        float s[3];
        mirrorScale(layer, s);
        vantuMatScale(&a, s[0], s[1], s[2]);
    }
    memcpy(raw.m, projection, sizeof raw.m);
    vantuMatTranspose(&raw, &p);
    vantuMatMultiply(&a, &p, &pa);
    float c[3];
    vantuMatTransformPoint(&pa, layer->centre, c);
    entry->model = model;
    entry->layer = layer;
    entry->mirrored = mirrored;
    // The centre's z after modelview and projection; larger means farther away, which sets the
    // order in sceneDrawTransparent.
    entry->depth = c[2];
    entry->next = nullptr;
}

int32_t sceneDrawLayer(SceneContext* scene, Model* model, ModelLayer* layer, int32_t mirrored,
                       int32_t pass) {
    if (!model || !layer) return 0;
    SceneGLApi* gl = sceneGL();
    const SceneRenderOptions* o = &scene->options;
    // A mirrored copy needs both the layer's flag and the render option.
    if (mirrored && !(layer->mirror && o->mirror)) return 0;
    // Scaling one axis by -1 reverses the winding on screen, so the front face is switched as
    // well; otherwise culling would remove the wrong side of single-sided layers.
    gl->frontFace(mirrored ? GL_CCW : GL_CW);
    float s[3];
    mirrorScale(layer, s);

    int32_t triangles = 0;
    if (o->triangles || o->wireframe || o->points) {
        // The return also skips the layer's lines, which are then drawn with it in pass 2. With
        // triangles, wireframe and points all off nothing is queued, and the lines are drawn in
        // pass 1.
        if (o->transparency && pass == 1 && layer->transparent) {
            queueLayer(scene, model, layer, mirrored);
            return 0;
        }
        gl->depthMask(GL_TRUE);
        if (layer->singleSided) gl->enable(GL_CULL_FACE);
        else gl->disable(GL_CULL_FACE);

        float alpha = o->transparency ? layer->alpha : 1.0f;
        // A layer with alpha below 1 that is not marked transparent is blended too, but straight
        // away in pass 1, without depth sorting.
        bool blend = o->transparency && (alpha < 1.0f || layer->transparent);
        ModelPassWalk walk;
        modelPassWalkBegin(&walk, layer);
        ModelImage* image = nullptr;
        int passIndex = 0;
        // One round for each image and pass index the walk yields; the state is set afresh every
        // time, so a round doesn't depend on what the one before left behind.
        while (modelPassWalkNext(&walk, &image, &passIndex)) {
            gl->color4f(layer->colour[0], layer->colour[1], layer->colour[2], alpha);
            gl->disable(GL_BLEND);
            if (blend) gl->enable(GL_BLEND);
            if (mirrored) {
                // The mirror scale surrounds this one draw and is popped below, so it can't build
                // up over the rounds.
                gl->pushMatrix();
                gl->scalef(s[0], s[1], s[2]);
                gl->color4f(layer->colour[0], layer->colour[1], layer->colour[2], alpha);
            }
            sceneBindMap(scene, image, mirrored, alpha);
            triangles += sceneDrawPolygons(scene, model, layer, image, passIndex);
            if (mirrored) gl->popMatrix();
        }
    }

    if (o->lines && vantuTableCount(&layer->lines) > 0) {
        gl->depthMask(GL_TRUE);
        gl->disable(GL_BLEND);
        float alpha = 1.0f;
        if (o->transparency) {
            alpha = layer->alpha;
            gl->enable(GL_BLEND);
        }
        // Lines are black unless the colors option is on; the alpha applies in either case.
        if (o->colors) gl->color4f(layer->colour[0], layer->colour[1], layer->colour[2], alpha);
        else gl->color4f(0.0f, 0.0f, 0.0f, alpha);
        if (mirrored) {
            gl->pushMatrix();
            gl->scalef(s[0], s[1], s[2]);
        }
        sceneDrawLines(scene, model, layer);
        if (mirrored) gl->popMatrix();
    }
    // Keeps cube mapping from carrying over into the next layer.
    gl->disable(GL_TEXTURE_CUBE_MAP);
    return triangles;
}

int32_t sceneDrawPolygons(SceneContext* scene, Model* model, ModelLayer* layer, ModelImage* image,
                          int32_t passIndex) {
    return sceneDrawPass(scene, model, layer, image, passIndex);
}

// ---- Transparent queue ---------------------------------------------------------

int32_t sceneDepthBucket(float depth, float minDepth, float scale) {
    float v = (depth - minDepth) * scale;
    if (!(v >= 0.0f)) return 0;  // below the range, or not a number
    // Clamped before the conversion, since turning a float too large for int32_t into one is
    // undefined.
    if (v >= (float)(sceneDepthBucketCount - 1)) return sceneDepthBucketCount - 1;
    return (int32_t)v;
}

int32_t sceneDrawTransparent(SceneContext* scene) {
    VantuTable* queue = &scene->transparentQueue;
    if (vantuTableCount(queue) == 0) return 0;
    // The old chains lead into a queue that has been cleared and refilled since, so heads and
    // tails both start empty.
    for (int i = 0; i < sceneDepthBucketCount; i++) scene->depthBuckets[i] = bucketTails[i] = nullptr;

    // The range is taken over finite depths; the others are clamped to its ends.
    bool any = false;
    float minDepth = 0.0f, maxDepth = 0.0f;
    for (SceneQueuedLayer* e = (SceneQueuedLayer*)vantuTableFirst(queue, nullptr); e;
         e = (SceneQueuedLayer*)vantuTableNext(queue, nullptr)) {
        if (!std::isfinite(e->depth)) continue;
        if (!any) minDepth = maxDepth = e->depth, any = true;
        else if (e->depth < minDepth) minDepth = e->depth;
        else if (e->depth > maxDepth) maxDepth = e->depth;
    }
    float range = maxDepth - minDepth;
    // If all depths are equal the scale is 0, which avoids the division and puts every layer in
    // bucket 0. For depths 0 to 2 and N buckets the scale is (N - 1) / 2, so depth 2 lands in
    // bucket N - 1, the last.
    float scale = range > 0.0f ? (float)(sceneDepthBucketCount - 1) / range : range;
    for (SceneQueuedLayer* e = (SceneQueuedLayer*)vantuTableFirst(queue, nullptr); e;
         e = (SceneQueuedLayer*)vantuTableNext(queue, nullptr)) {
        int32_t b;
        if (std::isnan(e->depth)) b = 0;
        else if (std::isinf(e->depth)) b = e->depth > 0 ? sceneDepthBucketCount - 1 : 0;
        else b = sceneDepthBucket(e->depth, minDepth, scale);
        e->next = nullptr;
        // Appending at the tail keeps layers of the same bucket in the order they were queued.
        if (bucketTails[b]) bucketTails[b]->next = e;
        else scene->depthBuckets[b] = e;
        bucketTails[b] = e;
    }

    SceneGLApi* gl = sceneGL();
    int32_t triangles = 0;
    // Runs from the farthest bucket to the nearest, so nearer layers blend over those behind. A
    // layer whose depth is not a number sits in bucket 0 and is drawn among the last.
    for (int b = sceneDepthBucketCount - 1; b >= 0; b--) {
        for (SceneQueuedLayer* e = scene->depthBuckets[b]; e; e = e->next) {
            gl->pushMatrix();
            // The saved matrix already holds all the placements, so it replaces the current
            // modelview instead of multiplying it.
            gl->loadMatrixf(e->modelview);
            // Pass 2 makes sceneDrawLayer draw instead of queueing again, which would add to the
            // queue while its chains are being walked.
            triangles += sceneDrawLayer(scene, e->model, e->layer, e->mirrored, 2);
            gl->popMatrix();
        }
    }
    return triangles;
}

// ---- Drawing-free traversals ---------------------------------------------------

int32_t sceneDrawModelBox(SceneContext* scene, Model* model) {
    if (!model) return 0;
    SceneGLApi* gl = sceneGL();
    SceneInstance* instance = pushModelPlacement(scene, model);
    // No geometry is drawn for this model, so a count from an earlier frame must not remain.
    if (instance) instance->trianglesDrawn = 0;
    gl->disable(GL_TEXTURE_2D);
    gl->disable(GL_LIGHTING);
    gl->disable(GL_NORMALIZE);
    gl->shadeModel(GL_SMOOTH);
    for (ModelChild* link = (ModelChild*)vantuTableFirst(&model->children, nullptr); link;
         link = (ModelChild*)vantuTableNext(&model->children, nullptr)) {
        if (!link->model) continue;
        // Keeps the same nesting of pushes as sceneDrawModel; each push here has its pop before
        // the next child.
        pushLinkPlacement(scene, link);
        if (link->highlight) sceneDrawHidden(scene, link->model, 0);
        else sceneDrawModelBox(scene, link->model);
        gl->popMatrix();
    }
    gl->popMatrix();
    return 0;
}

void sceneDrawSelection(SceneContext* scene, Model* model) {
    if (!model) return;
    SceneGLApi* gl = sceneGL();
    SceneInstance* instance = pushModelPlacement(scene, model);
    if (instance) instance->trianglesDrawn = 0;
    // Pulls the far end of the depth range slightly towards the viewer; the full range is put back
    // before returning.
    gl->depthRange(0.0, 0.9999989867210388);
    gl->depthMask(GL_TRUE);
    gl->disable(GL_LIGHTING);
    gl->disable(GL_TEXTURE_2D);
    const float* c = scene->markColor;
    gl->color4f(c[0], c[1], c[2], c[3]);
    // Lighting is left on whatever the options say; sceneDrawModel sets it again for each model it
    // draws.
    gl->enable(GL_LIGHTING);
    gl->depthRange(0.0, 1.0);
    gl->popMatrix();
}

int32_t sceneDrawHidden(SceneContext* scene, Model* model, int32_t skipChildren) {
    if (!model) return 0;
    SceneGLApi* gl = sceneGL();
    // The returned instance isn't needed, but the push is still owed a pop at the end.
    pushModelPlacement(scene, model);
    const float* c = scene->markColor;
    gl->color4f(c[0], c[1], c[2], 1.0f);
    if (!skipChildren) {
        for (ModelChild* link = (ModelChild*)vantuTableFirst(&model->children, nullptr); link;
             link = (ModelChild*)vantuTableNext(&model->children, nullptr)) {
            if (!link->model) continue;
            pushLinkPlacement(scene, link);
            // skipChildren counts for the top model alone: once the walk goes down, it takes in
            // every level.
            sceneDrawHidden(scene, link->model, 0);
            gl->popMatrix();
        }
    }
    gl->depthRange(0.0, 1.0);
    gl->popMatrix();
    return 0;
}

void sceneDrawVertexLabels(SceneContext* scene, Model* model) {
    // Tests the option again, so a caller other than sceneDrawModel gets the same rule.
    if (!model || !scene->options.points) return;
    SceneGLApi* gl = sceneGL();
    gl->disable(GL_LIGHTING);
    const float* c = scene->labelColor;
    sceneSetTextColour(scene, c[0], c[1], c[2], c[3]);
    gl->pointSize(2.0f);
    gl->depthRange(0.0, 0.9999989867210388);
    if (scene->options.pointNumbers) {
        gl->pixelStorei(GL_UNPACK_ALIGNMENT, 1);
        sceneDrawNumber(scene, 0, 0, 0.0f, 0.0f, 0.0f);
        // The table walk writes each point's key here, and that key is the number sent as the
        // label.
        VantuKey key = 0;
        for (ModelPoint* p = (ModelPoint*)vantuTableFirst(&model->points, &key); p;
             p = (ModelPoint*)vantuTableNext(&model->points, &key))
            sceneDrawNumber(scene, 0, (int32_t)key, p->x, p->y, p->z);
    }
    // Puts point size and depth range back to GL's defaults and leaves lighting on, even if it was
    // off on entry.
    gl->pointSize(1.0f);
    gl->enable(GL_LIGHTING);
    gl->depthRange(0.0, 1.0);
}
