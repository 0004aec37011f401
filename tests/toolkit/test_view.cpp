// View arithmetic without a display: extents, fitting, camera distance, zoom, pan, rotation
// mirror and spin inertia. (GL calls made without a context do nothing.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/matrix.h"
#include "toolkit/view.h"

namespace {

// Start every test from the state the window creation leaves.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        VantuView* v = vantuGetView();
        v->panX = v->panY = 0;
        v->zoom = 1.2f;
        v->zoomMin = 0.01f;
        v->zoomMax = 10.0f;
        v->viewWidth = 1024;
        v->viewHeight = 768;
        v->spinAboutZ = v->spinAboutX = 0;
        v->rotatedThisFrame = 0;
        vantuMatIdentity(&v->rotation);
        vantuInitViewExtents(1024, 768);
    }
    VantuView* view() { return vantuGetView(); }
};

void transform(const VantuMatrix* m, float x, float y, float z, float* out) {
    const float in[3] = {x, y, z};
    vantuMatTransformPoint(m, in, out);
}

}  // namespace

TEST_F(ViewTest, ExtentsFollowTheWindowsShape) {
    struct Case {
        int width, height;
        float extentX, extentY, distance;
    };
    const Case cases[] = {
        {1024, 768, 1024, 768, 1536},
        {768, 1024, 768, 1024, 1536},
        {500, 500, 500, 500, 1000},
        {200, 100, 200, 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        vantuInitViewExtents(c.width, c.height);
        EXPECT_FLOAT_EQ(c.extentX, view()->extentX);
        EXPECT_FLOAT_EQ(c.extentY, view()->extentY);
        EXPECT_FLOAT_EQ(c.distance, view()->baseDistance);
        EXPECT_FLOAT_EQ(1.2f, view()->zoom);
    }
    // A side below 1 changes nothing.
    for (int side : {0, -5}) {
        vantuInitViewExtents(side, 300);
        vantuInitViewExtents(300, side);
        EXPECT_FLOAT_EQ(200, view()->extentX);
        EXPECT_FLOAT_EQ(200, view()->baseDistance);
    }
}

TEST_F(ViewTest, FitSetsExtentsAndDistanceFromTheRadius) {
    vantuFitView(100, 0);  // s = 105 on the smaller (vertical) side
    EXPECT_FLOAT_EQ(105.0f * 1024 / 768, view()->extentX);
    EXPECT_FLOAT_EQ(105.0f, view()->extentY);
    EXPECT_FLOAT_EQ(210.0f, view()->baseDistance);
    EXPECT_FLOAT_EQ(1.2f, view()->zoom);
}

TEST_F(ViewTest, GrowOnlyFitChangesNothingForASphereThatFits) {
    vantuFitView(100, 0);
    VantuView before = *view();
    vantuFitView(50, 1);
    vantuFitView(100, 1);  // equal is not a growth
    EXPECT_EQ(before.extentX, view()->extentX);
    EXPECT_EQ(before.extentY, view()->extentY);
    EXPECT_EQ(before.baseDistance, view()->baseDistance);
    EXPECT_EQ(before.zoom, view()->zoom);
}

TEST_F(ViewTest, GrowOnlyFitScalesTheZoomWithoutClamping) {
    vantuSetZoomLimits(0.6f, 2.0f);
    vantuFitView(100.0f / 1.05f, 0);  // distance 200
    ASSERT_FLOAT_EQ(200.0f, view()->baseDistance);
    vantuFitView(200.0f / 1.05f, 1);  // distance 400
    EXPECT_FLOAT_EQ(400.0f, view()->baseDistance);
    EXPECT_FLOAT_EQ(0.6f, view()->zoom);
    vantuFitView(400.0f / 1.05f, 1);  // distance 800: zoom 0.3, below zoomMin
    EXPECT_FLOAT_EQ(0.3f, view()->zoom);
}

TEST_F(ViewTest, FitWithoutAWindowSizeDoesNotDivideByZero) {
    view()->viewWidth = 0;
    view()->viewHeight = 0;
    vantuFitView(100, 0);
    EXPECT_FLOAT_EQ(105.0f, view()->extentX);
    EXPECT_FLOAT_EQ(105.0f, view()->extentY);
    EXPECT_FLOAT_EQ(210.0f, view()->baseDistance);
}

TEST_F(ViewTest, CameraDistanceAndFarPlane) {
    struct Case {
        float zoom, distance, far;
    };
    const Case cases[] = {
        {1.2f, 120, 400}, {1.0f, 100, 400}, {0.6f, 20, 400}, {0.5f, 0, 400},
        {2.0f, 200, 400}, {5.0f, 500, 1000}, {0.25f, -50, 400},
    };
    VantuView v = *view();
    v.baseDistance = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        v.zoom = c.zoom;
        float far = -1;
        EXPECT_NEAR(c.distance, vantuCameraDistance(&v, &far), 1e-4);
        EXPECT_NEAR(c.far, far, 1e-4);
    }
}

TEST_F(ViewTest, ZoomIsClampedByTheNextZoomStepOnly) {
    vantuSetZoomLimits(0.6f, 2.0f);
    EXPECT_FLOAT_EQ(1.2f, vantuGetZoom());
    vantuZoomView(10);
    EXPECT_FLOAT_EQ(1.3f, vantuGetZoom());
    vantuZoomView(1e6f);
    EXPECT_EQ(2.0f, vantuGetZoom());
    vantuZoomView(-1e6f);
    EXPECT_EQ(0.6f, vantuGetZoom());

    view()->zoom = 5.0f;
    vantuSetZoomLimits(0.5f, 1.0f);
    EXPECT_EQ(5.0f, vantuGetZoom());  // new limits do not move it
    vantuZoomView(0);
    EXPECT_EQ(1.0f, vantuGetZoom());
}

TEST_F(ViewTest, PanAndReset) {
    vantuPanView(2, 3);
    EXPECT_FLOAT_EQ(-10, view()->panX);
    EXPECT_FLOAT_EQ(15, view()->panY);
    view()->zoom = 0.7f;
    vantuSetZoomLimits(0.6f, 2.0f);
    vantuResetView();
    EXPECT_EQ(0, view()->panX);
    EXPECT_EQ(0, view()->panY);
    EXPECT_FLOAT_EQ(1.2f, vantuGetZoom());
    EXPECT_EQ(0.6f, view()->zoomMin);
}

TEST_F(ViewTest, ModelOffsetIsStored) {
    vantuSetModelOffset(1, 2, 3);
    EXPECT_EQ(1, view()->modelOffsetX);
    EXPECT_EQ(2, view()->modelOffsetY);
    EXPECT_EQ(3, view()->modelOffsetZ);
}

TEST_F(ViewTest, RotationMirrorPostMultipliesZAndPreMultipliesX) {
    // About z first (model axis), then about the screen's x axis: x goes to y, then y to z.
    vantuRotateView(90, 0);
    vantuRotateView(0, 90);
    float p[3];
    transform(vantuGetRotationMatrix(), 1, 0, 0, p);
    EXPECT_NEAR(0, p[0], 1e-6);
    EXPECT_NEAR(0, p[1], 1e-6);
    EXPECT_NEAR(1, p[2], 1e-6);

    // A later z rotation acts on the model first: (0, 1, 0) turns twice about z to (0, -1, 0),
    // which the x turn takes to (0, 0, -1).
    vantuRotateView(90, 0);
    transform(vantuGetRotationMatrix(), 0, 1, 0, p);
    EXPECT_NEAR(0, p[0], 1e-6);
    EXPECT_NEAR(0, p[1], 1e-6);
    EXPECT_NEAR(-1, p[2], 1e-6);
}

TEST_F(ViewTest, SpinRepeatsTheLastRotationWithDecay) {
    vantuRotateView(3, 0);
    EXPECT_EQ(1, view()->rotatedThisFrame);
    vantuSpinStep(0.9f);  // the user rotated this frame: flag consumed, nothing added
    EXPECT_EQ(0, view()->rotatedThisFrame);
    EXPECT_EQ(3.0f, view()->spinAboutZ);

    std::vector<float> seen;
    for (int frame = 0; frame < 200 && view()->spinAboutZ != 0; frame++) {
        vantuSpinStep(0.9f);
        seen.push_back(view()->spinAboutZ);
    }
    ASSERT_GE(seen.size(), 3u);
    EXPECT_NEAR(2.7f, seen[0], 1e-5);
    EXPECT_NEAR(2.43f, seen[1], 1e-5);
    EXPECT_EQ(0.0f, seen.back());
    EXPECT_GE(seen[seen.size() - 2], 0.01f);  // stops at the first value below 0.01
    EXPECT_LT(seen[seen.size() - 2] * 0.9f, 0.01f);
    EXPECT_EQ(0, view()->rotatedThisFrame);

    // Each step rotated by the spin before its decay: 3 (the user), then 3, 2.7, 2.43, ...
    double total = 3 + 3;
    for (size_t i = 0; i + 1 < seen.size(); i++) total += seen[i];
    double radians = total / 360 * 6.2831854;
    const VantuMatrix* r = vantuGetRotationMatrix();
    EXPECT_NEAR(std::cos(radians), r->m[0], 1e-3);
    EXPECT_NEAR(std::sin(radians), r->m[4], 1e-3);
    vantuSpinStep(0.9f);  // at rest: nothing happens
    EXPECT_EQ(0.0f, view()->spinAboutZ);
}

TEST_F(ViewTest, SpinAnglesStopSeparately) {
    view()->spinAboutZ = 0.0105f;
    view()->spinAboutX = 5.0f;
    vantuSpinStep(0.9f);
    EXPECT_EQ(0.0f, view()->spinAboutZ);
    EXPECT_FLOAT_EQ(4.5f, view()->spinAboutX);
}

TEST_F(ViewTest, RepeatedRotationDoesNotMarkTheFrame) {
    vantuRotateView(2, 1);
    vantuSpinStep(0.9f);  // consumes the mark
    vantuSpinStep(0.9f);  // rotates by (2, 1), spin now (1.8, 0.9)
    vantuRotateView(view()->spinAboutZ, view()->spinAboutX);  // equals the spin: not a new rotation
    EXPECT_EQ(0, view()->rotatedThisFrame);
    VantuMatrix before = *vantuGetRotationMatrix();
    vantuSpinStep(0.9f);  // so the spin rotates once more in the same frame
    EXPECT_NE(0, memcmp(&before, vantuGetRotationMatrix(), sizeof before));
    EXPECT_NEAR(1.62f, view()->spinAboutZ, 1e-5);
}

TEST_F(ViewTest, ZeroRotationStopsTheSpin) {
    vantuRotateView(4, 2);
    vantuSpinStep(0.9f);
    VantuMatrix before = *vantuGetRotationMatrix();
    vantuRotateView(0, 0);
    EXPECT_EQ(0.0f, view()->spinAboutZ);
    EXPECT_EQ(0.0f, view()->spinAboutX);
    EXPECT_EQ(1, view()->rotatedThisFrame);
    EXPECT_EQ(0, memcmp(&before, vantuGetRotationMatrix(), sizeof before));  // no factor at all
    vantuSpinStep(0.9f);
    vantuSpinStep(0.9f);
    EXPECT_EQ(0, memcmp(&before, vantuGetRotationMatrix(), sizeof before));
}
