#pragma once
// `vornbase --render PROJECT -o PNG ...`: the scene drawn into an offscreen buffer.
#include "view/Camera.h"

class CMillingResults;
class CTriangleMesh;
struct BASE;

#include <string>

bool render_IsCommand(int argc, char** argv);
int render_Main(int argc, char** argv);

// Turns View to look along `direction` and zooms it to everything the picture shows: the part
// (or its layer copies side by side), the raw block and the simulated stock (may be null).
void render_Frame(const BASE& b, const CMillingResults& results, const CTriangleMesh* simulation,
                  VIEW_DIRECTION direction);

// The headless modes' start. Before the QGuiApplication: the offscreen platform when there is
// no display (it needs no window system). After it: the console front end (Ctrl+C cancels,
// progress on stderr unless quiet), the application folder and the settings.
void render_ChoosePlatform();
void render_StartConsole(const char* argv0, const std::string& appDir, bool quiet);
