// The scene's GL table, holding GL's own entry points until a test replaces them, and the pixel
// projection set through it.
#define GL_GLEXT_PROTOTYPES 1
#include "scene/gl.h"

#include <GL/glext.h>
#include <GL/glu.h>

// ---- Module state --------------------------------------------------------------

static void glPushMatrixEntry() { glPushMatrix(); }
static void glPopMatrixEntry() { glPopMatrix(); }
static void glLoadIdentityEntry() { glLoadIdentity(); }

static const SceneGLApi GlDefaults = {
    glEnable,          glDisable,       glBlendFunc,        glDepthMask,
    glDepthRange,      glFrontFace,     glShadeModel,       glColor4f,
    glPointSize,       glMatrixMode,    glPushMatrixEntry,  glPopMatrixEntry,
    glLoadIdentityEntry, glLoadMatrixf, glMultMatrixf,      glScalef,
    glTranslatef,      glGetFloatv,     glGetIntegerv,      glGetDoublev,
    glGenTextures,     glDeleteTextures, glBindTexture,   glTexParameterf,    glTexEnvf,
    glPixelStorei,     glTexImage2D,    glVertexPointer,    glColorPointer,
    glNormalPointer,   glTexCoordPointer, glEnableClientState, glDisableClientState,
    glDrawArrays,      glMultiDrawArrays, glDrawElements,    gluProject,
};

static SceneGLApi glTable = GlDefaults;

SceneGLApi* sceneGL() { return &glTable; }

void sceneGLRestore() { glTable = GlDefaults; }

// ---- Projection ----------------------------------------------------------------

void scenePixelProjection(float unitPixels, float* width, float* height) {
    SceneGLApi* gl = sceneGL();
    GLint viewport[4] = {0, 0, 0, 0};
    gl->getIntegerv(GL_VIEWPORT, viewport);
    // An empty viewport counts as one pixel a side, so the scale stays finite.
    float w = viewport[2] > 0 ? (float)viewport[2] : 1.0f;
    float h = viewport[3] > 0 ? (float)viewport[3] : 1.0f;
    gl->matrixMode(GL_PROJECTION);
    gl->loadIdentity();
    gl->scalef(1.0f / (w * unitPixels), 1.0f / (h * unitPixels), 1.0f);
    gl->matrixMode(GL_MODELVIEW);
    gl->loadIdentity();
    if (width) *width = w;
    if (height) *height = h;
}
