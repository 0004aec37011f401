// Start-up: the application's reset, the banner, the command line, the window and the kit files.
#pragma once

// The program's entry: banner, start-up, splash, main screen, saved state, the root, main loop.
// Never returns.
void startupMain(int argc, char** argv);
// The application back to its start: each module's reset in the order of the modules, the scene
// freed and started again, and the calls up the order handed over (AppCalls). Tests call it
// between cases.
void startupReset();
// Start-up up to the kit files read; ends the process with exit code 1 when the kit database is
// missing or holds no part.
void startupInit(int argc, char** argv);
// Applies the command line to the state: "-fullscreen", "-window", "-ipad", "-iphone", "-iphone4s",
// "-iphone5", compared exactly; other arguments are ignored, a later one overrides an earlier one.
void startupParseCommandLine(int argc, char** argv);
// Reads database.tcl, custom.tcl and actions.tcl of the kit folder and normalises the action delays.
// 0 when database.tcl is missing or holds no part line (nothing else is read then), else 1.
int startupReadKitFiles();
// The product name, kit title and version of the banner.
extern const char* const startupProductName;
extern const char* const startupKitTitle;
extern const char* const startupVersion;
