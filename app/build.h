// The build flow: opening an assembly (its children's models loaded one per frame), placing a part
// with the move handle and a random start displacement, dragging it back along each axis with the
// 1 % snap, the glue that counts it as built, and stepping up the tree.
#pragma once

#include <cstdint>

// The handle distance is the move handle's extent x BuildHandleDistanceFactor x its scale; a part
// starts up to BuildStartFraction of that distance from its place along each displaced axis.
constexpr float BuildHandleDistanceFactor = 1.2f;
constexpr float BuildStartFraction = 0.7f;

struct PartNode;

// Opens or places node; with NULL, one step of the per-frame loader (a queued child, or the
// pending bar once loading is done).
void buildStep(PartNode* node, int32_t resetView);
// Loads one child's model into the scene (l_<id>.mod while unbuilt, <id>.mod when built).
void buildLoadChildModel(PartNode* node);
// Starts placing (Build, Play) or painting (Paint) the node.
void buildStartPlacing(PartNode* node);
// Moves one scene model by the vector.
void buildMoveModel(int32_t id, float dx, float dy, float dz);
// Moves the placed part and the move handle, snapping an axis that comes within 1 % of the handle
// distance of its place; the last axis to snap glues the part.
void buildMovePart(int32_t model, float dx, float dy, float dz);
// Glues the placed part (nothing when no real part is placed). Also the callback of the glue ticks.
void buildGlue(const char* name);
// Opens the root with its build bar pending.
void buildGoToRoot();
// Callback of every part button: opens or places the node of that id.
void buildOnPartButton(const char* name);
// Random real between a and b (swapped when reversed) from the shared sequence.
float buildRandomRange(float a, float b);
// The snap tolerance for a handle distance: 1 % of it.
float buildSnapTolerance(float handleDistance);
// The move handle's scale for the part's and the handle's largest extents.
float buildHandleScale(float partExtent, float handleExtent);
// The next child the loader will load, or NULL.
PartNode* buildQueuedChild();

// ---- Wiring: for the application's reset -----------------------------------------------------

struct BuildRecord {
    PartNode* currentNode;      // the assembly whose bar shows, NULL before the first
    int32_t gizmoModel;         // scene id of the move handle, 0 = none
    float modelCentre[3];       // centre of the opened models or of the part being placed
    PartNode* nextChildToLoad;  // the loader's queue: the next child, followed by its siblings
    int startingPlacement;      // set while a placement starts: its own first move never glues
};

// The build flow's state (for tests, which also set the move handle).
BuildRecord* buildRecord();
// Forgets the current assembly, the move handle and the loader's queue.
void buildReset();
