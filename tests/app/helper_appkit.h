// Fixture kits for the application tests: a kit folder of our own in a temporary folder (database,
// actions, box models, images), the application state pointed at it, and resets between cases.
#pragma once

#include <string>

// A part line of database.tcl: "{ {name} id" + twelve unread words + the child count "}".
std::string appTestPartLine(const std::string& name, const std::string& id, int childCount);
// An axis-aligned box from (x0, y0, z0) to (x1, y1, z1) as one layer of a .mod (front faces wound
// clockwise seen from outside), with the layer's colour; alpha below 1 adds a transparency line.
// Its eight points get the ids firstId to firstId + 7: point ids are shared by all layers of a
// model, so boxes joined into one model need ids of their own.
std::string appTestBoxModel(const std::string& layer, float x0, float y0, float z0, float x1, float y1,
                            float z1, float r, float g, float b, float alpha = 1.0f, int firstId = 1);
// The move handle: three arms of half length `arm` along x, y, z (max x = arm).
std::string appTestAxisModel(float arm);
// Bytes of a width x height 24-bit TGA of one colour (0xRRGGBB).
std::string appTestTGA(int width, int height, unsigned rgb);

// Creates a fresh temporary folder with drummock/ (and drummock/vantu/) and writes database.tcl
// (and actions.tcl when not empty) into it. Returns the folder (the kit and asset root).
std::string appTestMakeKit(const std::string& database, const std::string& actions = "");
// Writes a file below the kit folder (root/drummock/relative); true on success.
bool appTestWriteKitFile(const std::string& root, const std::string& relative, const std::string& bytes);
// The application's reset (startupReset: every module's state, the scene freed and started again),
// then the asset and kit roots pointed at root (which must outlive the test).
void appTestReset(const std::string& root);
// Loads a model file of the kit folder (root/drummock/file) into the state's scene with the kit
// folder as its folder, as the build flow does; the model id, or 0.
int appTestLoadKitModel(const std::string& file);
