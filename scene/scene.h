// The scene: the one container of everything that is shown. It owns the top-level models the
// application loaded (each owning its child models), the placement of every model and child link,
// the render options, the shared vertex and line arrays, the selection and a small text and status
// layer whose output draws nothing. The application embeds one SceneContext and passes its
// address to every scene operation.
//
// Placements are kept in tables and reached again by slot index (Model::instanceSlot,
// ModelChild::instanceSlot): an element address handed out by a table does not survive the next
// add to that table, so callers fetch an instance again after anything that may create one.
#pragma once

#include <cstdint>

#include "model/model.h"
#include "scene/context.h"
#include "scene/options.h"
#include "common/matrix.h"

// ---- Start and reset ---------------------------------------------------------

// Starts the file handle table, clears the record (nothing selected, no pivot or axis), makes its
// tables, starts the text layer and resets with defaults. Call once.
void sceneInit(SceneContext* scene);
// Closes every model and empties the tables and the selection (pivot and axis kept); with
// defaults non-zero restores the render options' defaults. Size 100, centre (0, 0, 0).
void sceneReset(SceneContext* scene, int32_t defaults);
// Ends the scene's life: closes every model (releasing its textures: needs the GL context the scene
// drew in) and frees the tables and vertex arrays, leaving the record cleared to zero for the next
// sceneInit. Nothing for NULL or a record that was never started.
void sceneFree(SceneContext* scene);

// ---- Loading, registering and closing ----------------------------------------

// Loads a .mod file with its child models (folder NULL: the path's own) and registers it, then
// rebuilds the vertex arrays for all registered models. The new model id, or 0: "Load failed"
// as status when the file is missing or bad, or when the registered models would need vertex
// arrays beyond their ceiling (the model is then not kept and the arrays stay sized for the others).
int32_t sceneLoadModel(SceneContext* scene, const char* path, int32_t reserved, const char* folder);
// Adds the model to the registry (the scene owns it from now on) with its instance. The model id.
int32_t sceneRegisterModel(SceneContext* scene, Model* model);
// Releases and frees the top-level model of that id. 1; 0 when no top-level model has the id.
int32_t sceneCloseModel(SceneContext* scene, int32_t id);
// Releases and frees every registered model; size 100. 1.
int32_t sceneCloseAll(SceneContext* scene);
// Gives back what the scene holds for a model tree (GL texture names, instances, child
// instances); the model itself is not freed. 1; 0 for NULL or a child link without a model.
int32_t sceneReleaseModel(SceneContext* scene, Model* model);

// ---- Lookups -----------------------------------------------------------------

// The top-level model of that id, or NULL.
Model* sceneFindModel(SceneContext* scene, int32_t id);
// Id of the first model (registry order, children depth first) whose base name is `name`
// (exact, case-sensitive), or 0.
int32_t sceneFindIdByName(SceneContext* scene, const char* name);
// The same among one model's child models (not the model itself), or 0.
int32_t sceneFindIdByNameIn(Model* model, const char* name);
// The child link whose model has that id, over all registered models, or NULL.
ModelChild* sceneFindChildLink(SceneContext* scene, int32_t id);
// The same within one model's child links (depth first), or NULL.
ModelChild* sceneFindChildLinkIn(Model* model, int32_t id);
// The model's point of that id, whose x, y, z are its position in model coordinates, or NULL.
const ModelPoint* sceneVertexPos(SceneContext* scene, Model* model, int32_t pointId);

// ---- Placements --------------------------------------------------------------

// The model's instance, created on first use; NULL for a NULL scene or model. The address is
// valid until the next instance is created.
SceneInstance* sceneModelInstance(SceneContext* scene, Model* model);
// matrix := rotation x translate(translation) x scale(scale); glMatrix := its transpose.
void sceneUpdateInstanceMatrix(SceneInstance* instance);
// The link's placement, created (and its matrix built) on first use; NULL for a NULL argument,
// a link without a model or no memory. Valid until the next child instance is created.
SceneChildInstance* sceneNodeInstance(SceneContext* scene, ModelChild* link);

// ---- Size and centre ---------------------------------------------------------

// Grows the size to twice the largest of the model's extent plus its translation (never shrinks).
void sceneGrowSize(SceneContext* scene, Model* model);
// size := size, centre := (0, 0, 0). Nothing for a NULL scene.
void sceneSetSize(SceneContext* scene, float size);
// centre := (x, y, z). Nothing for a NULL scene.
void sceneSetCentre(SceneContext* scene, float x, float y, float z);
// Size 100, then each registered model's box recomputed and the size grown by it.
void sceneRecomputeSize(SceneContext* scene);
// Recomputes the size, then centre := middle of the union of the placed models' boxes
// ((0, 0, 0) with no model). Answers out, which receives the centre.
float* sceneComputeCentre(float* out, SceneContext* scene);
// The scene size.
float sceneGetSize(SceneContext* scene);

// ---- View rotation, status and text ------------------------------------------

// Keeps the view's rotation matrix (not owned). 1.
int32_t sceneSetViewRotation(SceneContext* scene, const VantuMatrix* matrix);
// Keeps text as the status and calls the installed status callbacks. Nothing for NULL arguments.
void sceneSetStatus(SceneContext* scene, const char* text);
// Text layer: position (0, 0, 0), colour (1, 1, 1, 0), font 0.
void sceneInitText(SceneContext* scene);
void sceneSetTextPos(SceneContext* scene, float x, float y, float z);
void sceneSetTextColour(SceneContext* scene, float r, float g, float b, float a);
// The text layer has no fonts: changes nothing, answers 0.
int32_t sceneSetFont(SceneContext* scene, int32_t font);
// The text output: draws nothing.
void sceneDrawText(SceneContext* scene, const char* text);
