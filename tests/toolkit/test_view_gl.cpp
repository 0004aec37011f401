// The view against real GL state (under Xvfb): projection and modelview read back, the rotation
// mirror, lights, clearing and the frame end.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "glwindow.h"
#include "common/matrix.h"
#include "toolkit/view.h"

namespace {

// Gives each test a 640 x 480 window and an identity modelview. Rotations and offsets accumulate
// on that matrix, so the values read back are only predictable from a known start. GL_MODELVIEW
// stays the current mode, which the glLoadIdentity calls in the tests rely on.
class ViewGl : public ::testing::Test {
protected:
    void SetUp() override {
        glTestOpenWindow(640, 480);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

// The projection expected for a view: perspective (30 degrees, aspect, near 1, far) times a
// translation by (-panX, -panY, -d), column-major as GL returns it.
void expectedProjection(float aspect, float far, float panX, float panY, float d, double* out) {
    // Half of the 30 degree field of view: f = 1 / tan(15 degrees), about 3.732.
    const double f = 1.0 / std::tan(15.0 * M_PI / 180.0);
    const double n = 1.0;
    double p[16] = {0};  // column-major perspective
    p[0] = f / aspect;
    p[5] = f;
    p[10] = (far + n) / (n - far);
    p[11] = -1;
    p[14] = 2 * far * n / (n - far);
    // p x T: column 3 becomes p x (tx, ty, tz, 1).
    for (int i = 0; i < 16; i++) out[i] = p[i];
    // Translating before projecting changes only column 3. With d = 576 and no pan, out[15] = -1 x
    // -576 = 576, so the camera distance can be read straight from the w row.
    const double t[3] = {-panX, -panY, -d};
    for (int r = 0; r < 4; r++) out[12 + r] = p[r] * t[0] + p[4 + r] * t[1] + p[8 + r] * t[2] + p[12 + r];
}

// The tolerance grows with the element, because entries run from 0 to the thousands: at 1e-5 a 0
// may be off by 0.00001, a 1920 by about 0.019.
void expectMatrixNear(const double* expected, const GLfloat* actual, double tolerance) {
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(expected[i], actual[i], tolerance * (1 + std::fabs(expected[i]))) << "element " << i;
}

}  // namespace

TEST_F(ViewGl, ProjectionCarriesPerspectivePanAndDistance) {
    // From zoom 1 up the expected distance is base x zoom / 2, so 1.2 gives 576; below 1 it is
    // base x (zoom - 0.5), so 0.6 gives 96. The far plane is twice the larger of base and
    // distance: 1920 until zoom 4 puts the camera at 1920 and far at 3840.
    struct Case {
        float zoom, panX, panY, distance, far;
    };
    // The window is 640 x 480: base distance 960.
    const Case cases[] = {
        {1.2f, 0, 0, 576, 1920},
        {0.6f, 3, -2, 96, 1920},
        {4.0f, -7, 5, 1920, 3840},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        VantuView* view = vantuGetView();
        view->zoom = c.zoom;
        view->panX = c.panX;
        view->panY = c.panY;
        vantuApplyProjection();

        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(GL_MODELVIEW, mode);
        GLfloat actual[16];
        glGetFloatv(GL_PROJECTION_MATRIX, actual);
        double expected[16];
        expectedProjection(640.0f / 480.0f, c.far, c.panX, c.panY, c.distance, expected);
        expectMatrixNear(expected, actual, 1e-5);
    }
}

TEST_F(ViewGl, ModelviewReadsBackRowMajor) {
    vantuRotateView(90, 0);
    VantuMatrix mv;
    ASSERT_EQ(&mv, vantuGetModelviewMatrix(&mv));
    // Row-major rotation about z by 90 degrees: x goes to y.
    const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) EXPECT_NEAR(expected[i], mv.m[i], 1e-6) << i;

    vantuSetModelOffset(1, 2, 3);
    // Drops the 90 degree turn; otherwise it would mix the offset's x and y in the translation
    // column.
    glLoadIdentity();
    vantuApplyModelOffset();
    vantuGetModelviewMatrix(&mv);
    EXPECT_FLOAT_EQ(-1, mv.m[3]);
    EXPECT_FLOAT_EQ(-2, mv.m[7]);
    EXPECT_FLOAT_EQ(-3, mv.m[11]);
}

TEST_F(ViewGl, RotationMirrorMatchesTheModelview) {
    const float turns[][2] = {{30, 0}, {0, 45}, {-12.5f, 7}, {90, -60}, {0, 3}, {5, 0}};
    for (const auto& t : turns) vantuRotateView(t[0], t[1]);
    // The first step only consumes the mark left by the last turn; the other nine repeat that turn
    // with decay, so the mirror is checked through the spin path too.
    for (int frame = 0; frame < 10; frame++) vantuSpinStep(0.9f);

    VantuMatrix mv;
    vantuGetModelviewMatrix(&mv);
    const VantuMatrix* mirror = vantuGetRotationMatrix();
    for (int i = 0; i < 16; i++) EXPECT_NEAR(mv.m[i], mirror->m[i], 1e-5) << i;
}

TEST_F(ViewGl, LightAlongTheViewAxisWhateverTheModelview) {
    // GL transforms a light position by the modelview current when it is set, so this rotation
    // would tilt the light unless the set-up works under an identity matrix.
    vantuRotateView(40, 70);
    vantuSetupLighting();
    GLfloat position[4];
    glGetLightfv(GL_LIGHT1, GL_POSITION, position);
    EXPECT_NEAR(0, position[0], 1e-6);
    EXPECT_NEAR(0, position[1], 1e-6);
    EXPECT_NEAR(1, position[2], 1e-6);
    EXPECT_NEAR(0, position[3], 1e-6);
    // Depth 1 means that each matrix push was matched by a pop.
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(1, depth);
}

TEST_F(ViewGl, ClearUsesTheClearColourAndEndsBlending) {
    glEnable(GL_BLEND);
    vantuSetClearColor(0.25f, 0.5f, 0.75f);
    vantuClear();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glFinish();
    unsigned char pixel[3] = {0, 0, 0};
    // Read before any swap, since a swap leaves the back buffer's contents undefined.
    glReadBuffer(GL_BACK);
    glReadPixels(320, 240, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_NEAR(64, pixel[0], 2);
    EXPECT_NEAR(128, pixel[1], 2);
    EXPECT_NEAR(191, pixel[2], 2);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(0.0f, clear[3]);
    EXPECT_EQ(0.5f, vantuGetView()->clearGreen);
}

TEST_F(ViewGl, PresentEndsTheFrameWithCullingOffAndFill) {
    // Both states start opposite to what is expected afterwards, so the checks cannot pass on GL's
    // defaults.
    glEnable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    vantuClear();
    vantuPresent();
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(GL_FILL, modes[0]);
    EXPECT_EQ(GL_FILL, modes[1]);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}
