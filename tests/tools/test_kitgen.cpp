// The sample kit that kitgen writes: the faults the program would meet without a word (a model
// or texture that does not load, a child link dropped, a part tree whose counts do not add up,
// an action naming a model or point that does not exist, a missing image or sound), the
// winding and normals that decide whether a face turned to the viewer is lit, the sizes that
// make the snap window usable, and that kitgen writes the same bytes every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/script.h"
#include "model/lifecycle.h"
#include "model/load.h"
#include "model/model.h"
#include "model/query.h"
#include "testutil.h"
#include "toolkit/tga.h"

namespace {

namespace fs = std::filesystem;

// Root of the generated kit, fixed at build time. The code below reads its scripts with line
// callbacks into plain records (Database, ModWords, Actions), its models with the program's loader
// and its images with the toolkit's reader, and the tests then hold these against each other. The
// callbacks collect errors instead of failing at once, so a test can report the first bad line and
// go on.
const std::string KitRoot = VANTU_KIT_DIR;
// The closing slash is part of the value, so file names are appended directly.
const std::string Kit = KitRoot + "/drummock/";

// ---- The parts database, read as the program reads it ------------------------------------------

struct KitNode {
    // Also the stem of the part's files: id.mod, l_id.mod for the unbuilt form, and vantu/id.tga.
    std::string id;
    int declared;  // the child count the line declares
    // Indexes into Database::nodes rather than pointers, because that vector moves its elements as
    // it grows.
    std::vector<size_t> children;
};

// Rebuilds the tree from a list written parent first, with only child counts to show the nesting.
// After a complete file open is empty; an entry left there is a part with fewer children than it
// declared.
struct Database {
    std::vector<KitNode> nodes;  // file order; nodes[0] is the root
    std::vector<size_t> open;    // nodes still expecting children, innermost last
    std::vector<std::string> errors;
};

// Adds one part line to the tree, under the innermost part that still lacks children. With
// drummock declaring 4 and shell 3, open is [drummock, shell] after two lines; barrel, head and
// hoop fill shell, which is popped, and stand then lands under drummock.
void onDatabaseLine(void* user) {
    Database* db = static_cast<Database*>(user);
    if (scriptArgCount() < 2 || !scriptArgIs("{", 0)) return;
    // The display name runs from word 1 (which opens with '{') to the word that closes it.
    int k = 1;
    while (k < scriptArgCount() && std::string(scriptArg(k)).back() != '}') k++;
    // Steps from the closing word to the id. For the words "{", "{Snare", "drum}", "snare" the
    // loop stops at 2 and the id is word 3, so the child count is word 16.
    k++;
    std::string line = std::to_string(scriptLineNumber());
    // The range is tested before the word is read. A name that is not closed ends here too, since
    // k has then run past the last word.
    if (k + 13 >= scriptArgCount() || !scriptArgIsInt(k + 13)) {
        db->errors.push_back("line " + line + ": no Int child count 13 words after the id");
        return;
    }
    KitNode node{scriptArg(k), scriptArgInt(k + 13), {}};
    if (!db->nodes.empty()) {
        if (db->open.empty()) {
            db->errors.push_back("line " + line + ": a part after the tree is complete");
            return;
        }
        size_t parent = db->open.back();
        // The node is not stored yet; the present size of the vector is the index it gets below.
        db->nodes[parent].children.push_back(db->nodes.size());
        // A full parent must leave the stack before the new node is pushed. Otherwise the pop
        // would remove the new node, and its own children would go to the wrong part.
        if ((int)db->nodes[parent].children.size() == db->nodes[parent].declared) db->open.pop_back();
    }
    db->nodes.push_back(node);
    // Leaves are not pushed: no child would come to take them off again.
    if (node.declared > 0) db->open.push_back(db->nodes.size() - 1);
}

// A file that cannot be read fails the expectation but still returns what was collected, so
// callers that index nodes check for an empty list first.
Database readDatabase() {
    Database db;
    EXPECT_EQ(1, scriptRead((Kit + "database.tcl").c_str(), "#", 1, onDatabaseLine, &db));
    return db;
}

std::set<std::string> nodeIds(const Database& db) {
    std::set<std::string> ids;
    for (const KitNode& node : db.nodes) ids.insert(node.id);
    return ids;
}

// ---- Model files ----------------------------------------------------------------------------

// The words of a .mod file the loader does not report on: child names and texture names.
struct ModWords {
    std::vector<std::string> children, textures;
};

// Collects names in file order, which lets the child names be compared as a list with the links
// the loader made.
void onModLine(void* user) {
    ModWords* words = static_cast<ModWords*>(user);
    if (scriptArgIs("child", 0) && scriptArgCount() > 1) words->children.push_back(scriptArg(1));
    // The texture name may follow an integer: "image 2 wood.tga" yields word 2, while a line whose
    // word 1 is not an integer yields word 1.
    if (scriptArgIs("image", 0) && scriptArgCount() > 2)
        words->textures.push_back(scriptArgIsInt(1) ? scriptArg(2) : scriptArg(1));
    if ((scriptArgIs("mirrorimage", 0) || scriptArgIs("reflect", 0)) && scriptArgCount() > 1)
        words->textures.push_back(scriptArg(1));
}

ModWords readModWords(const std::string& path) {
    ModWords words;
    EXPECT_EQ(1, scriptRead(path.c_str(), "#", 1, onModLine, &words)) << path;
    return words;
}

// Loads a kit model; fails the test when it does not load or leaves a message.
Model* loadKitModel(const std::string& name) {
    std::string path = Kit + name + ".mod";
    Model* model = modelLoad(path.c_str(), 0, nullptr);
    EXPECT_NE(nullptr, model) << path << ": " << (modelLastError() ? modelLastError() : "");
    // A model can load and still leave a message, which counts as a failure here. The model is
    // returned all the same and the caller frees it.
    if (model) {
        EXPECT_EQ(nullptr, modelLastError()) << path << ": " << modelLastError();
    }
    return model;
}

// The names of the links that survived loading, in table order.
std::vector<std::string> childNames(Model* model) {
    std::vector<std::string> names;
    for (int i = 0; i < vantuTableCount(&model->children); i++)
        names.push_back(static_cast<ModelChild*>(vantuTableAt(&model->children, i, 1))->name);
    return names;
}

float largestExtent(const Model* model) {
    float size[3];
    modelSize(size, model, nullptr);
    return std::max({size[0], size[1], size[2]});
}

// Calls visit(model) for the model and every model below it.
template <class Visit>
void eachModel(Model* model, Visit visit) {
    // The parent is visited before its children, and a model linked twice is visited once for each
    // link.
    visit(model);
    for (int i = 0; i < vantuTableCount(&model->children); i++) {
        ModelChild* link = static_cast<ModelChild*>(vantuTableAt(&model->children, i, 1));
        // A link may have no model behind it, so it is tested before descending.
        if (link->model) eachModel(link->model, visit);
    }
}

// ---- The actions, read as the program reads them ----------------------------------------------

struct KitStep {
    // The layer is word 2 of the line. The action test looks it up among the part ids and loads it
    // as a model.
    std::string kind, layer;
    int line;
    // Words 3 onwards without the closing one; places the step's kind does not use stay 0.
    float values[8];
};

struct Actions {
    std::vector<std::vector<KitStep>> actions;
    std::vector<int> delayLines;           // line numbers of delay lines
    std::map<int, std::string> stepKinds;  // line number -> kind of its step
    std::vector<std::string> errors;
};

// Each number is the word count of the whole line, with the opening and closing words included. An
// xyz line of 10 words leaves 6 values, txyz has 7 and axis 8, so the pivot point is values[6] and
// the axis end point values[7]. The kinds with 4 words carry no values.
const std::map<std::string, int> StepWords = {{"xyz", 10},  {"txyz", 11}, {"axis", 12},
                                               {"move", 10}, {"also", 4},  {"noreverse", 4}};

// Sorts a line by its shape, and the order of the tests matters: lines without content first, then
// an action's header, then a delay, and only what is left is looked up as a step. Steps belong to
// the action opened last.
void onActionLine(void* user) {
    Actions* a = static_cast<Actions*>(user);
    int n = scriptArgCount();
    std::string line = std::to_string(scriptLineNumber());
    if (scriptArgIs("set", 0) || (n == 1 && scriptArgIs("}", 0))) return;
    // A header is recognised by four words, an opening brace and a positive integer at the end.
    if (n == 4 && scriptArgIs("{", 0) && scriptArgIsInt(3) && scriptArgInt(3) > 0) {
        a->actions.emplace_back();
        return;
    }
    // A line may have no word 1, so the pointer is tested before it is made into a string.
    const char* keyword = scriptArg(1);
    if (keyword && std::string(keyword) == "delay") {
        if (n != 7) a->errors.push_back("line " + line + ": a delay line of " + std::to_string(n) + " words");
        // A delay line of the wrong length is recorded too, so it is still checked for a step
        // after it.
        a->delayLines.push_back(scriptLineNumber());
        return;
    }
    auto found = keyword ? StepWords.find(keyword) : StepWords.end();
    // The end test comes first because found->second may only be read for a known keyword. A step
    // before the first header has no action to join and is reported as an error.
    if (found == StepWords.end() || found->second != n || a->actions.empty()) {
        a->errors.push_back("line " + line + ": neither an action, a step nor a delay the program reads");
        return;
    }
    KitStep step{keyword, scriptArg(2), scriptLineNumber(), {}};
    for (int i = 0; i < 8 && 3 + i < n - 1; i++) step.values[i] = scriptArgFloat(3 + i);
    a->actions.back().push_back(step);
    a->stepKinds[scriptLineNumber()] = keyword;
}

Actions readActions() {
    Actions a;
    EXPECT_EQ(1, scriptRead((Kit + "actions.tcl").c_str(), "#", 1, onActionLine, &a));
    return a;
}

// ---- Images and sounds ------------------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// Reads a TGA with the toolkit's reader; fails the test when it does not read.
Picture readPicture(const std::string& path) {
    Picture p;
    const char* message = nullptr;
    VantuTGAImage* image = vantuReadTGA(path.c_str(), &message);
    EXPECT_NE(nullptr, image) << path << ": " << (message ? message : "");
    // A failed read gives a picture of 0 by 0 without bytes. Callers test rgb before they index
    // it.
    if (!image) return p;
    p.width = image->width, p.height = image->height;
    // Three bytes a pixel. The cast comes first so that the whole product is computed in size_t.
    p.rgb.assign(image->pixels, image->pixels + (size_t)image->width * image->height * 3);
    // The pixels and the record are separate allocations, and both are released once the bytes
    // have been copied.
    free(image->pixels);
    free(image);
    return p;
}

void expectPicture(const std::string& path, int width, int height) {
    Picture p = readPicture(path);
    EXPECT_EQ(width, p.width) << path;
    EXPECT_EQ(height, p.height) << path;
    // A picture of one colour shows nothing (solid_white is checked on its own).
    if (!p.rgb.empty() && path.find("solid_white") == std::string::npos) {
        EXPECT_FALSE(std::all_of(p.rgb.begin(), p.rgb.end(), [&](unsigned char c) { return c == p.rgb[0]; })) << path;
    }
}

// Builds 51 names: 17 written out, 4 restart buttons numbered from 0, and 10 switches with three
// states each.
std::vector<std::string> buttonNames() {
    std::vector<std::string> names = {"buildmode.tga",         "paintmode.tga",       "playmode.tga",
                                      "button_tick.tga",       "solid_white.tga",     "button_tsmo.tga",
                                      "on_fullscreen.tga",     "off_fullscreen.tga",  "button_tessimo.tga",
                                      "button_quorbel.tga",    "button_exit.tga",     "button_zoom.tga",
                                      "button_pan.tga",        "button_rotate.tga",   "button_move_red.tga",
                                      "button_move_green.tga", "button_move_blue.tga"};
    for (int d = 0; d < 4; d++) names.push_back("button_restart_d" + std::to_string(d) + ".tga");
    for (const char* word : {"wireframe", "textures", "transparency", "lighting", "reflect", "mirror", "normals",
                             "points", "triangles", "lines"})
        for (const char* state : {"off_", "on_", "locked_"}) names.push_back(std::string(state) + word + ".tga");
    return names;
}

// The buttons whose black pixels the program makes transparent.
// The buttons the program draws with black made transparent: the menu, the top right row's state
// and sticky move buttons and the axis handles.
bool keyedButton(const std::string& name) {
    return name == "button_tsmo.tga" || name.rfind("button_move_", 0) == 0 || name == "button_zoom.tga" ||
           name == "button_pan.tga" || name == "button_rotate.tga";
}

// Lists plain files directly in the folder. With the error code a missing folder gives an empty
// set instead of an exception, so callers need another check that something was there.
std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    return names;
}

// Reads a little-endian number from its highest byte down: bytes 0x22 0x56 give 0x56 * 256 + 0x22
// = 22050. The cast keeps bytes above 127 from counting as negative where char is signed. The
// caller makes sure that at + bytes lies within the string.
unsigned le(const std::string& b, size_t at, int bytes) {
    unsigned v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v * 256 + (unsigned char)b[at + i];
    return v;
}

// ---- Tests ----------------------------------------------------------------------------------

TEST(tools_KitDatabase, ReadsIntoTheIntendedTree) {
    Database db = readDatabase();
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(db.errors.empty()) << db.errors.front();
    EXPECT_TRUE(db.open.empty()) << "declared children missing under " << db.nodes[db.open.back()].id;
    ASSERT_GE(db.nodes.size(), 8u);
    ASSERT_LE(db.nodes.size(), 13u);

    int declared = 0;
    for (const KitNode& node : db.nodes) declared += node.declared;
    // With the shape below the counts are 4 + 3 + 3 = 10, for 11 nodes.
    EXPECT_EQ((int)db.nodes.size() - 1, declared) << "every node but the root is some node's child";

    std::set<std::string> ids;
    for (const KitNode& node : db.nodes) {
        EXPECT_TRUE(ids.insert(node.id).second) << "duplicate id " << node.id;
        EXPECT_FALSE(node.id.empty());
        for (char c : node.id) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << node.id;
    }

    // The shape the other tests of the program rely on.
    const std::map<std::string, std::vector<std::string>> shape = {
        {"drummock", {"shell", "stand", "pedal", "stick"}},
        {"shell", {"barrel", "head", "hoop"}},
        {"stand", {"base", "post", "cymbal"}},
    };
    EXPECT_EQ("drummock", db.nodes[0].id);
    for (const KitNode& node : db.nodes) {
        std::vector<std::string> children;
        for (size_t c : node.children) children.push_back(db.nodes[c].id);
        auto expected = shape.find(node.id);
        // A node that the table does not list must be a leaf. The lists are compared in order, so
        // swapped siblings fail as well.
        EXPECT_EQ(expected == shape.end() ? std::vector<std::string>{} : expected->second, children) << node.id;
    }

    // Only that the file can be read is checked; its lines are ignored.
    EXPECT_EQ(1, scriptRead((Kit + "custom.tcl").c_str(), "#", 1, [](void*) {}, nullptr));
}

TEST(tools_KitModels, EveryNodeModelAndItsUnbuiltFormLoadWithAllChildrenAndTextures) {
    Database db = readDatabase();
    ASSERT_FALSE(db.nodes.empty());
    // The handle model is no part of the database, so it is added by hand.
    std::vector<std::string> names = {"axis"};
    for (const KitNode& node : db.nodes) names.push_back(node.id), names.push_back("l_" + node.id);
    for (const std::string& name : names) {
        Model* model = loadKitModel(name);
        if (!model) continue;
        ModWords words = readModWords(Kit + name + ".mod");
        // A child whose file is missing is dropped without a message.
        EXPECT_EQ(words.children, childNames(model)) << name;
        for (const std::string& texture : words.textures) {
            EXPECT_TRUE(fs::is_regular_file(Kit + texture)) << name << " names " << texture;
            // Called for the expectation inside it; the picture itself is not needed.
            readPicture(Kit + texture);
        }
        modelFree(model);
    }

    // An assembly's model shows its own parts, built and unbuilt.
    for (const KitNode& node : db.nodes) {
        if (node.children.empty()) continue;
        std::vector<std::string> built, unbuilt;
        for (size_t c : node.children) built.push_back(db.nodes[c].id), unbuilt.push_back("l_" + db.nodes[c].id);
        // The words of the file are compared rather than the loaded links, so the order written in
        // the .mod must match the database.
        EXPECT_EQ(built, readModWords(Kit + node.id + ".mod").children) << node.id;
        EXPECT_EQ(unbuilt, readModWords(Kit + "l_" + node.id + ".mod").children) << node.id;
    }
}

TEST(tools_KitModels, FrontFacesWindClockwiseWithOutwardNormals) {
    Database db = readDatabase();
    std::vector<std::string> names = {"axis"};
    for (const KitNode& node : db.nodes) names.push_back(node.id), names.push_back("l_" + node.id);
    int checkedLayers = 0;
    for (const std::string& name : names) {
        Model* top = loadKitModel(name);
        if (!top) continue;
        eachModel(top, [&](Model* model) {
            for (int l = 0; l < vantuTableCount(&model->layers); l++) {
                ModelLayer* layer = static_cast<ModelLayer*>(vantuTableAt(&model->layers, l, 1));
                if (vantuTableCount(&layer->polygons) == 0) continue;  // line records only
                double volume = 0.0;
                int badCorners = 0;
                for (int p = 0; p < vantuTableCount(&layer->polygons); p++) {
                    ModelPolygon* poly = static_cast<ModelPolygon*>(vantuTableAt(&layer->polygons, p, 1));
                    // The strip's triangles, every second one read in the order that keeps its front.
                    for (int i = 0; i + 2 < poly->count; i++) {
                        int ids[3] = {poly->pointIds[i], poly->pointIds[i + 1], poly->pointIds[i + 2]};
                        if (i % 2) std::swap(ids[0], ids[1]);
                        float pos[3][3];
                        for (int k = 0; k < 3; k++) {
                            ModelPoint* point = modelFindPoint(model, ids[k]);
                            ASSERT_NE(nullptr, point);
                            pos[k][0] = point->x, pos[k][1] = point->y, pos[k][2] = point->z;
                        }
                        float face[3];
                        modelFaceNormal(face, pos[0], pos[1], pos[2]);  // towards the side it is clockwise from
                        for (int k = 0; k < 3; k++) {
                            const float* n = modelPointNormal(model, layer->name, ids[k]);
                            if (!n || face[0] * n[0] + face[1] * n[1] + face[2] * n[2] < 0.7f) badCorners++;
                        }
                        // Signed volume: positive when the closed surface's fronts face outward.
                        double e1[3], e2[3];
                        for (int c = 0; c < 3; c++) e1[c] = pos[2][c] - pos[0][c], e2[c] = pos[1][c] - pos[0][c];
                        double cr[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                        e1[0] * e2[1] - e1[1] * e2[0]};
                        volume += (pos[0][0] * cr[0] + pos[0][1] * cr[1] + pos[0][2] * cr[2]) / 6.0;
                    }
                }
                EXPECT_EQ(0, badCorners) << name << " (" << model->baseName << ") layer " << layer->name
                                         << ": normals that disagree with the winding";
                EXPECT_GT(volume, 0.0) << name << " (" << model->baseName << ") layer " << layer->name
                                       << ": faces turned inward";
                checkedLayers++;
            }
        });
        modelFree(top);
    }
    EXPECT_GT(checkedLayers, 20);
}

TEST(tools_KitModels, UnbuiltFormsAreTranslucentGhostsAtThePartsPlaces) {
    Database db = readDatabase();
    for (const KitNode& node : db.nodes) {
        Model* part = loadKitModel(node.id);
        Model* ghost = loadKitModel("l_" + node.id);
        if (!part || !ghost) {
            modelFree(part);
            modelFree(ghost);
            continue;
        }
        float a[6], b[6];
        modelBoxUnder(a, part, nullptr);
        modelBoxUnder(b, ghost, nullptr);
        // The two boxes are compared side by side in the models' own units, so a ghost that is
        // shifted or resized by more than half a unit fails.
        for (int i = 0; i < 6; i++) EXPECT_NEAR(a[i], b[i], 0.5f) << node.id << " box " << i;
        // An assembly's ghost is walked through its children too, so a solid part linked by
        // mistake is found here.
        eachModel(ghost, [&](Model* model) {
            for (int l = 0; l < vantuTableCount(&model->layers); l++) {
                ModelLayer* layer = static_cast<ModelLayer*>(vantuTableAt(&model->layers, l, 1));
                EXPECT_LT(layer->alpha, 0.9f) << model->baseName << " layer " << layer->name;
            }
        });
        modelFree(part);
        modelFree(ghost);
    }
}

TEST(tools_KitModels, TheKitHasATexturedAMirroredATransparentPartAndAChildModel) {
    Database db = readDatabase();
    std::set<std::string> textured, mirrored, transparent, withChild;
    for (const KitNode& node : db.nodes) {
        if (!node.children.empty()) continue;  // the parts themselves, not the assemblies
        Model* model = loadKitModel(node.id);
        if (!model) continue;
        if (vantuTableCount(&model->children) > 0) withChild.insert(node.id);
        // Features found in a child model are credited to the part that links it.
        eachModel(model, [&](Model* m) {
            for (int l = 0; l < vantuTableCount(&m->layers); l++) {
                ModelLayer* layer = static_cast<ModelLayer*>(vantuTableAt(&m->layers, l, 1));
                if (vantuTableCount(&layer->images) > 0) textured.insert(node.id);
                if (layer->mirror) mirrored.insert(node.id);
                if (layer->alpha < 1.0f) transparent.insert(node.id);
            }
        });
        // A textured part gets paint buttons only when its textures are listed.
        if (textured.count(node.id)) {
            EXPECT_NE(nullptr, modelTextureNames(model)) << node.id;
        }
        modelFree(model);
    }
    // One part may supply several of these features; each only has to occur somewhere in the kit.
    EXPECT_FALSE(textured.empty());
    EXPECT_FALSE(mirrored.empty());
    EXPECT_FALSE(transparent.empty());
    EXPECT_FALSE(withChild.empty());
}

TEST(tools_KitModels, PartsAndHandleAreLargeEnoughForASnapWindowOfSomePixels) {
    Model* handle = loadKitModel("axis");
    ASSERT_NE(nullptr, handle);
    float box[6];
    modelBoxUnder(box, handle, nullptr);
    float handleMaxX = box[3], handleExtent = largestExtent(handle);
    EXPECT_NEAR(200.0f, handleMaxX, 50.0f);
    // Red, green and blue arms.
    int reds = 0, greens = 0, blues = 0;
    for (int l = 0; l < vantuTableCount(&handle->layers); l++) {
        const float* c = static_cast<ModelLayer*>(vantuTableAt(&handle->layers, l, 1))->colour;
        reds += c[0] > 0.8f && c[1] < 0.4f && c[2] < 0.4f;
        greens += c[1] > 0.8f && c[0] < 0.4f && c[2] < 0.4f;
        blues += c[2] > 0.8f && c[0] < 0.4f && c[1] < 0.4f;
    }
    EXPECT_EQ(1, reds);
    EXPECT_EQ(1, greens);
    EXPECT_EQ(1, blues);

    // A drag pixel moves the part 1.8 units. Every part is at least as large as the handle, which
    // then keeps its size: the snap window (2 % of the handle distance) is two drag pixels or more.
    // On screen the handles stand at most 1.7 handle distances from the part's centre, and the
    // view is fitted to the largest model loaded: a handle distance under a fifth of that (the
    // largest model of the assembly the part is placed in, or the handle) keeps the handles between
    // the top buttons and the bar (the end-to-end tests show it at 1024 x 768 and 800 x 600).
    const float unitsPerPixel = 1.8f;
    Database db = readDatabase();
    for (size_t i = 1; i < db.nodes.size(); i++) {  // the root is never placed
        Model* model = loadKitModel(db.nodes[i].id);
        if (!model) continue;
        float extent = largestExtent(model);
        EXPECT_GE(extent, handleExtent) << db.nodes[i].id;
        float r = extent / handleExtent, scale = 1.0f;
        if (r < 1.0f) scale = std::max(r, 0.25f) * 1.25f;
        float handleDistance = handleMaxX * 1.2f * scale;
        float windowPixels = 2.0f * 0.01f * handleDistance / unitsPerPixel;
        EXPECT_GE(windowPixels, 2.0f) << db.nodes[i].id << ": handle distance " << handleDistance;
        size_t parent = 0;
        for (size_t n = 0; n < db.nodes.size(); n++)
            if (std::find(db.nodes[n].children.begin(), db.nodes[n].children.end(), i) != db.nodes[n].children.end())
                parent = n;
        float view = handleExtent;
        for (size_t c : db.nodes[parent].children) {
            Model* sibling = loadKitModel("l_" + db.nodes[c].id);
            if (sibling) view = std::max(view, largestExtent(sibling));
            modelFree(sibling);
        }
        EXPECT_LE(handleDistance, 0.19f * view) << db.nodes[i].id << ": handles too far out for the view";
        modelFree(model);
    }
    modelFree(handle);
}

TEST(tools_KitActions, EveryStepNamesAModelOfTheKitAndPointsOfIt) {
    Database db = readDatabase();
    Actions a = readActions();
    EXPECT_TRUE(a.errors.empty()) << a.errors.front();
    ASSERT_GE(a.actions.size(), 3u);
    ASSERT_LE(a.actions.size(), 12u);
    std::set<std::string> ids = nodeIds(db), kinds;
    for (size_t i = 0; i < a.actions.size(); i++) {
        // An action without steps would shift the toggles against the slots.
        EXPECT_FALSE(a.actions[i].empty()) << "action " << i + 1;
        for (const KitStep& step : a.actions[i]) {
            kinds.insert(step.kind);
            EXPECT_TRUE(ids.count(step.layer)) << "line " << step.line << " names " << step.layer;
            // The other kinds name no points, so there is nothing more to look up for them.
            if (step.kind != "txyz" && step.kind != "axis") continue;
            // The built and the unbuilt model must both have the point under the same number.
            for (const std::string& name : {step.layer, "l_" + step.layer}) {
                Model* model = loadKitModel(name);
                if (!model) continue;
                // Point numbers were read as floats along with the amounts, hence the cast.
                ModelPoint* pivot = modelFindPointDeep(model, (int)step.values[6]);
                ASSERT_NE(nullptr, pivot) << "line " << step.line << ": pivot point of " << name;
                // A pivot at the origin counts as no pivot: the part would turn about the origin.
                EXPECT_FALSE(pivot->x == 0.0f && pivot->y == 0.0f && pivot->z == 0.0f) << "line " << step.line;
                if (step.kind == "axis") {
                    ModelPoint* end = modelFindPointDeep(model, (int)step.values[7]);
                    ASSERT_NE(nullptr, end) << "line " << step.line << ": axis end point of " << name;
                    // Two ends in the same place would give the axis no direction.
                    EXPECT_FALSE(end->x == pivot->x && end->y == pivot->y && end->z == pivot->z)
                        << "line " << step.line;
                }
                modelFree(model);
            }
        }
    }
    // Together the actions must use each kind of step at least once, so no kind goes untested by
    // the kit.
    for (const char* kind : {"xyz", "txyz", "axis", "move", "also", "noreverse"})
        EXPECT_TRUE(kinds.count(kind)) << kind;
    // A delay acts on the very next line only, and only when that line is a step that moves
    // (its delay is measured in the step's own amounts).
    ASSERT_FALSE(a.delayLines.empty());
    for (int line : a.delayLines) {
        auto next = a.stepKinds.find(line + 1);
        EXPECT_TRUE(next != a.stepKinds.end() && next->second != "also" && next->second != "noreverse")
            << "delay on line " << line << " acts on no moving step";
    }
}

TEST(tools_KitImages, KitImagesButtonsAndPaintTexturesRead) {
    Database db = readDatabase();
    for (const KitNode& node : db.nodes) expectPicture(Kit + "vantu/" + node.id + ".tga", 128, 128);
    expectPicture(Kit + "vantu/splash.tga", 1024, 768);
    Actions a = readActions();
    for (size_t i = 1; i <= a.actions.size(); i++) {
        std::string off = Kit + "vantu/off_action" + std::to_string(i) + ".tga";
        std::string on = Kit + "vantu/on_action" + std::to_string(i) + ".tga";
        expectPicture(off, 128, 128);
        expectPicture(on, 128, 128);
        EXPECT_NE(readPicture(off).rgb, readPicture(on).rgb) << "action " << i;
    }

    // The same buttons at both sizes; the made-transparent ones drawn on black (or filling their
    // square), every other one without a pixel of pure black, since nothing keys it away.
    EXPECT_EQ(filesIn(KitRoot + "/ui"), filesIn(KitRoot + "/ui64"));
    for (const std::string& name : buttonNames())
        for (int size : {128, 64}) {
            std::string path = KitRoot + (size == 128 ? "/ui/" : "/ui64/") + name;
            expectPicture(path, size, size);
            Picture p = readPicture(path);
            if (p.rgb.empty()) continue;
            if (keyedButton(name) && name.rfind("button_move_", 0) == 0) {
                EXPECT_EQ(0, p.rgb[0] + p.rgb[1] + p.rgb[2]) << path << ": corner not black";
            }
            if (!keyedButton(name)) {
                bool black = false;
                for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) black = black || p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2] == 0;
                EXPECT_FALSE(black) << path << ": shown as drawn, yet holds pure black";
            }
            if (name == "solid_white.tga") {
                EXPECT_TRUE(std::all_of(p.rgb.begin(), p.rgb.end(), [](unsigned char c) { return c == 255; }));
            }
        }
    for (const char* word : {"wireframe", "lighting", "triangles"}) {
        std::string base = KitRoot + "/ui/";
        Picture off = readPicture(base + "off_" + word + ".tga"), on = readPicture(base + "on_" + word + ".tga"),
                locked = readPicture(base + "locked_" + word + ".tga");
        EXPECT_NE(off.rgb, on.rgb) << word;
        EXPECT_NE(off.rgb, locked.rgb) << word;
        EXPECT_NE(on.rgb, locked.rgb) << word;
    }

    // The paint images: lower-case ".tga" (the only ones the paint grid counts), no name twice.
    std::set<std::string> textures = filesIn(Kit + "textures"), bonus = filesIn(Kit + "bonus");
    EXPECT_GE(textures.size() + bonus.size(), 10u);
    for (const auto& folder :
         {std::make_pair(std::string("textures"), textures), std::make_pair(std::string("bonus"), bonus)})
        for (const std::string& name : folder.second) {
            EXPECT_EQ(".tga", name.substr(name.size() - 4)) << name;
            EXPECT_FALSE(folder.first == "textures" && bonus.count(name)) << name << " in both folders";
            Picture p = readPicture(Kit + folder.first + "/" + name);
            EXPECT_TRUE(p.width == p.height && (p.width == 64 || p.width == 128)) << name;
        }
}

TEST(tools_KitSounds, AreShortMono16BitPcmWaves) {
    std::set<std::string> seen;
    for (const char* name : {"select.wav", "moved.wav", "inplace.wav", "done.wav"}) {
        std::string b = testReadFile(KitRoot + "/audio/" + name);
        // 12 bytes of RIFF header, 24 of format chunk and 8 of data header make 44, which covers
        // the fixed offsets read below.
        ASSERT_GE(b.size(), 44u) << name;
        // The whole file is the key, so two sounds copied under different names are caught.
        EXPECT_TRUE(seen.insert(b).second) << name << " is the same as another sound";
        EXPECT_EQ("RIFF", b.substr(0, 4));
        // The RIFF size leaves out its own tag and size field, 8 bytes in all.
        EXPECT_EQ(b.size() - 8, le(b, 4, 4)) << name;
        EXPECT_EQ("WAVE", b.substr(8, 4));
        EXPECT_EQ("fmt ", b.substr(12, 4));
        EXPECT_EQ(1u, le(b, 20, 2)) << name << ": PCM";
        EXPECT_EQ(1u, le(b, 22, 2)) << name << ": mono";
        EXPECT_EQ(22050u, le(b, 24, 4)) << name;
        // Bytes per second: 22050 samples of 2 bytes on one channel. The frame size checked next
        // follows from the same numbers.
        EXPECT_EQ(44100u, le(b, 28, 4)) << name;
        EXPECT_EQ(2u, le(b, 32, 2)) << name;
        EXPECT_EQ(16u, le(b, 34, 2)) << name;
        // The data chunk starts after the format chunk, whose length is read from the file; with
        // the usual 16 bytes that is offset 36.
        size_t at = 12 + 8 + le(b, 16, 4);
        ASSERT_EQ("data", b.substr(at, 4)) << name;
        size_t bytes = le(b, at + 4, 4);
        // The samples must reach exactly to the end of the file, so a truncated file or a chunk
        // after the data fails.
        EXPECT_EQ(b.size(), at + 8 + bytes) << name;
        // Two bytes a sample, so 22050 bytes last 0.5 seconds, the longest allowed.
        double seconds = bytes / 2.0 / 22050.0;
        EXPECT_GE(seconds, 0.05) << name;
        EXPECT_LE(seconds, 0.5) << name;
        int peak = 0;
        // The cast to int16_t restores the sign: 0xFF38 is read as 65336 and becomes -200.
        // Widening to int before abs lets -32768 be negated without overflow.
        for (size_t i = at + 8; i + 1 < b.size(); i += 2) peak = std::max(peak, std::abs((int)(int16_t)le(b, i, 2)));
        EXPECT_GT(peak, 3000) << name << " is nearly silent";
    }
}

// Runs the generator into an empty place of its own and compares the result with the kit of the
// build, file by file and then by number.
TEST(tools_Kitgen, WritesTheSameBytesEveryRun) {
    std::string dir = testTempDir();
    // The quotes keep a path with spaces in one piece when the shell splits the command.
    std::string command = std::string("'") + VANTU_KITGEN + "' '" + dir + "'";
    ASSERT_EQ(0, std::system(command.c_str()));
    std::error_code error;
    size_t files = 0, fresh = 0;
    // The error code is tested before the iterator is used again, so a folder that cannot be read
    // ends the loop and is reported below instead of throwing.
    for (fs::recursive_directory_iterator it(KitRoot, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file()) continue;
        std::string relative = fs::relative(it->path(), KitRoot).string();
        EXPECT_EQ(testReadFile(it->path().string()), testReadFile(dir + "/" + relative)) << relative;
        files++;
    }
    EXPECT_FALSE(error) << KitRoot << ": " << error.message();
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        fresh += it->is_regular_file();
    // The first loop follows the names of the existing kit and would miss a file that only the new
    // run wrote; the equal counts rule that out.
    EXPECT_EQ(files, fresh);
    // Two empty folders would agree as well, so a fair number of files is required.
    EXPECT_GT(files, 100u);
    fs::remove_all(dir, error);
}

}  // namespace
