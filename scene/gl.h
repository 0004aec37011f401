// The scene's GL table: every GL call of the scene's drawing goes through one table of function
// pointers (sceneGL), so that a test can record or answer the calls without a display; by
// default it holds GL itself. Also the pixel projection, set through the table, that the
// renderer and the status displays draw under.
#pragma once

#include <GL/gl.h>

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

// ---- Projection ----------------------------------------------------------------

// Sets the projection to scale by (1 / (viewport width x unitPixels), 1 / (viewport height x
// unitPixels), 1), an empty viewport counting as one pixel a side, and the modelview to identity
// (matrix mode left at GL_MODELVIEW); gives the width and height used (either may be NULL).
void scenePixelProjection(float unitPixels, float* width, float* height);
