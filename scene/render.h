// The renderer: one frame of the scene with fixed-function OpenGL under the caller's matrices.
// It walks the registered models with their instances, layers, mirrored copies and child models,
// binds each pass's map, draws polygons and line records from the shared vertex arrays, and
// defers transparent layers to a queue sorted by depth into 2048 buckets, drawn farthest first.
//
// Every GL call of the scene's drawing goes through one table of function pointers (sceneGL), so
// that a test can record or answer the calls without a display; by default it holds GL itself.
#pragma once

#include <GL/gl.h>
#include <cstdint>

struct Model;
struct ModelLayer;
struct ModelImage;
struct SceneContext;

// One deferred drawing of a transparent layer (element of the scene's transparentQueue).
struct SceneQueuedLayer {
    Model* model;            // owner of the layer
    ModelLayer* layer;
    int32_t mirrored;        // 1 for the layer's mirrored drawing
    float depth;             // sort key: depth of the layer's centre under projection x modelview
    float modelview[16];     // GL modelview (column-major) when met, without the mirror scale
    SceneQueuedLayer* next;  // next entry of the same bucket; set only by the sort
};

// The GL entry points the scene's drawing uses.
struct SceneGLApi {
    void (*enable)(GLenum cap);
    void (*disable)(GLenum cap);
    void (*blendFunc)(GLenum source, GLenum destination);
    void (*depthMask)(GLboolean flag);
    void (*depthRange)(GLclampd nearValue, GLclampd farValue);
    void (*frontFace)(GLenum mode);
    void (*shadeModel)(GLenum mode);
    void (*color4f)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void (*pointSize)(GLfloat size);
    void (*matrixMode)(GLenum mode);
    void (*pushMatrix)();
    void (*popMatrix)();
    void (*loadIdentity)();
    void (*loadMatrixf)(const GLfloat* m);
    void (*multMatrixf)(const GLfloat* m);
    void (*scalef)(GLfloat x, GLfloat y, GLfloat z);
    void (*translatef)(GLfloat x, GLfloat y, GLfloat z);
    void (*getFloatv)(GLenum name, GLfloat* out);
    void (*getIntegerv)(GLenum name, GLint* out);
    void (*getDoublev)(GLenum name, GLdouble* out);
    void (*genTextures)(GLsizei n, GLuint* names);
    void (*deleteTextures)(GLsizei n, const GLuint* names);
    void (*bindTexture)(GLenum target, GLuint name);
    void (*texParameterf)(GLenum target, GLenum name, GLfloat value);
    void (*texEnvf)(GLenum target, GLenum name, GLfloat value);
    void (*pixelStorei)(GLenum name, GLint value);
    void (*texImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type, const void* data);
    void (*vertexPointer)(GLint size, GLenum type, GLsizei stride, const void* data);
    void (*colorPointer)(GLint size, GLenum type, GLsizei stride, const void* data);
    void (*normalPointer)(GLenum type, GLsizei stride, const void* data);
    void (*texCoordPointer)(GLint size, GLenum type, GLsizei stride, const void* data);
    void (*enableClientState)(GLenum array);
    void (*disableClientState)(GLenum array);
    void (*drawArrays)(GLenum mode, GLint first, GLsizei count);
    void (*multiDrawArrays)(GLenum mode, const GLint* first, const GLsizei* count, GLsizei n);
    void (*drawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
    GLint (*project)(GLdouble x, GLdouble y, GLdouble z, const GLdouble* modelview,
                     const GLdouble* projection, const GLint* viewport, GLdouble* wx, GLdouble* wy,
                     GLdouble* wz);  // gluProject
};

// The table the scene's drawing calls through (module state; a test may replace entries).
SceneGLApi* sceneGL();
// Puts GL's own entry points back into the table.
void sceneGLRestore();

// ---- Frame -------------------------------------------------------------------

// Draws the whole scene: main pass, transparent queue, selection marker, end of the capture frame,
// overlay pass, status lines. Counts trianglesDrawn. A call made while one runs returns at once.
void sceneRender(SceneContext* scene);
// Sets the projection to scale by (1 / (viewport width x unitPixels), 1 / (viewport height x
// unitPixels), 1), an empty viewport counting as one pixel a side, and the modelview to identity
// (matrix mode left at GL_MODELVIEW); gives the width and height used (either may be NULL).
void scenePixelProjection(float unitPixels, float* width, float* height);
// Pixel projection (one unit a pixel, origin at the viewport centre) and identity modelview, then
// the overlay models and their transparent queue. Triangles drawn.
int32_t sceneRenderOverlay(SceneContext* scene);

// ---- Models and layers -------------------------------------------------------

// One model with its instance placement, layers (plain and mirrored) and child models. Triangles;
// 0 for NULL.
int32_t sceneDrawModel(SceneContext* scene, Model* model);
// One drawing of a layer (mirrored 0 or 1; pass 1 main, 2 deferred): its polygon passes and line
// records. Triangles; 0 when the mirrored drawing is off or the layer was queued.
int32_t sceneDrawLayer(SceneContext* scene, Model* model, ModelLayer* layer, int32_t mirrored,
                       int32_t pass);
// Every polygon of the layer in one pass (image NULL: untextured; pass index 0 base, else slot).
// Consecutive polygons drawn from adjacent ranges go to GL together. Triangles.
int32_t sceneDrawPolygons(SceneContext* scene, Model* model, ModelLayer* layer, ModelImage* image,
                          int32_t passIndex);
// Sorts the queued transparent layers into the depth buckets and draws them farthest first, each
// under its saved modelview. Triangles; 0 for an empty queue.
int32_t sceneDrawTransparent(SceneContext* scene);
// Bucket (0 to 2047) of a depth for the sort's minimum and scale; a depth that is not a finite
// number, or lies outside the range, is clamped into it.
int32_t sceneDepthBucket(float depth, float minDepth, float scale);

// ---- Drawing-free traversals -------------------------------------------------

// The model traversal without drawing (when child models are not drawn). 0.
int32_t sceneDrawModelBox(SceneContext* scene, Model* model);
// Selection marker state under the model's placement; draws nothing, leaves lighting on, 2-D
// texturing off and the colour at markColor. Nothing for NULL.
void sceneDrawSelection(SceneContext* scene, Model* model);
// A highlighted child link: colour markColor (alpha 1), its children visited unless skipChildren. 0.
int32_t sceneDrawHidden(SceneContext* scene, Model* model, int32_t skipChildren);
// Point labels of the model while `points` is on (sent to the text output, which draws nothing).
void sceneDrawVertexLabels(SceneContext* scene, Model* model);
