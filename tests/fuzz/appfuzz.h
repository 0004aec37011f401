// The bodies of the application's fuzz targets (fuzz_database, fuzz_actions, fuzz_state, fuzz_wav)
// as plain functions, so that the fuzz targets and the test that replays their seeds and regression
// inputs run the same code. Each takes one input, runs it through the application's reader and
// checks what the reader built against rules worked out here independently; the result says whether
// every check held and how much the input gave (nodes, steps, a decoded state, a played sound).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fuzzinput.h"
#include "app/actions.h"
#include "app/parts.h"
#include "app/savestate.h"
#include "app/sound.h"
#include "app/startup.h"
#include "app/paths.h"
#include "app/state.h"
#include "common/file.h"
#include "common/script.h"
#include "platform/platform.h"
#include "scene/scene.h"

struct AppFuzzResult {
    bool ok;       // every check held
    size_t count;  // database: nodes in the tree; actions: steps read; state: 1 when the saved
                   // state was applied; wav: 1 when the sound played
};

// The first check that failed on the last input: its line in this file and its condition.
inline int appFuzzFailedLine;
inline const char* appFuzzFailedCheck = "";

// Ends the enclosing check function with false when the condition does not hold.
#define APPFUZZ_CHECK(condition)                 \
    do {                                         \
        if (!(condition)) {                      \
            appFuzzFailedLine = __LINE__;        \
            appFuzzFailedCheck = #condition;     \
            return false;                        \
        }                                        \
    } while (0)

// Prints the failed check (the fuzz targets call it before they abort).
inline void appFuzzReport() {
    std::fprintf(stderr, "appfuzz.h:%d: check failed: %s\n", appFuzzFailedLine, appFuzzFailedCheck);
}

// ---- Shared set-up -------------------------------------------------------------

// The kit folder's path, kept apart from the string below for the removal at exit.
inline char appFuzzRootPath[512];

inline void appFuzzRemoveRoot() {
    std::error_code error;
    std::filesystem::remove_all(appFuzzRootPath, error);
}

// A kit folder for the run (root/drummock/ below it): under TMPDIR when set, else in memory
// (/dev/shm) where there is one, since the inputs are rewritten on every run. Made once, removed
// with what it holds when the process ends.
inline const std::string& appFuzzRoot() {
    static const std::string root = [] {
        const char* base = std::getenv("TMPDIR");
        for (std::string top : {std::string(base && *base ? base : "/dev/shm"), std::string("/tmp")}) {
            std::string folder = top + "/vantu-fuzz-app-XXXXXX";
            if (folder.size() >= sizeof appFuzzRootPath || !mkdtemp(&folder[0])) continue;
            std::snprintf(appFuzzRootPath, sizeof appFuzzRootPath, "%s", folder.c_str());
            std::atexit(appFuzzRemoveRoot);
            if (mkdir((folder + "/drummock").c_str(), 0755) == 0) return folder;
        }
        std::abort();
    }();
    return root;
}

// Path of a file in the kit folder.
inline std::string appFuzzKitFile(const char* name) { return appFuzzRoot() + "/drummock/" + name; }

// The application's reset (startupReset: every module's record, the tree and the actions freed, the
// scene freed and started afresh), with the roots pointed at the fuzz kit.
inline void appFuzzResetState() {
    startupReset();
    appState()->assetRoot = appFuzzRoot().c_str();
    appState()->kitRoot = appFuzzRoot().c_str();
}

// A hash of the input (FNV-1a): the seed of what is chosen per input.
inline uint32_t appFuzzHash(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; i++) h = (h ^ data[i]) * 16777619u;
    return h;
}

// The tree under root walked here without the module's walks: pre-order (a node, its children's
// subtrees, then its next sibling) and post-order (children's subtrees, then the node). acyclic is
// false when the walk met more than limit nodes, which only a cycle can give.
struct AppFuzzTree {
    std::vector<PartNode*> pre;
    std::vector<PartNode*> post;
    bool acyclic;
};

inline AppFuzzTree appFuzzWalk(PartNode* root, size_t limit) {
    AppFuzzTree tree{{}, {}, true};
    std::vector<std::pair<PartNode*, bool>> stack;  // (node, its children already pushed)
    size_t met = 0;
    auto pushChain = [&](PartNode* first) {
        std::vector<PartNode*> chain;
        for (PartNode* n = first; n; n = n->nextSibling) {
            if (++met > limit) return false;
            chain.push_back(n);
        }
        for (size_t i = chain.size(); i-- > 0;) stack.push_back({chain[i], false});
        return true;
    };
    if (!pushChain(root)) tree.acyclic = false;
    while (tree.acyclic && !stack.empty()) {
        std::pair<PartNode*, bool> top = stack.back();
        stack.pop_back();
        if (top.second) {
            tree.post.push_back(top.first);
            continue;
        }
        tree.pre.push_back(top.first);
        stack.push_back({top.first, true});
        if (!pushChain(top.first->firstChild)) tree.acyclic = false;
    }
    return tree;
}

// Part lines seen by the database reader (lines whose first word is "{"): at most that many
// nodes exist.
inline size_t appFuzzPartLines;

inline void appFuzzCountingDatabaseLine(void* userData) {
    if (scriptArgIs("{", 0)) appFuzzPartLines++;
    partsOnDatabaseLine(userData);
}

// Reads path as database.tcl into the (reset) application state.
inline void appFuzzReadDatabase(const std::string& path) {
    appFuzzPartLines = 0;
    scriptRead(path.c_str(), "#", 1, appFuzzCountingDatabaseLine, appState());
}

// The saved-state rules: valid when at least 3 bytes, version 1 and byte 1 the sum of the bytes
// from 2 on, modulo 256.
inline bool appFuzzStateValid(const uint8_t* bytes, size_t size) {
    if (size < 3 || bytes[0] != 1) return false;
    unsigned sum = 0;
    for (size_t i = 2; i < size; i++) sum += bytes[i];
    return (sum & 255) == bytes[1];
}

// ---- fuzz_database -------------------------------------------------------------

// Checks the shape of the tree read, its queries and walks, and that a saved state formed from it
// is read back to the same flags.
inline bool appFuzzCheckTree(const AppFuzzTree& tree, uint32_t seed) {
    AppState* s = appState();
    PartNode* root = s->root;
    APPFUZZ_CHECK(tree.acyclic);
    if (!root) {
        APPFUZZ_CHECK(tree.pre.empty() && partsCountNodes(nullptr) == 0);
        return true;
    }
    size_t n = tree.pre.size();
    APPFUZZ_CHECK(n <= appFuzzPartLines && tree.post.size() == n && tree.post.back() == root);
    APPFUZZ_CHECK(!root->nextSibling && std::strcmp(root->parentId, "root") == 0);
    APPFUZZ_CHECK(partsCountNodes(root) == n);

    // Every node: a safe id, names that fit, children hung under it by its id, the counts.
    std::unordered_map<std::string, PartNode*> firstWithId;
    for (PartNode* node : tree.pre) {
        APPFUZZ_CHECK(node->id && node->displayName && node->parentId);
        APPFUZZ_CHECK(std::strlen(node->id) < PartsNameSize && std::strlen(node->displayName) < PartsNameSize);
        APPFUZZ_CHECK(pathIsSafeName(node->id, 1));
        firstWithId.emplace(node->id, node);
        int32_t children = 0, unbuilt = 0;
        for (PartNode* c = node->firstChild; c; c = c->nextSibling) {
            children++;
            if (!c->built) unbuilt++;
            // Hung under the node its parent id named: the node's own id, or "root" for the root.
            APPFUZZ_CHECK(std::strcmp(c->parentId, node->id) == 0 ||
                          (node == root && std::strcmp(c->parentId, "root") == 0));
        }
        APPFUZZ_CHECK(partsCountChildren(node) == children && partsCountUnbuilt(node) == unbuilt);
        bool complete = node->childCount == 0 || (children > 0 && children == node->childCount);
        APPFUZZ_CHECK((partsIsComplete(node) != 0) == complete);
    }

    // Lookups of some ids find the first node in pre-order with that id; "root" always names the root.
    size_t stride = n / 64 + 1;
    for (size_t i = 0; i < n; i += stride) {
        const char* id = tree.pre[i]->id;
        APPFUZZ_CHECK(partsFind(s, id) == (std::strcmp(id, "root") == 0 ? root : firstWithId[id]));
    }
    APPFUZZ_CHECK(partsFind(s, "root") == root && partsFind(s, nullptr) == nullptr);
    APPFUZZ_CHECK(partsFindFrom(root, "no such id/") == nullptr);
    // The climb along parent ids ends (a few nodes, as it searches the tree at every step).
    for (size_t i = 0; i < n; i += n / 4 + 1) (void)partsDepth(s, tree.pre[i]);

    // Built flags chosen from the input: the post-order walk writes them in that order.
    uint32_t r = seed;
    std::vector<unsigned char> flags(n);
    for (size_t i = 0; i < n; i++) {
        r = r * 214013u + 2531011u;
        flags[i] = (r >> 16) & 1;
        tree.post[i]->built = flags[i];
    }
    std::vector<unsigned char> stored(n + 1, 7);
    APPFUZZ_CHECK(partsStoreBuilt(root, stored.data(), n) == n && stored[n] == 7);
    APPFUZZ_CHECK(std::memcmp(stored.data(), flags.data(), n) == 0);

    // The saved state of the tree, or none when it does not fit the record; read back after clearing.
    unsigned char record[SaveStateRecordSize];
    int32_t difficulty = (int32_t)(seed % 5);
    size_t length = saveStateEncode(root, difficulty, record, sizeof record);
    if (n > SaveStateRecordSize - 3) {
        APPFUZZ_CHECK(length == 0);
        return true;
    }
    APPFUZZ_CHECK(length == n + 3 && record[0] == SaveStateVersion && record[2] == difficulty);
    APPFUZZ_CHECK(appFuzzStateValid(record, length));
    partsClearBuilt(root);
    for (PartNode* node : tree.pre) APPFUZZ_CHECK(!node->built);
    int32_t readDifficulty = -1;
    APPFUZZ_CHECK(saveStateDecode(root, &readDifficulty, record, length) == 1 && readDifficulty == difficulty);
    for (size_t i = 0; i < n; i++) APPFUZZ_CHECK(tree.post[i]->built == flags[i]);
    return true;
}

// No file of the table is left open.
inline bool appFuzzNoOpenFiles() {
    for (int h = 0; h < FileTableSize; ++h) APPFUZZ_CHECK(!fileTableSlot(h)->inUse);
    return true;
}

// Reading path as custom.tcl changes nothing in the application state.
inline bool appFuzzCustomHasNoEffect(const std::string& path) {
    unsigned char before[sizeof(AppState)];
    std::memcpy(before, appState(), sizeof before);
    scriptRead(path.c_str(), "#", 1, partsOnCustomLine, appState());
    APPFUZZ_CHECK(std::memcmp(before, appState(), sizeof before) == 0);
    return true;
}

// The input as database.tcl, then as custom.tcl.
inline AppFuzzResult appFuzzDatabase(const uint8_t* data, size_t size) {
    appFuzzResetState();
    const std::string path = appFuzzKitFile("database.tcl");
    fuzzWriteInput(path, data, size);
    appFuzzReadDatabase(path);
    AppFuzzTree tree = appFuzzWalk(appState()->root, appFuzzPartLines);
    bool ok = appFuzzCheckTree(tree, appFuzzHash(data, size)) && appFuzzCustomHasNoEffect(path) &&
              appFuzzNoOpenFiles();
    partsFreeAll();
    appState()->root = nullptr;
    return {ok, tree.pre.size()};
}

// ---- fuzz_actions --------------------------------------------------------------

// Models the sample kit's actions move, loaded into the application's (fresh) scene: boxes with
// the marker points 9001 and 9002. "cymbal" is there only in its unbuilt form, l_cymbal. The files
// are written once.
inline void appFuzzLoadActionModels() {
    static const char* const names[] = {"stick", "pedal", "shell", "l_cymbal", "post"};
    static const int written = [] {
        const char* box =
            "points\n1 0 0 0\n2 4 0 0\n3 0 4 0\n4 4 4 0\n5 0 0 4\n6 4 0 4\n7 0 4 4\n8 4 4 4\n"
            "9001 2 2 0\n9002 2 2 4\n"
            "layer body 1 1 1 double\ntriangles\n"
            "1 1 2 3 4\n1 5 6 7 8\n1 1 2 5 6\n1 3 4 7 8\n1 1 3 5 7\n1 2 4 6 8\n";
        for (const char* name : names) {
            std::string path = appFuzzRoot() + "/" + name + ".mod";
            fuzzWriteInput(path, reinterpret_cast<const uint8_t*>(box), std::strlen(box));
        }
        return 1;
    }();
    (void)written;
    for (const char* name : names) {
        std::string path = appFuzzRoot() + "/" + name + ".mod";
        if (!sceneLoadModel(appState()->scene, path.c_str(), 0, nullptr)) std::abort();
    }
}

// A step of the read actions, with whether a NoReverse step came before it in its action and
// whether its slot is played (the first actionCount slots are; an action line without steps
// leaves its slot empty and the steps after it in a slot past that count).
struct AppFuzzStep {
    ActionStep* step;
    bool afterNoReverse;
    bool played;
};

inline std::vector<AppFuzzStep> appFuzzSteps() {
    std::vector<AppFuzzStep> steps;
    const ActionsRecord* actions = actionsRecord();
    for (int32_t i = 0; i < ActionSlots; i++) {
        bool noReverse = false;
        for (ActionStep* step = actions->slots[i]; step; step = step->next) {
            steps.push_back({step, noReverse, i < actions->count});
            if (step->kind == ActionNoReverse) noReverse = true;
        }
    }
    return steps;
}

// The scene has a model for the step's layer, as written or in its unbuilt form.
inline bool appFuzzLayerFound(const ActionStep* step) {
    SceneContext* scene = appState()->scene;
    if (sceneFindIdByName(scene, step->layer)) return true;
    std::string unbuilt = std::string("l_") + step->layer;
    return sceneFindIdByName(scene, unbuilt.c_str()) != 0;
}

// The slots and steps as read: actionCount counts the slots that hold a chain; known kinds, at rest.
inline bool appFuzzCheckActionsRead(const std::vector<AppFuzzStep>& steps) {
    const ActionsRecord* actions = actionsRecord();
    int32_t filled = 0;
    for (int32_t i = 0; i < ActionSlots; i++) filled += actions->slots[i] != nullptr;
    APPFUZZ_CHECK(actions->count == filled);
    for (const AppFuzzStep& entry : steps) {
        const ActionStep* step = entry.step;
        APPFUZZ_CHECK(step->kind >= ActionXyz && step->kind <= ActionMove);
        APPFUZZ_CHECK(step->layer && std::strlen(step->layer) < ScriptTokenSize);
        APPFUZZ_CHECK(step->playState == PlayAtStart && step->progress == 0.0f);
    }
    return true;
}

// After any pass: a known play state and a progress from 0 to 1; a step of a slot that is not
// played stays at rest.
inline bool appFuzzCheckPass(const std::vector<AppFuzzStep>& steps) {
    for (const AppFuzzStep& entry : steps) {
        APPFUZZ_CHECK(entry.step->playState >= PlayAtStart && entry.step->playState <= PlayBackward);
        APPFUZZ_CHECK(entry.step->progress >= 0.0f && entry.step->progress <= 1.0f);
        if (!entry.played) APPFUZZ_CHECK(entry.step->playState == PlayAtStart && entry.step->progress == 0.0f);
    }
    return true;
}

// A step that waits for no delay, and whose model is in the scene, has reached its end (after a
// NoReverse step: its rest) once played forward for longer than 1 / rate milliseconds, and its rest
// once played back as long.
inline bool appFuzzCheckEnds(const std::vector<AppFuzzStep>& steps, bool forward) {
    for (const AppFuzzStep& entry : steps) {
        const ActionStep* step = entry.step;
        if (!entry.played || step->kind == ActionNoReverse || step->forwardDelay > 0.0f ||
            step->backwardDelay > 0.0f || !appFuzzLayerFound(step))
            continue;
        bool atEnd = forward && !entry.afterNoReverse;
        APPFUZZ_CHECK(step->playState == (atEnd ? PlayAtEnd : PlayAtStart));
        APPFUZZ_CHECK(step->progress == (atEnd ? 1.0f : 0.0f));
    }
    return true;
}

// Every action started, animated in a few passes to past its end, turned round and played back;
// then one turned round in mid-play.
inline bool appFuzzPlayActions(const std::vector<AppFuzzStep>& steps) {
    const float start = 1000.0f;
    const float passes[] = {1.0f, 50.0f, 400.0f, 1100.0f};
    for (int round = 0; round < 2; round++) {
        float t0 = start + (float)round * 2000.0f;
        for (int32_t slot = -1; slot <= ActionSlots; slot++) actionsToggle(slot, t0);
        for (float t : passes) {
            actionsAnimateAt(t0 + t);
            if (!appFuzzCheckPass(steps)) return false;
        }
        if (!appFuzzCheckEnds(steps, round == 0)) return false;
    }
    actionsToggle(0, start + 5000.0f);
    actionsAnimateAt(start + 5100.0f);
    actionsToggle(0, start + 5100.0f);
    actionsAnimateAt(start + 5200.0f);
    return appFuzzCheckPass(steps);
}

// The input as actions.tcl, the delays normalised, every action played.
inline AppFuzzResult appFuzzActions(const uint8_t* data, size_t size) {
    appFuzzResetState();
    appFuzzLoadActionModels();
    const std::string path = appFuzzKitFile("actions.tcl");
    fuzzWriteInput(path, data, size);
    scriptRead(path.c_str(), "#", 1, actionsOnLine, appState());
    actionsNormaliseDelays();
    std::vector<AppFuzzStep> steps = appFuzzSteps();
    bool ok = appFuzzCheckActionsRead(steps) && appFuzzPlayActions(steps) && appFuzzNoOpenFiles();
    actionsFreeAll();
    return {ok, steps.size()};
}

// ---- fuzz_state ----------------------------------------------------------------

// A fixed tree R(A(A1, A2), B, C(C1)) of plain nodes; post-order A1, A2, A, B, C1, C, R.
struct AppFuzzFixedTree {
    PartNode nodes[7];
    PartNode* post[7];
};

inline PartNode* appFuzzFixedTree(AppFuzzFixedTree* t) {
    std::memset(t, 0, sizeof *t);
    enum { R, A, A1, A2, B, C, C1 };
    PartNode* n = t->nodes;
    n[R].firstChild = &n[A];
    n[A].nextSibling = &n[B];
    n[B].nextSibling = &n[C];
    n[A].firstChild = &n[A1];
    n[A1].nextSibling = &n[A2];
    n[C].firstChild = &n[C1];
    PartNode* order[7] = {&n[A1], &n[A2], &n[A], &n[B], &n[C1], &n[C], &n[R]};
    std::memcpy(t->post, order, sizeof order);
    return &n[R];
}

// The saved state applied as the rules say: to the first flags by position when valid, else nothing;
// and a state that holds exactly one 0 or 1 per node is formed again byte for byte.
inline bool appFuzzCheckDecode(PartNode* root, PartNode* const* post, size_t n, const uint8_t* data,
                               size_t size, bool* applied) {
    std::vector<int32_t> before(n);
    for (size_t i = 0; i < n; i++) before[i] = post[i]->built;
    int32_t difficulty = 99;
    int result = saveStateDecode(root, &difficulty, data, size);
    bool valid = appFuzzStateValid(data, size);
    *applied = result == 1;
    APPFUZZ_CHECK(result == (valid ? 1 : 0));
    APPFUZZ_CHECK(difficulty == (valid ? data[2] : 99));
    for (size_t i = 0; i < n; i++) {
        int32_t expected = valid && i + 3 < size ? data[3 + i] != 0 : before[i];
        APPFUZZ_CHECK(post[i]->built == expected);
    }
    bool plain = valid && size == n + 3;
    for (size_t i = 3; plain && i < size; i++) plain = data[i] <= 1;
    if (plain) {
        unsigned char record[SaveStateRecordSize];
        size_t length = saveStateEncode(root, difficulty, record, sizeof record);
        APPFUZZ_CHECK(length == size && std::memcmp(record, data, size) == 0);
    }
    return true;
}

// The line that splits an input into a database and the saved state after it.
constexpr const char* appFuzzStateMarker = "%state\n";

// After the kit files and saveStateRead: the difficulty and flags the saved state (NULL: none) gives;
// then saved, the file is the record of the tree, and a start from it gives the same again.
inline bool appFuzzCheckStart(const uint8_t* state, size_t stateSize, const std::string& statePath) {
    AppState* s = appState();
    AppFuzzTree tree = appFuzzWalk(s->root, (size_t)-1);
    size_t n = tree.post.size();
    bool valid = state && appFuzzStateValid(state, stateSize);
    APPFUZZ_CHECK(s->difficulty == (valid ? (int32_t)state[2] : (int32_t)DifficultyDefault));
    for (size_t i = 0; i < n; i++)
        APPFUZZ_CHECK(tree.post[i]->built == (valid && i + 3 < stateSize && state[3 + i] != 0));

    int saved = saveStateWrite();
    APPFUZZ_CHECK(saved == (n <= SaveStateRecordSize - 3 ? 1 : 0));
    if (!saved) return true;
    unsigned char record[SaveStateRecordSize];
    size_t length = saveStateEncode(s->root, s->difficulty, record, sizeof record);
    int onDisk = 0;
    unsigned char* bytes = fileReadAll(statePath.c_str(), &onDisk);
    bool same = bytes && (size_t)onDisk == length && std::memcmp(bytes, record, length) == 0;
    std::free(bytes);
    APPFUZZ_CHECK(same);
    std::vector<int32_t> flags(n);
    for (size_t i = 0; i < n; i++) flags[i] = tree.post[i]->built;
    int32_t difficulty = s->difficulty;
    partsClearBuilt(s->root);
    s->difficulty = DifficultyDefault;
    saveStateRead();
    APPFUZZ_CHECK(s->difficulty == (difficulty & 255));
    for (size_t i = 0; i < n; i++) APPFUZZ_CHECK(tree.post[i]->built == flags[i]);
    return true;
}

// The whole input as a saved state on the fixed tree; then the input split at the marker into
// database.tcl and saved_state.dat (no saved state without a marker) and read as the program starts:
// kit files, saveStateRead; then saved again and read back.
inline AppFuzzResult appFuzzState(const uint8_t* data, size_t size) {
    AppFuzzFixedTree fixed;
    PartNode* fixedRoot = appFuzzFixedTree(&fixed);
    for (size_t i = 0; i < 7; i++) fixed.post[i]->built = (int32_t)(i % 2);
    bool applied = false;
    bool ok = appFuzzCheckDecode(fixedRoot, fixed.post, 7, data, size, &applied);

    appFuzzResetState();
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t marker = text.find(appFuzzStateMarker);
    const std::string dbPath = appFuzzKitFile("database.tcl"), statePath = appFuzzKitFile("saved_state.dat");
    fuzzWriteInput(dbPath, data, marker == std::string::npos ? size : marker);
    std::remove(statePath.c_str());
    const uint8_t* state = nullptr;
    size_t stateSize = 0;
    if (marker != std::string::npos) {
        state = data + marker + std::strlen(appFuzzStateMarker);
        stateSize = size - marker - std::strlen(appFuzzStateMarker);
        fuzzWriteInput(statePath, state, stateSize);
    }
    if (ok && startupReadKitFiles()) {
        saveStateRead();
        applied = applied || (state && appFuzzStateValid(state, stateSize));
        ok = appFuzzCheckStart(state, stateSize, statePath);
    }
    ok = ok && appFuzzNoOpenFiles();
    partsFreeAll();
    appState()->root = nullptr;
    return {ok, applied ? 1u : 0u};
}

// ---- fuzz_wav ------------------------------------------------------------------

// The plays of one input: the file and the memory play decode the same bytes, so they agree; a sound
// that plays is at least a RIFF WAVE image; the cache stays within its entries.
inline bool appFuzzCheckWav(const uint8_t* data, size_t size, int fromFile, int fromMemory) {
    APPFUZZ_CHECK(fromFile == fromMemory && (fromMemory == 0 || fromMemory == 1));
    if (fromMemory)
        APPFUZZ_CHECK(size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0);
    const SoundCache* cache = soundGetCache();
    APPFUZZ_CHECK(cache && cache->count >= 0 && cache->count <= SoundCacheSize);
    return true;
}

// The input as a sound file of the sound folder, played through the sound cache (the first twelve
// distinct inputs are cached, later ones are played from the file), from the file, and from memory.
inline AppFuzzResult appFuzzWav(const uint8_t* data, size_t size) {
    static const int audio = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        mkdir((appFuzzRoot() + "/audio").c_str(), 0755);
        return 1;
    }();
    (void)audio;
    char name[64];
    std::snprintf(name, sizeof name, "/audio/in-%08x-%zu.wav", (unsigned)appFuzzHash(data, size), size);
    const std::string path = appFuzzRoot() + name;
    fuzzWriteInput(path, data, size);

    soundStop();
    soundPlay(path.c_str(), 1);
    soundStop();
    int fromFile = platformSoundPlayFile(path.c_str());
    soundStop();
    int fromMemory = platformSoundPlayMemory(data, size, 0);
    soundStop();
    std::remove(path.c_str());
    bool ok = appFuzzCheckWav(data, size, fromFile, fromMemory) && appFuzzNoOpenFiles();
    return {ok, (size_t)fromMemory};
}
