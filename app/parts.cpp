// The kit database reader and the parts tree.
#include "app/parts.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/paths.h"
#include "app/state.h"
#include "common/script.h"
#include "common/strings.h"

namespace {

// ---- Module state ----------------------------------------------------------------------------

PartsRecord parts = {"root", {}};

// Words of a part line: the braced display name from word 1, then the id and, 13 words later,
// the declared child count. 0 when the line cannot be a node (the name never closes, a name or id
// too long for its buffer, no id, an id that cannot be a file name).
int readPartLine(std::string* name, std::string* id, int32_t* count) {
    int words = scriptArgCount();
    const char* first = scriptArg(1);
    if (!first) return 0;
    std::string text = first[0] ? first + 1 : "";
    int k = 2;
    while (text.empty() || text.back() != '}') {
        if (k >= words) return 0;  // the brace never closes on its line
        text += ' ';
        text += scriptArg(k);
        k++;
    }
    text.pop_back();
    if (text.size() >= PartsNameSize) return 0;
    const char* idWord = scriptArg(k);
    if (!idWord || strlen(idWord) >= PartsNameSize || !pathIsSafeName(idWord, 1)) return 0;
    *name = text;
    *id = idWord;
    *count = scriptArgIsInt(k + 13) ? scriptArgInt(k + 13) : 0;
    return 1;
}

PartNode* newNode(const std::string& name, const std::string& id, int32_t count) {
    PartNode* node = static_cast<PartNode*>(calloc(1, sizeof(PartNode)));
    if (!node) return nullptr;
    node->displayName = vantuStrDup(name.c_str());
    node->id = vantuStrDup(id.c_str());
    node->parentId = vantuStrDup(parts.currentParentId);
    node->childCount = count;
    if (!node->displayName || !node->id || !node->parentId) {
        free(node->displayName);
        free(node->id);
        free(node->parentId);
        free(node);
        return nullptr;
    }
    parts.allNodes.push_back(node);
    return node;
}

void appendChild(PartNode* parent, PartNode* child) {
    PartNode** link = &parent->firstChild;
    while (*link) link = &(*link)->nextSibling;
    *link = child;
}

// Visits node, its following siblings and all their descendants in post-order (children first).
template <class Visit>
void postOrder(PartNode* node, Visit visit) {
    // A node is pushed on the way down and visited when its children's chain has been walked.
    std::vector<PartNode*> stack;
    for (PartNode* n = node; n || !stack.empty();) {
        if (n) {
            stack.push_back(n);
            n = n->firstChild;
            continue;
        }
        PartNode* done = stack.back();
        stack.pop_back();
        visit(done);
        n = done->nextSibling;
    }
}

}  // namespace

void partsOnDatabaseLine(void* userData) {
    AppState* state = static_cast<AppState*>(userData);
    if (!state || scriptArgIs("set", 0)) return;
    if (!scriptArgIs("{", 0) || scriptArgCount() <= 1) return;
    // A cut of a line longer than the reader's limit is not a whole part line.
    if (scriptLineTruncated()) return;

    std::string name, id;
    int32_t count = 0;
    if (!readPartLine(&name, &id, &count)) return;
    PartNode* node = newNode(name, id, count);
    if (!node) return;

    if (!state->root) {
        state->root = node;
    } else {
        PartNode* parent = partsFind(state, parts.currentParentId);
        if (parent) appendChild(parent, node);
        // Climb to the nearest ancestor that still expects children; never above the root. The
        // climb only moves the current parent, which a node declaring children then takes over,
        // so it runs for the other nodes alone (a chain of nested lines would else climb its whole
        // depth, a search of the tree a step, on every line). It never takes more steps than there
        // are nodes, which also ends a cycle of ids.
        if (parent && count <= 0) {
            for (size_t steps = 0; partsIsComplete(parent) && steps < parts.allNodes.size(); steps++) {
                parent = partsFind(state, parent->parentId);
                if (!parent) break;
                vantuStrCopy(parent->id, parts.currentParentId);
                if (strcmp(parent->parentId, "root") == 0) break;
            }
        }
    }
    if (count > 0) vantuStrCopy(node->id, parts.currentParentId);
}

void partsOnCustomLine(void* userData) {
    // The custom file names a model and a background; nothing in this program uses them.
    (void)userData;
}

void partsResetReader() { vantuStrCopy("root", parts.currentParentId); }

void partsFreeAll() {
    for (PartNode* node : parts.allNodes) {
        free(node->displayName);
        free(node->id);
        free(node->parentId);
        free(node);
    }
    parts.allNodes.clear();
    partsResetReader();
}

PartNode* partsFind(const AppState* state, const char* id) {
    if (!state || !id) return nullptr;
    if (strcmp(id, "root") == 0) return state->root;
    return partsFindFrom(state->root, id);
}

PartNode* partsFindFrom(PartNode* node, const char* id) {
    if (!id) return nullptr;
    // Pre-order over node's chain: a node, then its children's subtrees, then its next sibling.
    std::vector<PartNode*> stack;
    for (PartNode* n = node; n || !stack.empty();) {
        if (!n) {
            n = stack.back();
            stack.pop_back();
            continue;
        }
        if (strcmp(n->id, id) == 0) return n;
        if (n->nextSibling) stack.push_back(n->nextSibling);
        n = n->firstChild;
    }
    return nullptr;
}

int partsIsComplete(const PartNode* node) {
    if (!node) return 0;
    if (node->childCount == 0) return 1;
    if (!node->firstChild) return 0;
    return partsCountChildren(node) == node->childCount;
}

int32_t partsCountChildren(const PartNode* node) {
    int32_t n = 0;
    for (const PartNode* c = node ? node->firstChild : nullptr; c; c = c->nextSibling) n++;
    return n;
}

int32_t partsCountUnbuilt(const PartNode* node) {
    int32_t n = 0;
    for (const PartNode* c = node ? node->firstChild : nullptr; c; c = c->nextSibling)
        if (!c->built) n++;
    return n;
}

int32_t partsDepth(const AppState* state, const PartNode* node) {
    int32_t n = 0;
    while (node && strcmp(node->parentId, "root") != 0 && (size_t)n < parts.allNodes.size()) {
        node = partsFind(state, node->parentId);
        n++;
    }
    return n;
}

size_t partsCountNodes(const PartNode* node) {
    size_t n = 0;
    postOrder(const_cast<PartNode*>(node), [&](PartNode*) { n++; });
    return n;
}

size_t partsStoreBuilt(const PartNode* node, unsigned char* out, size_t outSize) {
    size_t n = 0;
    postOrder(const_cast<PartNode*>(node), [&](PartNode* p) {
        if (out && n < outSize) out[n] = p->built ? 1 : 0;
        n++;
    });
    return n;
}

size_t partsLoadBuilt(PartNode* node, const unsigned char* bytes, size_t count) {
    size_t n = 0;
    postOrder(node, [&](PartNode* p) {
        if (n < count && bytes) p->built = bytes[n++] != 0;
    });
    return n;
}

void partsClearBuilt(PartNode* node) {
    postOrder(node, [](PartNode* p) { p->built = 0; });
}
