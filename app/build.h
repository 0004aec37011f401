// The build flow: opening an assembly (its children's models loaded one per frame), placing a part
// with the move handle and a random start displacement, dragging it back along each axis with the
// 1 % snap, the glue that counts it as built, and stepping up the tree.
#pragma once

#include <cstdint>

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
// Random real between a and b (swapped when reversed) from the shared sequence.
float appRandomRange(float a, float b);
// The snap tolerance for a handle distance: 1 % of it.
float buildSnapTolerance(float handleDistance);
// The move handle's scale for the part's and the handle's largest extents.
float buildHandleScale(float partExtent, float handleExtent);
// Forgets the loader's queue (tests).
void buildResetQueue();
// The next child the loader will load, or NULL.
PartNode* buildQueuedChild();
