// A recording stand-in for GL behind the scene's GL table: it logs every call the renderer makes,
// keeps the state the renderer queries (enables, matrices, viewport) and answers like GL would.
// For tests that run without a display.
#pragma once

#include <GL/glu.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "scene/gl.h"

#ifndef GL_TEXTURE_CUBE_MAP
// Cube maps joined core GL in 1.3, so a header limited to an older version lacks both names;
// testing for one decides for the pair.
#define GL_TEXTURE_CUBE_MAP 0x8513
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X 0x8515
#endif

// Arguments are widened to double, and unused slots hold 0, so a logged 0 can mean either a zero
// argument or none at all.
struct FakeCall {
    std::string name;
    double a[4];
};

// A copy of the tracked state taken at the moment of the draw, so later state changes do not alter
// records already made.
struct FakeDraw {
    GLenum mode;
    GLint first;
    GLsizei count;
    // Also true for drawElements, which records itself through the same path.
    bool multi;           // part of a multi-draw call
    GLboolean blend;      // GL_BLEND at the draw
    GLenum blendDst;      // destination factor at the draw
    GLuint texture;       // texture bound on GL_TEXTURE_2D at the draw
    GLboolean texturing;  // GL_TEXTURE_2D enabled
    GLboolean texArray;   // texture-coordinate array enabled
    const void* texPointer;
    GLenum frontFace;
    GLboolean cull;
    GLboolean lighting;
    GLboolean normalArray;
    float color[4];
    float modelview[16];  // column-major
};

// The table's entries are lambdas without captures, so they reach their state through current().
// Keep one instance alive at a time: a second one takes over the recording, and destroying either
// sets current() to null.
struct FakeGL {
    std::vector<FakeCall> calls;
    std::vector<FakeDraw> draws;
    std::set<GLenum> enabled;
    std::set<GLenum> clientStates;
    // These starting values, like the white color and modelview mode below, match GL's own initial
    // state, so a draw made before any state call is recorded correctly.
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO;
    GLenum front = GL_CCW;
    float color[4] = {1, 1, 1, 1};
    GLenum mode = GL_MODELVIEW;
    // Index 0 is the modelview stack and 1 the projection stack, each matrix being 16 column-major
    // floats. Neither stack is ever empty, which top() and draw() rely on when they call back().
    std::vector<std::vector<float>> stacks[2];
    GLint viewport[4] = {0, 0, 64, 64};
    // Starts at 1 because GL reserves texture name 0 for the default texture.
    GLuint nextName = 1;
    GLuint bound2D = 0, boundCube = 0;
    const void* texPointer = nullptr;
    int texImages = 0;
    std::vector<GLuint> elements;  // the indices of every drawElements call, one after another

    // Returns a reference to the pointer so the constructor and destructor can assign it; the
    // function-local static lets the header hold it without a separate definition.
    static FakeGL*& current() {
        static FakeGL* fake = nullptr;
        return fake;
    }

    FakeGL() {
        float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (auto& s : stacks) s.assign(1, std::vector<float>(id, id + 16));
        current() = this;
        install();
    }
    ~FakeGL() {
        // Restored before current() becomes null, because the recording entries dereference
        // current() without a check.
        sceneGLRestore();
        current() = nullptr;
    }

    // Any mode other than GL_PROJECTION selects the modelview stack.
    std::vector<float>& top() { return stacks[mode == GL_PROJECTION ? 1 : 0].back(); }

    // Computes m = m * b, the order GL uses, so the newest transform applies to vertices first.
    // The element at row r, column c is at c * 4 + r. With m scaling by 2 and b translating x by
    // 1, out[12] is 2 * 1 = 2. The result is built in out because m is read until the last element
    // is done.
    static void mult(std::vector<float>& m, const float* b) {
        float out[16];
        for (int c = 0; c < 4; c++)
            for (int r = 0; r < 4; r++) {
                float s = 0;
                for (int k = 0; k < 4; k++) s += m[k * 4 + r] * b[c * 4 + k];
                out[c * 4 + r] = s;
            }
        m.assign(out, out + 16);
    }

    int count(const std::string& name) const {
        int n = 0;
        for (auto& c : calls) n += c.name == name;
        return n;
    }
    // Compares exactly. Enums and small integers match, but a float argument such as 0.1f was
    // widened from float and does not equal the double 0.1.
    int countWith(const std::string& name, double a0) const {
        int n = 0;
        for (auto& c : calls) n += c.name == name && c.a[0] == a0;
        return n;
    }
    // Empties the recordings only: enables, matrices, bindings, nextName and the texImages count
    // carry on, as GL state would between frames.
    void clear() {
        calls.clear();
        draws.clear();
        elements.clear();
    }

    static void log(const char* name, double a0 = 0, double a1 = 0, double a2 = 0, double a3 = 0) {
        current()->calls.push_back({name, {a0, a1, a2, a3}});
    }
    static void draw(GLenum mode, GLint first, GLsizei count, bool multi) {
        FakeGL* f = current();
        FakeDraw d;
        d.mode = mode, d.first = first, d.count = count, d.multi = multi;
        d.blend = f->enabled.count(GL_BLEND) ? GL_TRUE : GL_FALSE;
        d.blendDst = f->blendDst;
        d.texture = f->bound2D;
        d.texturing = f->enabled.count(GL_TEXTURE_2D) ? GL_TRUE : GL_FALSE;
        d.texArray = f->clientStates.count(GL_TEXTURE_COORD_ARRAY) ? GL_TRUE : GL_FALSE;
        d.texPointer = f->texPointer;
        d.frontFace = f->front;
        d.cull = f->enabled.count(GL_CULL_FACE) ? GL_TRUE : GL_FALSE;
        d.lighting = f->enabled.count(GL_LIGHTING) ? GL_TRUE : GL_FALSE;
        d.normalArray = f->clientStates.count(GL_NORMAL_ARRAY) ? GL_TRUE : GL_FALSE;
        std::memcpy(d.color, f->color, sizeof d.color);
        // Taken from the modelview stack whichever matrix mode is current.
        std::memcpy(d.modelview, f->stacks[0].back().data(), sizeof d.modelview);
        f->draws.push_back(d);
    }

    void install() {
        SceneGLApi* gl = sceneGL();
        gl->enable = [](GLenum c) { log("enable", c); current()->enabled.insert(c); };
        gl->disable = [](GLenum c) { log("disable", c); current()->enabled.erase(c); };
        gl->blendFunc = [](GLenum s, GLenum d) {
            log("blendFunc", s, d);
            current()->blendSrc = s, current()->blendDst = d;
        };
        gl->depthMask = [](GLboolean f) { log("depthMask", f); };
        gl->depthRange = [](GLclampd n, GLclampd f) { log("depthRange", n, f); };
        gl->frontFace = [](GLenum m) { log("frontFace", m); current()->front = m; };
        gl->shadeModel = [](GLenum m) { log("shadeModel", m); };
        gl->color4f = [](GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
            log("color4f", r, g, b, a);
            float* c = current()->color;
            c[0] = r, c[1] = g, c[2] = b, c[3] = a;
        };
        gl->pointSize = [](GLfloat s) { log("pointSize", s); };
        gl->matrixMode = [](GLenum m) { log("matrixMode", m); current()->mode = m; };
        gl->pushMatrix = []() {
            log("pushMatrix");
            auto& s = current()->stacks[current()->mode == GL_PROJECTION ? 1 : 0];
            // The standard requires push_back to accept an element of the same vector, even when
            // it reallocates.
            s.push_back(s.back());
        };
        gl->popMatrix = []() {
            log("popMatrix");
            auto& s = current()->stacks[current()->mode == GL_PROJECTION ? 1 : 0];
            // The last matrix stays, as in GL, where popping a one-entry stack is an error that
            // changes nothing.
            if (s.size() > 1) s.pop_back();
        };
        gl->loadIdentity = []() {
            log("loadIdentity");
            float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            current()->top().assign(id, id + 16);
        };
        gl->loadMatrixf = [](const GLfloat* m) { log("loadMatrixf"); current()->top().assign(m, m + 16); };
        gl->multMatrixf = [](const GLfloat* m) { log("multMatrixf"); mult(current()->top(), m); };
        gl->scalef = [](GLfloat x, GLfloat y, GLfloat z) {
            log("scalef", x, y, z);
            float s[16] = {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1};
            mult(current()->top(), s);
        };
        gl->translatef = [](GLfloat x, GLfloat y, GLfloat z) {
            log("translatef", x, y, z);
            // Column-major, so the offsets fill elements 12 to 14, the fourth column.
            float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
            mult(current()->top(), t);
        };
        gl->getFloatv = [](GLenum n, GLfloat* out) {
            log("getFloatv", n);
            // 64 bytes are 16 floats. Other names leave out untouched.
            if (n == GL_MODELVIEW_MATRIX) std::memcpy(out, current()->stacks[0].back().data(), 64);
            else if (n == GL_PROJECTION_MATRIX) std::memcpy(out, current()->stacks[1].back().data(), 64);
        };
        gl->getIntegerv = [](GLenum n, GLint* out) {
            log("getIntegerv", n);
            if (n == GL_VIEWPORT) std::memcpy(out, current()->viewport, sizeof current()->viewport);
            else *out = current()->enabled.count(n) ? 1 : 0;
        };
        gl->getDoublev = [](GLenum n, GLdouble* out) {
            log("getDoublev", n);
            const float* m = n == GL_PROJECTION_MATRIX ? current()->stacks[1].back().data()
                                                       : current()->stacks[0].back().data();
            for (int i = 0; i < 16; i++) out[i] = m[i];
        };
        gl->genTextures = [](GLsizei n, GLuint* names) {
            log("genTextures", n);
            for (GLsizei i = 0; i < n; i++) names[i] = current()->nextName++;
        };
        gl->deleteTextures = [](GLsizei n, const GLuint* names) {
            // Logged once per name, so countWith can tell whether a particular texture was
            // deleted.
            for (GLsizei i = 0; i < n; i++) log("deleteTextures", names[i]);
        };
        gl->bindTexture = [](GLenum t, GLuint name) {
            log("bindTexture", t, name);
            if (t == GL_TEXTURE_2D) current()->bound2D = name;
            else current()->boundCube = name;
        };
        gl->texParameterf = [](GLenum t, GLenum n, GLfloat v) { log("texParameterf", t, n, v); };
        gl->texEnvf = [](GLenum t, GLenum n, GLfloat v) { log("texEnvf", t, n, v); };
        gl->pixelStorei = [](GLenum n, GLint v) { log("pixelStorei", n, v); };
        gl->texImage2D = [](GLenum t, GLint, GLint internal, GLsizei w, GLsizei h, GLint, GLenum f,
                            GLenum, const void*) {
            // Width and height share one slot: 64 by 32 is logged as 640032, which can be split
            // again while the height is below 10000.
            log("texImage2D", t, internal, w * 10000.0 + h, f);
            current()->texImages++;
        };
        gl->vertexPointer = [](GLint, GLenum, GLsizei, const void*) { log("vertexPointer"); };
        gl->colorPointer = [](GLint, GLenum, GLsizei, const void*) { log("colorPointer"); };
        gl->normalPointer = [](GLenum, GLsizei, const void*) { log("normalPointer"); };
        gl->texCoordPointer = [](GLint, GLenum, GLsizei, const void* p) {
            log("texCoordPointer");
            current()->texPointer = p;
        };
        gl->enableClientState = [](GLenum a) { log("enableClientState", a); current()->clientStates.insert(a); };
        gl->disableClientState = [](GLenum a) { log("disableClientState", a); current()->clientStates.erase(a); };
        gl->drawArrays = [](GLenum m, GLint first, GLsizei count) {
            log("drawArrays", m, first, count);
            draw(m, first, count, false);
        };
        gl->multiDrawArrays = [](GLenum m, const GLint* first, const GLsizei* count, GLsizei n) {
            log("multiDrawArrays", m, n);
            // One logged call yields n draw records, so calls and draws count differently here.
            for (GLsizei i = 0; i < n; i++) draw(m, first[i], count[i], true);
        };
        // Recorded as one draw over the range of vertices its indices reach.
        gl->drawElements = [](GLenum m, GLsizei count, GLenum, const void* indices) {
            log("drawElements", m, count);
            // The type argument is ignored: indices must be GLuint values in client memory, not an
            // offset into a buffer.
            const GLuint* ix = (const GLuint*)indices;
            current()->elements.insert(current()->elements.end(), ix, ix + count);
            GLuint lo = ~0u, hi = 0;
            for (GLsizei i = 0; i < count; i++) lo = std::min(lo, ix[i]), hi = std::max(hi, ix[i]);
            // Indices 4, 7, 5 give first 4 and count 4, the span rather than the number of
            // indices. With no indices, lo and hi would keep their starting values and describe a
            // meaningless range, so nothing is recorded.
            if (count > 0) draw(m, (GLint)lo, (GLsizei)(hi - lo + 1), true);
        };
        // The real GLU function works here because it computes only from the matrices and viewport
        // passed to it and needs no GL context.
        gl->project = gluProject;
    }
};
