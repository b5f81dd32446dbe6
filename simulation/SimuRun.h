#pragma once
// "Simulate Results" as an engine run the front ends drive: start, then poll every 200 ms
// (progress bars, the ESC question) until the jobs finish or are aborted, then finish to get
// the result mesh placed beside the model. simu_Simulate does all of it headless.
#include <chrono>
#include <cstddef>
#include <string>

#include "geometry/Crv.h"

class CTriangleMesh;
struct PARM;
struct BASE;

enum class SimuPoll { Running, Finished, Aborted };

// Where simu_Finish put the milled stock: its faces come first in the mesh, turned upside
// down (180 degrees about X) and then moved by `shift`. A point (x, y, z) of the mesh stood
// at (x, shift.y - y, shift.z - z) in the stock.
struct SIMU_PLACEMENT {
  size_t stockFaces = 0;
  double shiftY = 0.0, shiftZ = 0.0;
};

// Grid step actually used for a requested resolution (never below 3.81 mm).
double simu_Resolution(double requested);
// The "Simulation.res" setting with that floor.
double simu_ResolutionSetting();

// Fresh rawstock over the prebench disc (radius) at the given grid step, tool from parm,
// jobs started on path. False = a run is in progress now; true = refused because another
// run is still going.
bool simu_Start(const Crv3& path, double radius, double resolution, const PARM& parm);
// True while a started run has not been finished or aborted.
bool simu_Running();
// One timer tick: bars, status progress, the ESC question; Finished once every job ran
// through, Aborted when they were stopped or a job could not start (the jobs are then
// released and no mesh follows).
SimuPoll simu_Poll();
// Stops a run without asking (shutdown, a new model); leaves no thread behind.
void simu_Cancel();
// After Finished: the result mesh turned upside down inside its canister and moved beside
// the model (radius and height of the prebench). The caller owns it; nullptr when the
// triangulation was stopped (ESC) and no surface came of it.
CTriangleMesh* simu_Finish(double radius, double height, SIMU_PLACEMENT* placement = nullptr);

// How often a driver looks whether the jobs have ended between its polls, so that the
// result does not wait for the next poll.
inline constexpr std::chrono::milliseconds kSimuDoneCheck{10};

// Headless: start, poll every tickMs (and once the jobs have ended) until done, finish. nullptr
// when the path is empty, a run is already going or the run was aborted.
CTriangleMesh* simu_Simulate(const Crv3& path, const BASE& base, const PARM& parm,
                             double resolution, int tickMs = 200);
