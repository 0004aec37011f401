// The kit database and the parts tree: database.tcl read into a tree of PartNode records, the
// custom file (no effect), and the tree's queries and post-order walks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AppState;
struct VantuWidget;

// One node of the parts tree: a part, or an assembly of its children. Kept until partsFreeAll.
struct PartNode {
    char* displayName;     // joined from the braced words of its line
    char* id;              // names <id>.mod, l_<id>.mod, the kit image and the bar button
    char* parentId;        // the node the line was hung under, "root" for the root
    VantuWidget* button;   // its button in the bottom bar built last
    float startOffset[3];  // random start displacement of the last placement
    int32_t built;         // glued into its parent; the one saved flag
    int32_t model;         // scene id while its parent assembly is open, 0 = none
    int32_t childCount;    // children the line declares
    PartNode* firstChild;
    PartNode* nextSibling;
};

enum {
    PartsNameSize = 64,      // display name and current-parent id buffers, terminator included
};

// ScriptLineCallback of database.tcl; userData is the AppState.
void partsOnDatabaseLine(void* userData);
// ScriptLineCallback of custom.tcl: no line has an effect.
void partsOnCustomLine(void* userData);
// Forgets the reader's current parent (back to "root"); the nodes read so far stay allocated.
void partsResetReader();

// The node of state's tree with that id ("root" always gives the root), or NULL.
PartNode* partsFind(const AppState* state, const char* id);
// First node with that id from node over its subtree and its following siblings, pre-order; NULL.
PartNode* partsFindFrom(PartNode* node, const char* id);
// The node has received as many children as it declares (0 for NULL).
int partsIsComplete(const PartNode* node);
// Number of children; 0 for NULL.
int32_t partsCountChildren(const PartNode* node);
// Number of children not built; 0 for NULL.
int32_t partsCountUnbuilt(const PartNode* node);
// Steps from node up to the root along parentId (0 for the root); never more than the nodes read.
int32_t partsDepth(const AppState* state, const PartNode* node);
// Number of nodes of node, its following siblings and all their descendants.
size_t partsCountNodes(const PartNode* node);

// Post-order walks over node, its following siblings and their descendants: children first,
// then the node.
// Writes each built flag (0 or 1) into out, at most outSize bytes. The number of nodes walked,
// which may exceed outSize (then only the first outSize were written).
size_t partsStoreBuilt(const PartNode* node, unsigned char* out, size_t outSize);
// Sets built from the bytes (non-zero = built) until they run out. The number of flags applied.
size_t partsLoadBuilt(PartNode* node, const unsigned char* bytes, size_t count);
// Clears every built flag.
void partsClearBuilt(PartNode* node);

// ---- Wiring: for the application's reset -----------------------------------------------------

// The reader's state and every node read.
struct PartsRecord {
    char currentParentId[PartsNameSize];  // the node that receives the next part line
    std::vector<PartNode*> allNodes;      // in creation order, so left-out nodes can be freed too
};

// Frees every node ever read and forgets the reader's current parent (the program keeps its tree
// for the run; the application's reset calls it).
void partsFreeAll();
