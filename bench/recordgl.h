// A light recording stand-in for GL behind the scene's GL table, for benchmarks that measure the
// scene's own CPU time: every call is counted, draw calls are kept (mode, first, count), queries
// answer identity matrices, a 800 x 600 viewport and "disabled", and nothing is rasterised.
// It records far less than the test stand-in, so the figures show the scene's work, not the
// recorder's.
#pragma once

#include <vector>

#include "scene/gl.h"

struct RecordedDraw {
    GLenum mode;
    GLint first;
    GLsizei count;
};

struct RecordGL {
    long long calls = 0;
    std::vector<RecordedDraw> draws;
    GLuint nextName = 1;
};

// The recorder the table's entries write to.
inline RecordGL& recordGL() {
    static RecordGL record;
    return record;
}

// Empties the record (call counts and draws).
inline void recordGLClear() {
    recordGL().calls = 0;
    recordGL().draws.clear();
}

// Puts the recorder into every entry of the scene's GL table; sceneGLRestore puts GL back.
inline void recordGLInstall() {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SceneGLApi* gl = sceneGL();
    gl->enable = [](GLenum) { recordGL().calls++; };
    gl->disable = [](GLenum) { recordGL().calls++; };
    gl->blendFunc = [](GLenum, GLenum) { recordGL().calls++; };
    gl->depthMask = [](GLboolean) { recordGL().calls++; };
    gl->depthRange = [](GLclampd, GLclampd) { recordGL().calls++; };
    gl->frontFace = [](GLenum) { recordGL().calls++; };
    gl->shadeModel = [](GLenum) { recordGL().calls++; };
    gl->color4f = [](GLfloat, GLfloat, GLfloat, GLfloat) { recordGL().calls++; };
    gl->pointSize = [](GLfloat) { recordGL().calls++; };
    gl->matrixMode = [](GLenum) { recordGL().calls++; };
    gl->pushMatrix = []() { recordGL().calls++; };
    gl->popMatrix = []() { recordGL().calls++; };
    gl->loadIdentity = []() { recordGL().calls++; };
    gl->loadMatrixf = [](const GLfloat*) { recordGL().calls++; };
    gl->multMatrixf = [](const GLfloat*) { recordGL().calls++; };
    gl->scalef = [](GLfloat, GLfloat, GLfloat) { recordGL().calls++; };
    gl->translatef = [](GLfloat, GLfloat, GLfloat) { recordGL().calls++; };
    gl->getFloatv = [](GLenum, GLfloat* out) {
        recordGL().calls++;
        for (int i = 0; i < 16; i++) out[i] = identity[i];
    };
    gl->getIntegerv = [](GLenum name, GLint* out) {
        recordGL().calls++;
        if (name == GL_VIEWPORT) {
            out[0] = out[1] = 0;
            out[2] = 800;
            out[3] = 600;
        } else {
            *out = 0;
        }
    };
    gl->getDoublev = [](GLenum, GLdouble* out) {
        recordGL().calls++;
        for (int i = 0; i < 16; i++) out[i] = identity[i];
    };
    gl->genTextures = [](GLsizei n, GLuint* names) {
        recordGL().calls++;
        for (GLsizei i = 0; i < n; i++) names[i] = recordGL().nextName++;
    };
    gl->deleteTextures = [](GLsizei, const GLuint*) { recordGL().calls++; };
    gl->bindTexture = [](GLenum, GLuint) { recordGL().calls++; };
    gl->texParameterf = [](GLenum, GLenum, GLfloat) { recordGL().calls++; };
    gl->texEnvf = [](GLenum, GLenum, GLfloat) { recordGL().calls++; };
    gl->pixelStorei = [](GLenum, GLint) { recordGL().calls++; };
    gl->texImage2D = [](GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                        const void*) { recordGL().calls++; };
    gl->vertexPointer = [](GLint, GLenum, GLsizei, const void*) { recordGL().calls++; };
    gl->colorPointer = [](GLint, GLenum, GLsizei, const void*) { recordGL().calls++; };
    gl->normalPointer = [](GLenum, GLsizei, const void*) { recordGL().calls++; };
    gl->texCoordPointer = [](GLint, GLenum, GLsizei, const void*) { recordGL().calls++; };
    gl->enableClientState = [](GLenum) { recordGL().calls++; };
    gl->disableClientState = [](GLenum) { recordGL().calls++; };
    gl->drawArrays = [](GLenum mode, GLint first, GLsizei count) {
        recordGL().calls++;
        recordGL().draws.push_back({mode, first, count});
    };
    gl->multiDrawArrays = [](GLenum mode, const GLint* first, const GLsizei* count, GLsizei n) {
        recordGL().calls++;
        for (GLsizei i = 0; i < n; i++) recordGL().draws.push_back({mode, first[i], count[i]});
    };
    // Kept as one draw of `count` indices; the indices themselves are not read.
    gl->drawElements = [](GLenum mode, GLsizei count, GLenum, const void*) {
        recordGL().calls++;
        recordGL().draws.push_back({mode, 0, count});
    };
    gl->project = [](GLdouble, GLdouble, GLdouble, const GLdouble*, const GLdouble*, const GLint*,
                     GLdouble*, GLdouble*, GLdouble*) -> GLint {
        recordGL().calls++;
        return GL_FALSE;
    };
}
