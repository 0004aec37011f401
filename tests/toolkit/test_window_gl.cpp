// The window layer and start-up with a real window (under Xvfb): GL state after vantuInit, the
// GLUT callbacks' filtering, reshapes and full screen.
#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include "glwindow.h"
#include "toolkit/font.h"
#include "toolkit/view.h"
#include "toolkit/window.h"

namespace {

// Gives each test a newly opened 640 by 480 window, which is why the expected sizes below are
// literals. The tests call the vantuOn callbacks directly and then read the outcome from GL, from
// the view record and from the shared list glTestEvents. Counts of events run from the opening of
// the window or from the last clear, so a test that makes several calls clears the list in
// between. Only the full-screen test has to wait for the window system, through glTestPumpUntil.
class WindowGl : public ::testing::Test {
protected:
    void SetUp() override { glTestOpenWindow(640, 480); }
};

// Returns the first value only. The buffer has room for four because glGetIntegerv writes as many
// values as the query defines, whatever the caller wants; a query with more than four must not go
// through here.
GLint getInt(GLenum what) {
    GLint value[4] = {0, 0, 0, 0};
    glGetIntegerv(what, value);
    return value[0];
}

void expectVec4(float x, float y, float z, float w, const GLfloat* actual) {
    const float expected[4] = {x, y, z, w};
    for (int i = 0; i < 4; i++) EXPECT_NEAR(expected[i], actual[i], 1e-6) << "component " << i;
}

}  // namespace

TEST_F(WindowGl, StartUpSetsTheGlStateViewAndFonts) {
    for (GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_COLOR_MATERIAL}) {
        EXPECT_TRUE(glIsEnabled(cap)) << "capability 0x" << std::hex << cap;
    }
    // GL_LEQUAL, unlike GL's default GL_LESS, lets a second pass over the same surface draw at
    // equal depth.
    EXPECT_EQ(GL_LEQUAL, getInt(GL_DEPTH_FUNC));
    EXPECT_EQ(GL_SMOOTH, getInt(GL_SHADE_MODEL));
    EXPECT_EQ(GL_FRONT_AND_BACK, getInt(GL_COLOR_MATERIAL_FACE));
    // With only the diffuse colour tracked, glColor leaves the ambient material alone, so the
    // ambient value read further down is the one set at start-up.
    EXPECT_EQ(GL_DIFFUSE, getInt(GL_COLOR_MATERIAL_PARAMETER));
    // Rows of three-byte pixels are packed without padding. At GL's default of 4, a row 3 pixels
    // wide would be read as 12 bytes instead of 9.
    EXPECT_EQ(1, getInt(GL_UNPACK_ALIGNMENT));
    EXPECT_EQ(1, getInt(GL_LIGHT_MODEL_LOCAL_VIEWER));
    // This reads the texture object bound at this moment. The default minifying filter needs
    // mipmaps, so a texture with a single level depends on this setting.
    EXPECT_EQ(GL_LINEAR, [] { GLint v; glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v); return v; }());
    EXPECT_EQ(GL_LINEAR, [] { GLint v; glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &v); return v; }());
    EXPECT_EQ(GL_MODULATE, [] { GLint v; glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &v); return v; }());

    GLfloat v[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, v);
    expectVec4(0, 0, 0, 0, v);
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
    expectVec4(0.5f, 0.5f, 0.5f, 1, v);
    // GL hands back the position in eye coordinates. The w of 0 makes it a direction, here from
    // the viewer's side along the view axis.
    glGetLightfv(GL_LIGHT1, GL_POSITION, v);
    expectVec4(0, 0, 1, 0, v);
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, v);
    expectVec4(0.25f, 0.25f, 0.25f, 1, v);
    glGetMaterialfv(GL_BACK, GL_SPECULAR, v);
    expectVec4(0, 0, 0, 1, v);
    glGetMaterialfv(GL_FRONT, GL_SHININESS, v);
    // Shininess is a single number, so the query fills v[0] and leaves the rest of the array from
    // the query before.
    EXPECT_EQ(0.0f, v[0]);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(0, viewport[0]);
    EXPECT_EQ(0, viewport[1]);
    EXPECT_EQ(640, viewport[2]);
    EXPECT_EQ(480, viewport[3]);

    const VantuView* view = vantuGetView();
    EXPECT_EQ(640, view->viewWidth);
    EXPECT_EQ(480, view->viewHeight);
    EXPECT_FLOAT_EQ(640, view->extentX);
    EXPECT_FLOAT_EQ(480, view->extentY);
    EXPECT_FLOAT_EQ(960, view->baseDistance);
    EXPECT_FLOAT_EQ(1.2f, view->zoom);
    EXPECT_FLOAT_EQ(0.01f, view->zoomMin);
    EXPECT_FLOAT_EQ(10.0f, view->zoomMax);
    VantuMatrix identity;
    vantuMatIdentity(&identity);
    // A byte comparison has no tolerance: the rotation must be set to the identity, not computed
    // to something near it.
    EXPECT_EQ(0, memcmp(&identity, vantuGetRotationMatrix(), sizeof identity));

    int width = 0, height = 0;
    vantuGetWindowSize(&width, &height);
    EXPECT_EQ(640, width);
    EXPECT_EQ(480, height);

    for (int slot : {0, 1}) {
        const VantuFontSlot* s = vantuFontGetSlot(slot);
        EXPECT_EQ(1, s->loaded) << slot;
        EXPECT_FLOAT_EQ(36.0f, s->size);
        EXPECT_EQ(1.0f, s->scaleX);
    }
}

TEST_F(WindowGl, ASecondStartUpKeepsNoViewOrPressOfTheFirst) {
    // The first start-up's user turned, panned and zoomed the view and still holds a button.
    vantuRotateView(30.0f, 10.0f);
    vantuPanView(4.0f, 2.0f);
    vantuZoomView(50.0f);
    // Pressed without a release, so the window layer still counts the button as held when the
    // window is opened again.
    vantuOnMouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, 10);
    glTestOpenWindow(640, 480);

    const VantuView* view = vantuGetView();
    EXPECT_EQ(0.0f, view->spinAboutZ);
    EXPECT_EQ(0.0f, view->spinAboutX);
    EXPECT_EQ(0.0f, view->panX);
    EXPECT_EQ(0.0f, view->panY);
    EXPECT_FLOAT_EQ(1.2f, view->zoom);
    // No spin left to step: the rotation stays the identity.
    vantuSpinStep(0.9f);
    vantuSpinStep(0.9f);
    VantuMatrix identity;
    vantuMatIdentity(&identity);
    EXPECT_EQ(0, memcmp(&identity, vantuGetRotationMatrix(), sizeof identity));
    // Nor a held button: the pointer moving is no drag.
    vantuOnMotion(20, 20);
    ASSERT_EQ(1u, glTestEvents.size());
    EXPECT_EQ(VantuEventNone, glTestEvents[0].type);
}

TEST_F(WindowGl, CallbacksDropTheWheelAndModifierKeys) {
    // The rows run in order and share the window layer's button state: motion is passive until the
    // right press, becomes a drag after it, and the release ends it. Moving a row can change what
    // the later ones send.
    struct Case {
        const char* what;
        void (*call)();
        bool sends;
        VantuEvent expected;
    };
    // The left arrow and the letter d both expect key 100, since GLUT numbers the arrow 100 and
    // 'd' is 100 in ASCII. The event does not tell them apart.
    const Case cases[] = {
        {"wheel up", [] { vantuOnMouse(3, GLUT_DOWN, 10, 20); }, false, {}},
        {"wheel down", [] { vantuOnMouse(4, GLUT_UP, 10, 20); }, false, {}},
        {"shift", [] { vantuOnSpecialKey(GLUT_KEY_SHIFT_L, 1, 2); }, false, {}},
        {"control", [] { vantuOnSpecialKey(GLUT_KEY_CTRL_R, 1, 2); }, false, {}},
        {"alt", [] { vantuOnSpecialKey(GLUT_KEY_ALT_L, 1, 2); }, false, {}},
        {"left arrow", [] { vantuOnSpecialKey(GLUT_KEY_LEFT, 7, 8); }, true, {VantuEventKey, 7, 8, 100, 0, 0}},
        {"F1", [] { vantuOnSpecialKey(GLUT_KEY_F1, 7, 8); }, true, {VantuEventKey, 7, 8, 1, 0, 0}},
        {"letter d", [] { vantuOnKeyboard('d', 3, 4); }, true, {VantuEventKey, 3, 4, 100, 0, 0}},
        {"byte 233", [] { vantuOnKeyboard(233, 3, 4); }, true, {VantuEventKey, 3, 4, 233, 0, 0}},
        {"passive motion", [] { vantuOnMotion(30, 40); }, true, {VantuEventNone, 0, 0, 0, 0, 0}},
        {"right press", [] { vantuOnMouse(GLUT_RIGHT_BUTTON, GLUT_DOWN, 5, 6); }, true,
         {VantuEventButton, 5, 6, 0, 0, VantuButtonRight}},
        {"drag", [] { vantuOnMotion(9, 9); }, true, {VantuEventDrag, 9, 9, 0, 0, VantuButtonRight}},
        {"right release", [] { vantuOnMouse(GLUT_RIGHT_BUTTON, GLUT_UP, 5, 6); }, true,
         {VantuEventButton, 5, 6, 0, 0, VantuButtonNone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing here keeps the event of one row from being counted in the next.
        glTestEvents.clear();
        c.call();
        if (!c.sends) {
            EXPECT_TRUE(glTestEvents.empty());
            continue;
        }
        ASSERT_EQ(1u, glTestEvents.size());
        const VantuEvent& e = glTestEvents[0];
        EXPECT_EQ(c.expected.type, e.type);
        EXPECT_EQ(c.expected.x, e.x);
        EXPECT_EQ(c.expected.y, e.y);
        EXPECT_EQ(c.expected.key, e.key);
        EXPECT_EQ(c.expected.button, e.button);
        EXPECT_EQ(0.0f, e.value);
    }
}

TEST_F(WindowGl, ReshapeWithoutAreaIsIgnored) {
    // The last pair has a negative side, which a check against zero alone would let through.
    const int empty[][2] = {{800, 0}, {0, 600}, {0, 0}, {-3, 100}};
    for (const auto& size : empty) {
        glTestEvents.clear();
        vantuOnReshape(size[0], size[1]);
        EXPECT_TRUE(glTestEvents.empty()) << size[0] << " x " << size[1];
        EXPECT_EQ(640, vantuGetView()->viewWidth);
        EXPECT_EQ(480, vantuGetView()->viewHeight);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(480, viewport[3]);
    }

    vantuOnReshape(800, 600);
    ASSERT_EQ(1u, glTestEvents.size());
    EXPECT_EQ(VantuEventReshape, glTestEvents[0].type);
    EXPECT_EQ(800, vantuGetView()->viewWidth);
    EXPECT_EQ(600, vantuGetView()->viewHeight);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(800, viewport[2]);
    EXPECT_EQ(600, viewport[3]);
    // The view therefore holds a width of 800 beside an extent of 640 after this call.
    EXPECT_FLOAT_EQ(640, vantuGetView()->extentX);  // extents are not recomputed on a reshape
}

TEST_F(WindowGl, DisplayIdleAndRedrawEvents) {
    vantuHandleDisplay(0);
    vantuHandleIdle(0);
    vantuSendRedrawEvent();
    ASSERT_EQ(3u, glTestEvents.size());
    EXPECT_EQ(VantuEventRedraw, glTestEvents[0].type);
    EXPECT_EQ(VantuEventIdle, glTestEvents[1].type);
    EXPECT_EQ(VantuEventRedraw, glTestEvents[2].type);
}

// The pump takes a condition without arguments, so the wanted size travels through these
// variables. Set them before pumping.
static int lastReshapeWidth = 0, lastReshapeHeight = 0;
// Needs a reshape event in the list as well as the right size in the view, so a size left from
// before the last clear is not enough.
static bool reshapedTo() {
    for (const VantuEvent& e : glTestEvents)
        if (e.type == VantuEventReshape && vantuGetView()->viewWidth == lastReshapeWidth &&
            vantuGetView()->viewHeight == lastReshapeHeight)
            return true;
    return false;
}

static int expectedX = 0, expectedY = 0;
static bool placedAtExpected() {
    return glutGet(GLUT_WINDOW_X) == expectedX && glutGet(GLUT_WINDOW_Y) == expectedY;
}

TEST_F(WindowGl, LeavingFullScreenRestoresTheWindowedSize) {
    int screenWidth = glutGet(GLUT_SCREEN_WIDTH), screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
    vantuSetFullScreen(1);
    lastReshapeWidth = screenWidth;
    lastReshapeHeight = screenHeight;
    ASSERT_TRUE(glTestPumpUntil(reshapedTo)) << "no full-screen reshape";

    // Reshapes while full screen do not replace the remembered size.
    glTestEvents.clear();
    // This made-up size differs from both the screen and 640 by 480, so it would show up below if
    // it were remembered.
    vantuOnReshape(screenWidth - 10, screenHeight - 10);

    // Drops the reshapes of going full screen, so the next wait can only end on a new one.
    glTestEvents.clear();
    vantuSetFullScreen(0);
    lastReshapeWidth = 640;
    lastReshapeHeight = 480;
    ASSERT_TRUE(glTestPumpUntil(reshapedTo)) << "window size not restored";
    EXPECT_EQ(640, glutGet(GLUT_WINDOW_WIDTH));
    EXPECT_EQ(480, glutGet(GLUT_WINDOW_HEIGHT));
    // Centred on the screen.
    expectedX = (screenWidth - 640) / 2;
    // On a 1024 by 768 screen the window belongs at 192, 144.
    expectedY = (screenHeight - 480) / 2;
    EXPECT_TRUE(glTestPumpUntil(placedAtExpected))
        << glutGet(GLUT_WINDOW_X) << ", " << glutGet(GLUT_WINDOW_Y);
}
