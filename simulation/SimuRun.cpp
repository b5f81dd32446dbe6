#include "simulation/SimuRun.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "TriMesh/TriangleMesh.h"
#include "cam/Cnc.h"
#include "core/FrontEnd.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "model/Base.h"
#include "simulation/Simulation.h"

namespace {
bool running = false;
}  // namespace

double simu_Resolution(double requested) { return std::max(SIMU_MIN_RESOLUTION, requested); }

double simu_ResolutionSetting() {
  return simu_Resolution(reg_Get(regkey::SimulationRes, regdef::SimulationRes));
}

bool simu_Start(const Crv3& path, double radius, double resolution, const PARM& parm) {
  if (running) return true;
  running = true;
  simu_NewRawstock(radius, simu_Resolution(resolution), SIMU_START_HEIGHT);
  simu_Init(parm, "Simulate tool path");
  simu_RunThreads(path);
  return false;
}

bool simu_Running() { return running; }

SimuPoll simu_Poll() {
  if (!running) return SimuPoll::Finished;
  bool abortRequested = false;
  const int p = simu_GetThreadProgress(abortRequested);
  // The console's Ctrl+C reaches whichever of the two asks first.
  if (pbarStatus_Position(p)) abortRequested = true;
  if (abortRequested &&
      eah_Ask("   Do you want to abort calculations?   ", "ESC was pressed", MsgButtons::YesNo,
              MsgIcon::Error, MsgResult::Yes) == MsgResult::Yes) {
    simu_AbortThreads();
    simu_Term();
    pbarStatus_Term();
    running = false;
    return SimuPoll::Aborted;
  }
  if (simu_ThreadsDone()) {
    if (simu_ThreadsAllOK()) return SimuPoll::Finished;
    // A job that never started left part of the path unmilled (its message was shown): a
    // half-milled stock would pass for the result, so the run ends without one.
    simu_Term();
    pbarStatus_Term();
    running = false;
    return SimuPoll::Aborted;
  }
  return SimuPoll::Running;
}

void simu_Cancel() {
  if (!running) return;
  simu_AbortThreads();
  simu_Term();
  pbarStatus_Term();
  running = false;
}

CTriangleMesh* simu_Finish(double radius, double height, SIMU_PLACEMENT* placement) {
  simu_Term();
  pbarStatus_Term();
  running = false;
  CTriangleMesh* mesh = simu_GetMesh();
  if (mesh->FaceCount() == 0) {
    // The triangulation was stopped with ESC (or the field is too small to hold a face).
    delete mesh;
    DisplayHintClear();
    return nullptr;
  }
  mesh->Rotate(CVec3(180.0, 0.0, 0.0));
  mesh->ReverseNormals();
  mesh->ApplyTransformation();
  const double H = (mesh->bbMax.z - mesh->bbMin.z) + height + 100.0;
  if (placement) *placement = {mesh->faces.size(), -(2 * radius + 252.4), H};
  CTriangleMesh* canister = simu_MakeCanister(radius, 100.0, H);
  mesh->Merge(canister);
  delete canister;
  mesh->CalcMinMax();
  mesh->CDUpdateVertexFaceList();
  // The canister's outer wall stands 152.4 mm beside the model's rim.
  mesh->Move(CVec3(0.0, -(2 * radius + 252.4), H));
  mesh->ApplyTransformation();
  DisplayHintClear();
  return mesh;
}

CTriangleMesh* simu_Simulate(const Crv3& path, const BASE& base, const PARM& parm,
                             double resolution, int tickMs) {
  if (path.empty() || running) return nullptr;
  simu_Start(path, base.radius, resolution, parm);
  fe_Get().ProcessEvents();
  using clock = std::chrono::steady_clock;
  const auto tick = std::chrono::milliseconds(std::max(1, tickMs));
  auto next = clock::now() + tick;
  for (;;) {
    std::this_thread::sleep_for(std::min(kSimuDoneCheck, tick));
    fe_Get().ProcessEvents();
    // The jobs' end is taken at once, not at the next tick.
    if (clock::now() < next && !simu_ThreadsDone()) continue;
    next = clock::now() + tick;
    const SimuPoll state = simu_Poll();
    if (state == SimuPoll::Aborted) return nullptr;
    if (state == SimuPoll::Finished) break;
  }
  return simu_Finish(base.radius, base.height);
}
