// The .mod reader over small fixture files: the grammar by mode and keyword, every message of the
// reader, the all-or-nothing rule, and the conversions of colours and angles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "helper_tga.h"
#include "model/build.h"
#include "model/image.h"
#include "model/lifecycle.h"
#include "model/model.h"
#include "model/query.h"
#include "model/reader.h"
#include "testutil.h"

namespace {

const char* Square =
    "points\n"
    "1 0 0 0\n"
    "2 1 0 0\n"
    "3 0 1 0\n"
    "4 1 1 0\n"
    "layer body 1 1 1 double\n";

// Keeps the state of one test: its directory, the models read so far, and the model and result of
// the latest read. The helpers look into the latest model, so a test that reads twice must save
// the earlier pointer if it still needs it.
struct Reader : ::testing::Test {
    std::string dir = testTempDir();
    std::vector<Model*> models;
    Model* model = nullptr;
    int result = -1;

    void TearDown() override {
        // Frees the models here rather than in the tests, so they are released even when an ASSERT
        // ends a test early.
        for (Model* m : models) modelFree(m);
    }
    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(testWriteFile(path, text));
        return path;
    }
    // Writes the text as name and reads it into a new model; the model stays until the test ends.
    int read(const std::string& text, const std::string& name = "part.mod") {
        std::string path = write(name, text);
        // No texture folder is given; textures written to dir are found beside the model file,
        // whose full path is passed.
        model = modelCreate(path.c_str(), nullptr, nullptr);
        EXPECT_NE(model, nullptr);
        models.push_back(model);
        // The result is 1 when the file was read to its end and 0 when the read was stopped. A
        // line that is merely left out does not change the 1.
        result = modelParseFile(model, path.c_str());
        return result;
    }
    // Builds the suffix that the reader puts behind a message. Lines are counted from 1.
    std::string where(int line, const std::string& name = "part.mod") {
        return " (file: " + dir + "/" + name + ", line: " + std::to_string(line) + ")";
    }
    ModelLayer* layer(const char* name = "body") {
        // Reads the table directly, since modelFindLayer would leave a message for an unknown name
        // and disturb checks of the last error. Layers are keyed by name, the images below by slot
        // number.
        return (ModelLayer*)vantuTableFind(&model->layers, (VantuKey)name);
    }
    ModelImage* image(int slot, const char* name = "body") {
        ModelLayer* l = layer(name);
        return l ? (ModelImage*)vantuTableFind(&l->images, slot) : nullptr;
    }
    ModelPolygon* onlyPolygon(const char* name = "body") {
        ModelLayer* l = layer(name);
        // Gives null unless the layer holds exactly one polygon, so an extra polygon fails the
        // test just as a missing one does.
        if (!l || vantuTableCount(&l->polygons) != 1) return nullptr;
        return (ModelPolygon*)vantuTableAt(&l->polygons, 0, 1);
    }
    void texture(const std::string& name, unsigned rgb = 0x808080) {
        ASSERT_TRUE(modelTestWrite(dir, name, modelTestTGAColour(8, 8, rgb)));
    }
};

std::string lastError() {
    // Turns the null of "no message" into an empty string, because a std::string cannot be built
    // from null. Tests that must see that no message was left call modelLastError themselves.
    const char* e = modelLastError();
    return e ? e : "";
}

// Counts line ends, which is the number of the last line as long as the text ends with one:
// "points\n1 0 0\n" gives 2.
int lastLine(const std::string& text) { return (int)std::count(text.begin(), text.end(), '\n'); }

}  // namespace

// ---- Main path -------------------------------------------------------------------

TEST_F(Reader, ReadsPointsLayerAndPolygon) {
    ASSERT_EQ(read("# a part\npoints\n1 0 0 0\n2 1 0 0\n3 0 1 0\nlayer body 1 1 1 double\ntriangles\n0 1 2 3\n"), 1);
    EXPECT_EQ(vantuTableCount(&model->points), 3);
    ModelPolygon* p = onlyPolygon();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 3);
    EXPECT_EQ(p->tag, 0);
    EXPECT_EQ(modelLastError(), nullptr);
    // Without a version line the version is 1.
    EXPECT_FLOAT_EQ(model->version, 1.0f);
    EXPECT_EQ(layer()->singleSided, 0);
    EXPECT_EQ(layer()->mirror, 0);
}

TEST_F(Reader, DataLineNeedsItsMode) {
    ASSERT_EQ(read("points\n1 0 0 0\n2 1 0 0\n3 0 1 0\nlayer body 1 1 1 double\n0 1 2 3\n"), 0);
    EXPECT_EQ(lastError(), "Bad point or triangle data" + where(6));
}

TEST_F(Reader, PolygonBeforeAnyLayerIsLeftOut) {
    // The line is well formed but has no layer to go to. It is skipped and the read still returns
    // 1, yet its message remains to be read afterwards.
    ASSERT_EQ(read("points\n1 0 0 0\n2 1 0 0\n3 0 1 0\ntriangles\n0 1 2 3\n"), 1);
    EXPECT_EQ(vantuTableCount(&model->layers), 0);
    EXPECT_EQ(lastError(), "layer does not exist" + where(6));
}

TEST_F(Reader, MissingFileAndNullArguments) {
    Model* m = modelCreate("none.mod", nullptr, nullptr);
    // Creating the model does not need the file to exist; the failure comes from the parse. The
    // model goes on the list so that it is freed with the others.
    models.push_back(m);
    EXPECT_EQ(modelParseFile(m, (dir + "/none.mod").c_str()), 0);
    EXPECT_EQ(modelParseFile(nullptr, "x.mod"), 0);
    EXPECT_EQ(modelParseFile(m, nullptr), 0);
}

// ---- Every message of the reader -----------------------------------------------------

TEST_F(Reader, EveryMessageStopsTheLoadAtItsLine) {
    // The second line has 8 + 1,500 characters, beyond the limit of 1,023, so its length is
    // refused before its words matter.
    const std::string longLine = "points\n1 0 0 0 " + std::string(1500, '7') + "\n";
    std::string manyIds;  // 300 ids, well inside the line length limit
    // Two characters per id make 600 in total. The line passes the length limit, so the refusal
    // can come from the number of words alone.
    for (int i = 0; i < 300; i++) manyIds += i % 2 ? " 1" : " 2";
    // The fault has to sit on the last line of the text, because the expected line number is
    // worked out by counting lines. Some messages come from the reader's own checks of a line,
    // others from the operation the line calls; both get the same file and line suffix.
    struct Case {
        std::string text;
        std::string message;  // at the file's last line
    } cases[] = {
        {"points\n1 0 0\n", "Bad point definition"},
        {std::string(Square) + "colors\n1 1 1 1\n", "Bad color definition"},
        {std::string(Square) + "colors\n1 1 1 1 1 1\n", "Bad color definition"},
        {std::string(Square) + "triangles\n6 1 2 3\n", "Bad triangle definition"},
        {std::string(Square) + "triangles\n0 1 2\n", "Bad triangle definition"},
        {std::string(Square) + "triangles\n1 1 2 3\n", "Bad triangle definition"},
        {std::string(Square) + "triangles\n2 1 2\n", "Bad triangle definition"},
        {std::string(Square) + "triangles\n5 1 1 2\n", "Bad triangle definition"},
        {std::string(Square) + "uvees\n1 0\n", "Bad uvee definition"},
        {std::string(Square) + "normals\n1 0\n", "Bad normal definition"},
        {std::string(Square) + "normals\n1 0 0 1 0\n", "Bad normal definition"},
        {std::string(Square) + "lines\n2\n", "Bad line definition"},
        {std::string(Square) + "lines\n5 0 1\n", "Bad line definition"},
        {"joint j 0 0 0 world\nweights\n1\n", "Bad weight definition"},
        {"1 0 0 0\n", "Bad point or triangle data"},
        // More ids than the reader takes words a line: refused, not shortened.
        {std::string(Square) + "triangles\n2" + manyIds + "\n", "Bad triangle definition"},
        {std::string(Square) + "lines\n2" + manyIds + "\n", "Bad line definition"},
        {"layer body 1 1 1\n", "Bad layer definition"},
        {std::string(Square) + "image 1 a.tga\n", "Bad image definition"},
        {std::string(Square) + "image 1 wheel.tga decal x\n", "Bad image definition"},
        {std::string(Square) + "image 1 wheel.tga smooth x\n", "Bad image definition"},
        {std::string(Square) + "image 1 wheel.tga displace x y\n", "Bad image definition"},
        {std::string(Square) + "reflect chrome.tga\n", "Bad reflection map definition"},
        {"layer body 1 1 1 double mirror q\n", "Bad image axis definition"},
        {std::string(Square) + "image 1 wheel.tga smooth x q\n", "Bad image axis definition"},
        {std::string(Square) + "image wheel.tga up y\n", "Bad image axis definition"},
        {"child wheel 1 0 0 1 1 1 0 0\n", "Bad child data"},
        {"child wheel 1 0 0 1 1 1 0 0 x90 9\n", "Bad child data"},
        {"child wheel a 0 0 1 1 1 0 0 0\n", "Bad child data"},
        {"child wheel 0 0 0 1 1 1 q5 0 0\n", "Bad child data"},
        {"child wheel 0 0 0 1 1 1 x123.456 0 0\n", "Bad child data"},
        {"collide c1 box 0 0 0 1 1 1 1 0 0 0 1 0 0 0\n", "Bad collide object definition"},
        {"collide c1 cone 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1\n", "Bad collide object definition"},
        {"joint j1 0 0 0\n", "Bad joint definition"},
        {std::string(Square) + "transparency 0.5 1\n", "Bad transparency data"},
        {std::string(Square) + "shader pixel\n", "Bad shader definition"},
        {std::string(Square) + "invisible 1 1\n", "Bad invisible data"},
        {longLine, "line too long"},
        // Messages of the operations that the lines call.
        {"layer a 1 1 1 x\nlayer a 0 0 0 x\n", "duplicate layer name not allowed"},
        {"transparency 0.5\n", "layer does not exist"},
        {"shader pixel p\n", "layer does not exist"},
        {"points\n1 0 0 0\ncolors\n2 1 1 1 1\n", "colour defined for an undefined point"},
        {"joint j1 0 0 0 j1\n", "Bad joint parent"},
        {"points\n5 0 0 0\nweights\n5 0.5\n", "cannot find joint"},
        {"points\n1 0 0 0\nuvees\n1 0 0\n", "cannot find layer for uvee"},
        {std::string(Square) + "uvees\n9 0 0\n", "uvee point not found in model"},
        {std::string(Square) + "image 1 invisible 255 0 255\n", "invisible color out of range (should be 0.0 to 1.0)"},
    };
    int n = 0;
    for (const Case& k : cases) {
        // A name of its own for each text shows up in the message, so a message left over from the
        // previous read cannot pass for the new one.
        std::string name = "case" + std::to_string(n++) + ".mod";
        EXPECT_EQ(read(k.text, name), 0) << k.text;
        // Compares the whole message with file and line, not just its beginning.
        EXPECT_EQ(lastError(), k.message + where(lastLine(k.text), name)) << k.text;
    }
}

TEST_F(Reader, RefusalsWithoutMessageStopTheLoad) {
    // Names of 128 characters are refused for layers, joints and children.
    const std::string tooLong(128, 'n');
    // These lines have the right number of words but values the operations turn down, such as
    // point id 0, transparency above 1 or a scale of 0. The read returns 0 and leaves no message.
    const char* cases[] = {
        "points\n0 1 1 1\n",
        "layer body 1 1 1 x\ntransparency 1.5\n",
        "layer body 1 1 1 x\nshader geometry p\n",
        "child wheel 0 0 0 1 0 1 0 0 0\n",
        "collide c1 box 0 0 0 1 0 1 1 0 0 0 1 0 0 0 1\n",
        "layer body 1 1 1 x\nimage 1 none smooth x y\n",
        "layer body 1 1 1 x\nmirrorimage\n",
    };
    int n = 0;
    for (const char* text : cases) {
        std::string name = "refuse" + std::to_string(n++) + ".mod";
        EXPECT_EQ(read(text, name), 0) << text;
        EXPECT_EQ(modelLastError(), nullptr) << text;
    }
    for (const std::string& text : {"layer " + tooLong + " 1 1 1 x\n", "joint " + tooLong + " 0 0 0 world\n",
                                     "child " + tooLong + " 0 0 0 1 1 1 0 0 0\n"}) {
        // For the long names the refusal alone is checked; the counter goes on, so the file names
        // stay distinct.
        EXPECT_EQ(read(text, "refuse" + std::to_string(n++) + ".mod"), 0) << text;
    }
}

// A line longer than the reader's limit fails the load instead of arriving in pieces whose tail
// would be read as a data line of its own (here a strip whose second half would be a new KIND).
TEST_F(Reader, CutLineFailsTheLoadAndAddsNothing) {
    std::string strip = "2";
    // Seven characters per id make 1 + 160 * 7 = 1,121. The padding zeros bring the line over the
    // limit while the ids still read as the existing points 1 to 4.
    for (int i = 0; i < 160; i++) strip += " 00000" + std::to_string(1 + i % 4);  // Int words of 1 to 4
    ASSERT_GT(strip.size(), 1023u);
    ASSERT_EQ(read(std::string(Square) + "triangles\n" + strip + "\n0 1 2 3\n"), 0);
    EXPECT_EQ(lastError(), "line too long" + where(8));
    EXPECT_EQ(vantuTableCount(&layer()->polygons), 0);
    // A line of exactly 1023 characters is whole.
    std::string fits = "path";
    // A path line is ignored by the reader, so its length is all that matters here. The last
    // character is not a blank, so the line is 1,023 characters even if trailing blanks were
    // dropped.
    fits += std::string(1023 - fits.size(), ' ');
    fits.back() = 'x';
    ASSERT_EQ(fits.size(), 1023u);
    // The limit is inclusive, and the point on the lines behind shows that reading went on in
    // step.
    EXPECT_EQ(read(fits + "\npoints\n1 0 0 0\n", "fits.mod"), 1);
    EXPECT_EQ(vantuTableCount(&model->points), 1);
}

// ---- Data lines by mode -------------------------------------------------------------------

TEST_F(Reader, ColourRule) {
    struct Case {
        const char* line;
        // Expected components. Words are taken as whole numbers, so 0.5 reads 0. A 1 gives full
        // intensity, not 1/255, while 128 as green in the first row gives 128 * 0.003921569, about
        // 0.502. An alpha of 128 beside a blue of 1 gives 1.
        float r, g, b, a;
    } cases[] = {
        {"1 255 128 0 255", 1.0f, 128 * 0.003921569f, 0.0f, 1.0f},
        {"1 1 0 0 1", 1, 0, 0, 1},
        {"1 0.5 0.5 0.5 1", 0, 0, 0, 1},
        {"1 0 0 1 128", 0, 0, 1, 1},
        {"1 256 -1 0 255", 0.0f, 1.0f, 0.0f, 1.0f},                // low 8 bits: 256 reads 0, -1 reads 255
        {"1 99999999999 255 0 255", 0.0f, 1.0f, 0.0f, 1.0f},        // beyond 32 bits reads 0
        {"1 -99999999999.0 255 2 255", 0.0f, 1.0f, 2 * 0.003921569f, 1.0f},
        {"1 1e9 1 0 1", 0, 1, 0, 1},                                // a String reads 0
    };
    for (const Case& k : cases) {
        ASSERT_EQ(read(std::string(Square) + "colors\n" + k.line + "\n"), 1) << k.line << " " << lastError();
        // The colour lands in the layer because "body" is current when the line is read. Point 1
        // has to exist, as a colour for an undefined point stops the load.
        ModelColour* c = (ModelColour*)vantuTableFind(&layer()->pointColours, 1);
        ASSERT_NE(c, nullptr) << k.line;
        EXPECT_FLOAT_EQ(c->r, k.r) << k.line;
        EXPECT_FLOAT_EQ(c->g, k.g) << k.line;
        EXPECT_FLOAT_EQ(c->b, k.b) << k.line;
        EXPECT_FLOAT_EQ(c->a, k.a) << k.line;
    }
}

TEST_F(Reader, ColoursBeforeAnyLayerGoToTheModel) {
    // "gouraud" opens the same colour mode as "colors". With no layer yet, the colour is stored in
    // the model's own table.
    ASSERT_EQ(read("points\n1 0 0 0\ngouraud\n1 0 255 0 255\n"), 1);
    ModelColour* c = (ModelColour*)vantuTableFind(&model->pointColours, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->g, 1.0f);
}

TEST_F(Reader, NormalsByVectorAndByAngles) {
    // Two numbers are angles in degrees: the first turns from x towards y, the second raises
    // towards z, so "90 0" gives (0, 1, 0) and "0 90" gives (0, 0, 1). Three numbers are a vector,
    // which is normalised: (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
    struct Case {
        const char* line;
        float x, y, z;
    } cases[] = {
        {"7 90 0", 0, 1, 0},
        {"7 0 90", 0, 0, 1},
        {"7 0 -90", 0, 0, -1},
        {"7 180 0", -1, 0, 0},
        {"7 0 0 5", 0, 0, 1},
        {"7 3 0 4", 0.6f, 0, 0.8f},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(read(std::string("normals\n") + k.line + "\n"), 1) << k.line;
        // Point 7 is not defined in these files. Unlike a colour, a normal is accepted for an id
        // without a point.
        ModelNormal* n = (ModelNormal*)vantuTableFind(&model->pointNormals, 7);
        ASSERT_NE(n, nullptr);
        // A tolerance is needed because the sine and cosine of right angles do not come out as
        // exact zeros.
        EXPECT_NEAR(n->x, k.x, 1e-6) << k.line;
        EXPECT_NEAR(n->y, k.y, 1e-6) << k.line;
        EXPECT_NEAR(n->z, k.z, 1e-6) << k.line;
    }
    // The "surface" keyword reads lines of the same form into a table of its own; the point
    // normals must stay empty.
    ASSERT_EQ(read(std::string(Square) + "surface\n2 0 1 0\n"), 1);
    EXPECT_NE(vantuTableFind(&layer()->surfaceNormals, 2), nullptr);
    EXPECT_EQ(vantuTableFind(&layer()->pointNormals, 2), nullptr);
}

TEST_F(Reader, PolygonKindsAndTags) {
    // The first number is the kind. Kinds 0 and 1 take 3 and 4 ids, and kind 0 drops a further
    // word. Kind 2 takes as many as the line has. Kinds 3 and 4 may end with a tag and use 3 or 4
    // as the tag without one. Kind 5 has the tag before the ids, so "5 2 1 2 3 4" is tag 2 with
    // four ids.
    struct Case {
        const char* line;
        int count, tag;
        std::vector<int32_t> ids;
    } cases[] = {
        {"0 1 2 3", 3, 0, {1, 2, 3}},
        {"0 1 2 3 4", 3, 0, {1, 2, 3}},
        {"1 1 2 3 4", 4, 0, {1, 2, 3, 4}},
        {"2 1 2 3 4 1", 5, 0, {1, 2, 3, 4, 1}},
        {"3 1 2 3", 3, 3, {1, 2, 3}},
        {"3 1 2 3 1", 3, 1, {1, 2, 3}},
        {"4 1 2 3 4", 4, 4, {1, 2, 3, 4}},
        {"4 1 2 3 4 0", 4, 0, {1, 2, 3, 4}},
        {"5 2 1 2 3 4", 4, 2, {1, 2, 3, 4}},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(read(std::string(Square) + "triangles\n" + k.line + "\n"), 1) << k.line;
        ModelPolygon* p = onlyPolygon();
        ASSERT_NE(p, nullptr) << k.line;
        EXPECT_EQ(p->count, k.count) << k.line;
        EXPECT_EQ(p->tag, k.tag) << k.line;
        // Compares the ids in order, since their order decides which way the polygon faces.
        EXPECT_EQ(std::vector<int32_t>(p->pointIds, p->pointIds + p->count), k.ids) << k.line;
    }
}

TEST_F(Reader, RefusedPolygonsAndLinesAreLeftOutAndReadingGoesOn) {
    // Well-formed lines that cannot be added are skipped without a message, unlike malformed ones,
    // which stop the load. Of the polygons, the one with tag 7 and the one naming the absent point
    // 9 drop out. Of the lines, "3 1 2" and the one naming point 9 do.
    ASSERT_EQ(read(std::string(Square) + "triangles\n5 7 1 2 3\n0 1 2 9\n0 1 2 3\nlines\n3 1 2\n2 1\n5 1 1 9\n5 4 3 4\n"), 1);
    EXPECT_EQ(vantuTableCount(&layer()->polygons), 1);
    ASSERT_EQ(vantuTableCount(&layer()->lines), 2);
    ModelLine* first = (ModelLine*)vantuTableAt(&layer()->lines, 0, 1);
    ModelLine* second = (ModelLine*)vantuTableAt(&layer()->lines, 1, 1);
    // The line "2 1" is kept although it has a single point. The other one kept is "5 4 3 4", with
    // tag 4 and points 3 and 4.
    EXPECT_EQ(first->count, 1);
    EXPECT_EQ(second->count, 2);
    EXPECT_EQ(second->tag, 4);
    EXPECT_EQ(modelLastError(), nullptr);
}

TEST_F(Reader, UvsWeightsAndPointWord) {
    // The extra word 9 after the coordinates of point 1 is ignored. The weight names point 5,
    // which is not defined, and is accepted all the same; it is stored in the joint declared just
    // before it.
    ASSERT_EQ(read("points\n1 0 0 0 9\n2 1 0 0\nlayer body 1 1 1 x\nuvees\n1 0.25 0.75\n"
                   "joint j1 0 0 0 world\nweights\n5 0.5\n"), 1);
    ModelJoint* j = (ModelJoint*)vantuTableFind(&model->joints, (VantuKey) "j1");
    ASSERT_NE(j, nullptr);
    ModelWeight* w = (ModelWeight*)vantuTableFind(&j->weights, 5);
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->weight, 0.5f);
    EXPECT_FLOAT_EQ(modelFindPoint(model, 1)->x, 0.0f);
    // A joint line without factors gets 1 for all three.
    for (float f : j->factors) EXPECT_FLOAT_EQ(f, 1.0f);
}

TEST_F(Reader, JointFactorsFromTheLine) {
    // As soon as one factor is given, the defaults of 1 no longer apply: the missing third reads
    // 0. The given 2 is limited to 1.
    ASSERT_EQ(read("joint j1 1 2 3 world 0.5 2\n"), 1);
    ModelJoint* j = (ModelJoint*)vantuTableFind(&model->joints, (VantuKey) "j1");
    ASSERT_NE(j, nullptr);
    EXPECT_FLOAT_EQ(j->factors[0], 0.5f);
    EXPECT_FLOAT_EQ(j->factors[1], 1.0f);
    EXPECT_FLOAT_EQ(j->factors[2], 0.0f);  // missing reads 0
    EXPECT_FLOAT_EQ(j->pivot[2], 3.0f);
}

// ---- Keyword lines -----------------------------------------------------------------------

TEST_F(Reader, LayerMirrorNeedsExactlyEightWords) {
    // The mirror words count if the line has exactly 8 words, the keyword included. With 7 or 9
    // words the layer is still made, but unmirrored and with axis 1. The axis -z has number 6, and
    // "SingleSided" is not recognised because case matters.
    struct Case {
        const char* line;
        int singleSided, mirror, axis;
    } cases[] = {
        {"layer body 1 1 1 singlesided mirror x", 1, 1, 1},
        {"layer body 1 1 1 double mirror -z", 0, 1, 6},
        {"layer body 1 1 1 singlesided mirror", 1, 0, 1},
        {"layer body 1 1 1 singlesided mirror x extra", 1, 0, 1},
        {"layer body 1 1 1 SingleSided", 0, 0, 1},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(read(std::string(k.line) + "\n"), 1) << k.line;
        EXPECT_EQ(layer()->singleSided, k.singleSided) << k.line;
        EXPECT_EQ(layer()->mirror, k.mirror) << k.line;
        EXPECT_EQ(layer()->mirrorAxis, k.axis) << k.line;
    }
}

TEST_F(Reader, LayerSettingsAndIgnoredLines) {
    // The lines "path", "foo" and "Points" are skipped, the last because keywords are matched with
    // case. "1.5 2 3" is skipped too: its first word is not a whole number, so it does not count
    // as a data line that needs a mode.
    ASSERT_EQ(read(std::string(Square) + "transparency 0.25\nshader vertex glow\npath a b c\nversion 3\n"
                   "1.5 2 3\nfoo 1 2\nPoints\n"),
              1);
    // Transparency 0.25 is stored as alpha 1 - 0.25 = 0.75 and also marks the layer as
    // transparent.
    EXPECT_FLOAT_EQ(layer()->alpha, 0.75f);
    EXPECT_EQ(layer()->transparent, 1);
    EXPECT_EQ(vantuTableCount(&layer()->shaders), 1);
    EXPECT_FLOAT_EQ(model->version, 3.0f);
    EXPECT_EQ(modelLastError(), nullptr);
}

TEST_F(Reader, VersionKeepsTheMode) {
    // The version line sits between the keyword and its data, and the point behind it is still
    // read as a point.
    ASSERT_EQ(read("points\nversion 3\n1 0 0 0\n"), 1);
    EXPECT_FLOAT_EQ(model->version, 3.0f);
    EXPECT_EQ(vantuTableCount(&model->points), 1);
    ASSERT_EQ(read("version\n"), 1);
    // A version line without a number sets 0, not the default of 1.
    EXPECT_FLOAT_EQ(model->version, 0.0f);
}

// "colours" is none of the colour keywords: the mode stays Triangles and the colour line is read
// as a quad of point ids 255, 0, 0, 255, which is refused and left out.
TEST_F(Reader, UnknownColourKeywordKeepsTheMode) {
    // The load succeeds although the keyword is unknown and the polygon impossible, since neither
    // is a malformed line.
    ASSERT_EQ(read(std::string(Square) + "triangles\ncolours\n1 255 0 0 255\n"), 1);
    EXPECT_EQ(vantuTableCount(&layer()->polygons), 0);
    EXPECT_EQ(vantuTableCount(&layer()->pointColours), 0);
}

TEST_F(Reader, ChildLinesInBothForms) {
    // The short form has translation, scale and three angles. The long form has translation, nine
    // matrix elements, then scale and an optional joint name, so scale and rotation change places
    // between the two.
    ASSERT_EQ(read("child wheel 1 2 3 1 1 2 x90 0 0\n"
                   "child Parts\\Axle 0 0 0 1 0 0 0 1 0 0 0 1 2 2 2 hinge\n"
                   "child bolt 0 0 0 1 0 0 0 1 0 0 0 1 3 3 3\n"),
              1);
    ASSERT_EQ(vantuTableCount(&model->children), 3);
    ModelChild* wheel = (ModelChild*)vantuTableAt(&model->children, 0, 1);
    ModelChild* axle = (ModelChild*)vantuTableAt(&model->children, 1, 1);
    ModelChild* bolt = (ModelChild*)vantuTableAt(&model->children, 2, 1);
    EXPECT_STREQ(wheel->name, "wheel");
    EXPECT_FLOAT_EQ(wheel->translation[2], 3.0f);
    EXPECT_FLOAT_EQ(wheel->scale[2], 2.0f);
    // A quarter turn about x: y goes to z.
    const float want[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    for (int i = 0; i < 9; i++) EXPECT_NEAR(wheel->rotation[i], want[i], 1e-6) << i;
    EXPECT_FLOAT_EQ(wheel->jointWeight, 1.0f);
    // Reading the line makes the record alone; the child's own model is not loaded at this point.
    EXPECT_EQ(wheel->model, nullptr);
    EXPECT_STREQ(axle->name, "Parts\\Axle");  // as written; the loader joins it with '/'
    EXPECT_STREQ(axle->jointName, "hinge");
    EXPECT_FLOAT_EQ(axle->scale[0], 2.0f);
    // Without a joint the name is an empty string, not null.
    EXPECT_STREQ(bolt->jointName, "");
    EXPECT_FLOAT_EQ(bolt->rotation[4], 1.0f);
}

TEST_F(Reader, CollideDefaultsAndParameters) {
    // After name and kind come three numbers of position, three of size, nine of rotation and up
    // to four parameters. The first line stops after the rotation and gets the defaults; the
    // second gives all four.
    ASSERT_EQ(read("collide c1 box 0 0 0 1 1 1 1 0 0 0 1 0 0 0 1\n"
                   "collide c2 plane 1 2 3 4 5 6 1 0 0 0 1 0 0 0 1 7 8 9 10\n"),
              1);
    ASSERT_EQ(vantuTableCount(&model->colliders), 2);
    ModelCollider* c1 = (ModelCollider*)vantuTableAt(&model->colliders, 0, 1);
    ModelCollider* c2 = (ModelCollider*)vantuTableAt(&model->colliders, 1, 1);
    EXPECT_EQ(c1->kind, ModelColliderKindBox);
    EXPECT_FLOAT_EQ(c1->param1, 1.0f);
    EXPECT_FLOAT_EQ(c1->param2, 0.0f);
    // The fourth parameter is a whole number and defaults to 1, whereas the second defaults to 0.
    EXPECT_EQ(c1->param4, 1);
    EXPECT_EQ(c2->kind, ModelColliderKindPlane);
    EXPECT_FLOAT_EQ(c2->position[2], 3.0f);
    EXPECT_FLOAT_EQ(c2->size[0], 4.0f);
    EXPECT_FLOAT_EQ(c2->param3, 9.0f);
    EXPECT_EQ(c2->param4, 10);
}

// ---- Images ------------------------------------------------------------------------------

TEST_F(Reader, ImageSlotForms) {
    texture("wheel.tga");
    texture("chrome.tga");
    // What follows the type word depends on the type: decal takes two axes, reflect a strength,
    // displace two axes and a strength. The last line adds a mirror texture to slot 1, whose type,
    // axes and main texture must survive it.
    ASSERT_EQ(read(std::string(Square) + "image 1 wheel.tga decal x y\nimage 2 chrome.tga reflect 0.5\n"
                   "image 3 wheel.tga displace -x -y 0.25\nimage 1 chrome.tga mirror\n"),
              1)
        << lastError();
    ModelImage* one = image(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->type, ModelImageTypeDecal);
    EXPECT_EQ(one->uAxis, ModelAxisX);
    EXPECT_EQ(one->vAxis, ModelAxisY);
    // A strength that is not on the line is 1.
    EXPECT_FLOAT_EQ(one->strength, 1.0f);
    EXPECT_STREQ(one->mainTexture.fileName, "wheel.tga");
    EXPECT_STREQ(one->mirrorTexture.fileName, "chrome.tga");
    EXPECT_EQ(image(2)->type, ModelImageTypeReflect);
    EXPECT_FLOAT_EQ(image(2)->strength, 0.5f);
    EXPECT_EQ(image(3)->type, ModelImageTypeDisplace);
    EXPECT_EQ(image(3)->uAxis, ModelAxisNegX);
    EXPECT_FLOAT_EQ(image(3)->strength, 0.25f);
}

TEST_F(Reader, ImageTypeWords) {
    texture("wheel.tga");
    // A cubemap line names a stem, and the six faces are found by adding these endings, so all six
    // files are needed for "sky".
    for (const char* face : {"right", "left", "back", "front", "top", "bottom"}) texture(std::string("sky_") + face + ".tga");
    // An alpha texture alone makes a record of type None and sets the keying. An unknown type word
    // reads as smooth, and the number after it is not taken as strength, which stays 1.
    struct Case {
        const char* line;
        int type, keying, uAxis;
        float strength;
    } cases[] = {
        {"image 2 wheel.tga smooth z -x 0.5", ModelImageTypeSmooth, ModelImageKeyingNone, ModelAxisZ, 0.5f},
        {"image 2 wheel.tga additive 0.7", ModelImageTypeAdditive, ModelImageKeyingNone, 0, 0.7f},
        {"image 2 wheel.tga normal", ModelImageTypeNormal, ModelImageKeyingNone, 0, 1.0f},
        {"image 2 sky cubemap 0.5", ModelImageTypeCubemap, ModelImageKeyingNone, 0, 0.5f},
        {"image 2 wheel.tga alpha", ModelImageTypeNone, ModelImageKeyingAlphaMap, 0, 1.0f},
        {"image 2 wheel.tga shiny 0.5", ModelImageTypeSmooth, ModelImageKeyingNone, 0, 1.0f},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(read(std::string(Square) + k.line + "\n"), 1) << k.line << ": " << lastError();
        ModelImage* two = image(2);
        ASSERT_NE(two, nullptr) << k.line;
        EXPECT_EQ(two->type, k.type) << k.line;
        EXPECT_EQ(two->keying, k.keying) << k.line;
        EXPECT_EQ(two->uAxis, k.uAxis) << k.line;
        EXPECT_FLOAT_EQ(two->strength, k.strength) << k.line;
    }
}

TEST_F(Reader, BadAxisSetsNoImage) {
    texture("wheel.tga");
    // The texture exists, so the axis is the one thing wrong. It is checked before the image is
    // set, hence no record is left behind.
    ASSERT_EQ(read(std::string(Square) + "image 1 wheel.tga smooth x q\n"), 0);
    EXPECT_EQ(image(1), nullptr);
}

TEST_F(Reader, AppendedImageGoesAheadOfAReflection) {
    texture("wheel.tga");
    texture("chrome.tga");
    // An image line without a slot number appends to the layer. The reflection was in slot 1, so
    // it moves to slot 2 with its strength, and the new image takes slot 1.
    ASSERT_EQ(read(std::string(Square) + "reflect chrome.tga 0.3\nimage wheel.tga x y\n"), 1) << lastError();
    ASSERT_NE(image(1), nullptr);
    ASSERT_NE(image(2), nullptr);
    EXPECT_STREQ(image(1)->mainTexture.fileName, "wheel.tga");
    EXPECT_EQ(image(1)->type, ModelImageTypeSmooth);
    EXPECT_STREQ(image(2)->mainTexture.fileName, "chrome.tga");
    EXPECT_EQ(image(2)->type, ModelImageTypeReflect);
    EXPECT_FLOAT_EQ(image(2)->strength, 0.3f);

    // With the reflection last there is nothing to move: the slots follow the order of the lines.
    // The word "add" makes the record Additive instead of Reflect.
    ASSERT_EQ(read(std::string(Square) + "image wheel.tga x y\nimage chrome.tga z -y\nreflect chrome.tga 0.3 add\n"), 1);
    EXPECT_STREQ(image(1)->mainTexture.fileName, "wheel.tga");
    EXPECT_STREQ(image(2)->mainTexture.fileName, "chrome.tga");
    EXPECT_EQ(image(2)->vAxis, ModelAxisNegY);
    EXPECT_EQ(image(3)->type, ModelImageTypeAdditive);
}

// "none" means no texture only on image lines; a reflect line reads a file of that name.
TEST_F(Reader, ReflectTakesNoneAsAFileName) {
    // The file is really called "none", without an extension, so the load can succeed if the word
    // is taken as a name.
    texture("none");
    ASSERT_EQ(read(std::string(Square) + "reflect none 0.5\n"), 1) << lastError();
    ASSERT_NE(image(1), nullptr);
    EXPECT_STREQ(image(1)->mainTexture.fileName, "none");
    EXPECT_EQ(image(1)->type, ModelImageTypeReflect);
    EXPECT_FLOAT_EQ(image(1)->strength, 0.5f);
}

TEST_F(Reader, AppendedImageFillsAnEmptyLastSlot) {
    texture("wheel.tga");
    // An invisible colour makes slot 1's record without a texture; the appended image takes it.
    ASSERT_EQ(read(std::string(Square) + "invisible 255 0 255\nimage wheel.tga x y\n"), 1) << lastError();
    // Still one record: the image went into the one that held the colour, and its keying was kept.
    EXPECT_EQ(vantuTableCount(&layer()->images), 1);
    EXPECT_STREQ(image(1)->mainTexture.fileName, "wheel.tga");
    EXPECT_EQ(image(1)->keying, ModelImageKeyingInvisibleColor);
    // On a line of its own the invisible colour is given from 0 to 255 and stored from 0 to 1. The
    // form inside an image line takes 0 to 1 directly and refuses 255.
    EXPECT_FLOAT_EQ(image(1)->invisibleColour[0], 1.0f);
    EXPECT_FLOAT_EQ(image(1)->invisibleColour[1], 0.0f);
    EXPECT_EQ(layer()->transparent, 1);
}

TEST_F(Reader, MissingTextureFailsWithTheTextureMessage) {
    ASSERT_EQ(read(std::string(Square) + "image 1 missing.tga smooth x y\n"), 0);
    // The text comes from the texture loading, so it is enough that some message is there.
    EXPECT_NE(lastError(), "");
}

// Uvs parked for a slot without a record belong to their file: the next file's first image record
// must not take them; within one file they still go to the next record made.
TEST_F(Reader, ParkedUvsDoNotCrossFiles) {
    texture("wheel.tga");
    // The number after "uvees" is the slot. Slot 2 has no record in this file, so the coordinates
    // wait and are still waiting when the file ends.
    ASSERT_EQ(read(std::string(Square) + "uvees 2\n3 0.5 0.5\n", "first.mod"), 1);
    ASSERT_EQ(read(std::string(Square) + "image 1 wheel.tga smooth x y\n", "second.mod"), 1);
    ASSERT_NE(image(1), nullptr);
    EXPECT_EQ(vantuTableFind(&image(1)->uvs, 3), nullptr);

    // Within one file the waiting coordinates go to the next record made, even though they were
    // given for slot 2 and the record is slot 1.
    ASSERT_EQ(read(std::string(Square) + "uvees 2\n3 0.5 0.25\nimage 1 wheel.tga smooth x y\n", "third.mod"), 1);
    ModelUv* uv = (ModelUv*)vantuTableFind(&image(1)->uvs, 3);
    ASSERT_NE(uv, nullptr);
    EXPECT_FLOAT_EQ(uv->v, 0.25f);
}

TEST_F(Reader, SharedTextureStaysCachedWhileAnotherModelHoldsIt) {
    texture("wheel.tga");
    const std::string text = std::string(Square) + "image 1 wheel.tga smooth x y\n";
    ASSERT_EQ(read(text, "a.mod"), 1);
    // The first model stays alive through the fixture's list, so both models hold the texture when
    // it is counted.
    Model* first = model;
    ASSERT_EQ(read(text, "b.mod"), 1);
    std::string path = dir + "/wheel.tga";
    // The cache is keyed by the full path of the file, not by the name on the image line.
    ModelCachedImage* entry = modelImageCacheFind(path.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->references, 2);
    ASSERT_EQ(modelDeleteLayer(first, "body"), 1);
    // Looked up again after the delete, so the check does not rest on the earlier pointer. One
    // reference is gone and the entry remains for the second model.
    entry = modelImageCacheFind(path.c_str());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->references, 1);
}

// ---- Long runs of data lines -------------------------------------------------------

namespace {

// Capacity of a table that holds count records and grew only as far as they needed.
int32_t snugCapacity(int32_t count) {
    // Room starts at 16 and doubles: 17 records need 32, and 6,000 need 8,192.
    int32_t capacity = 16;
    while (capacity < count) capacity *= 2;
    return capacity;
}

// Points 1 to n of a grid, n / 2 of them with long lines first and short ones after (the run's
// bytes per line fall as it goes), a keyword that keeps the mode in the middle; colours and
// normals of every point; a layer of triangles and lines over them with colours and normals of its
// own; a file that ends inside a run of triangles.
std::string longRuns(int n) {
    std::string t = "points\n";
    char line[128];
    for (int id = 1; id <= n; id++) {
        // For n = 6,000 this puts a version line ahead of point 2,000, so the run is interrupted
        // while its mode goes on.
        if (id == n / 3) t += "version 2.0\n";
        // The first half has x at id + 0.25, the second at id itself, so the x value also tells
        // which form of line was read.
        if (id <= n / 2) std::snprintf(line, sizeof line, "%d %d.2500000 %d.5000000 -%d.7500000\n", id, id, id % 7, id % 5);
        else std::snprintf(line, sizeof line, "%d %d %d 0\n", id, id, id % 7);
        t += line;
    }
    t += "colors\n";
    // Red stays between 10 and 209, so it is scaled from the 0 to 255 range and does not meet the
    // special value 1.
    for (int id = 1; id <= n; id++) t += std::to_string(id) + " " + std::to_string(10 + id % 200) + " 0 0 255\n";
    t += "normals\n";
    // Lengths of 1, 2 and 3 all have to come out as 1 after normalising.
    for (int id = 1; id <= n; id++) t += std::to_string(id) + " 0 0 " + std::to_string(1 + id % 3) + "\n";
    t += "layer body 1 1 1 double\ncolors\n";
    // Odd ids get a colour and even ids a surface normal, so the two tables of the layer fill to n
    // / 2 each.
    for (int id = 1; id <= n; id += 2) t += std::to_string(id) + " 1 1 1 1\n";
    t += "surface\n";
    for (int id = 2; id <= n; id += 2) t += std::to_string(id) + " 1 0 0\n";
    t += "lines\n";
    for (int id = 1; id + 1 <= n; id += 3) t += "2 " + std::to_string(id) + " " + std::to_string(id + 1) + "\n";
    t += "triangles\n";
    // Neighbouring triples give n - 2 triangles. No keyword follows, so the end of the file has to
    // close the run.
    for (int id = 1; id + 2 <= n; id++)
        t += "0 " + std::to_string(id) + " " + std::to_string(id + 1) + " " + std::to_string(id + 2) + "\n";
    return t;
}

}  // namespace

// Long runs are read whole, whether the rest of the file is longer or shorter than their lines
// foretell, and the tables they fill keep no more room than growing step by step would give them,
// also when a bad line ends the read in the middle of a run.
TEST_F(Reader, LongRunsAreReadWholeAndKeepNoSpareRoom) {
    // Divisible by 2 and by 3, so the halves and thirds used here and in longRuns are exact.
    const int n = 6000;
    ASSERT_EQ(read(longRuns(n)), 1) << lastError();
    ASSERT_EQ(modelPointCount(model), n);
    for (int id = 1; id <= n; id++) {
        ModelPoint* p = modelFindPoint(model, id);
        ASSERT_NE(p, nullptr) << id;
        ASSERT_FLOAT_EQ(p->x, id <= n / 2 ? id + 0.25f : (float)id) << id;
        ModelColour* c = (ModelColour*)vantuTableFind(&model->pointColours, id);
        ASSERT_NE(c, nullptr) << id;
        ASSERT_FLOAT_EQ(c->r, (float)(10 + id % 200) * 0.003921569f) << id;
        ModelNormal* normal = (ModelNormal*)vantuTableFind(&model->pointNormals, id);
        ASSERT_NE(normal, nullptr) << id;
        ASSERT_FLOAT_EQ(normal->z, 1.0f) << id;
    }
    ModelLayer* body = layer();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(vantuTableCount(&body->polygons), n - 2);
    // One line starts at every third id from 1, the last at 5,998: (6,000 + 1) / 3 = 2,000 lines.
    EXPECT_EQ(vantuTableCount(&body->lines), (n + 1) / 3);
    EXPECT_EQ(vantuTableCount(&body->pointColours), n / 2);
    EXPECT_EQ(vantuTableCount(&body->surfaceNormals), n / 2);
    // The records are numbered from 0, so the last of n - 2 has index n - 3; it joins points 5,998
    // to 6,000.
    const ModelPolygon* last = (const ModelPolygon*)vantuTableAt(&body->polygons, n - 3, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->pointIds[0], n - 2);
    EXPECT_EQ(last->pointIds[2], n);
    const VantuTable* tables[] = {&model->points, &model->pointColours, &model->pointNormals, &body->polygons,
                                  &body->lines, &body->pointColours, &body->surfaceNormals};
    // Room taken in advance for a long run has to be reduced to what doubling would have reached:
    // 8,192 for 6,000 points, 4,096 for 3,000 colours, 2,048 for 2,000 lines.
    for (const VantuTable* t : tables) EXPECT_EQ(t->capacity, snugCapacity(t->count)) << t->count << " records";

    // A bad line in the middle of the points: the read fails there, the room taken for the rest is
    // given back all the same.
    std::string text = longRuns(n);
    // The first match is in the points, which open the text. Adding 1 steps over the line end, so
    // the bad line, one coordinate short, goes in ahead of the real point 4,000.
    text.insert(text.find("\n4000 ") + 1, "4000 1 2\n");
    ASSERT_EQ(read(text), 0);
    // Points read before the bad line stay in the model: ids 1 to 3,999, for which the table
    // should keep room for 4,096.
    EXPECT_EQ(modelPointCount(model), 3999);
    EXPECT_EQ(model->points.capacity, snugCapacity(model->points.count));
}
