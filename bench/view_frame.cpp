// Frame time of the 3D view: the 8-inlet sample with its tool paths and simulated stock,
// drawn offscreen at 1280 x 800 while the camera turns, as during a rotate drag, and the
// frames after the data changed.
// Needs a GL context: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/view/OffscreenRender.h"
#include "app/desktop/view/SceneDraw.h"
#include "cam/Cnc.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "model/PrebenchModel.h"
#include "simulation/SimuRun.h"
#include "view/Camera.h"
#include "view/View.h"

namespace {

struct SCENE {
  std::unique_ptr<CPrebenchModel> model = std::make_unique<CPrebenchModel>();
  CMillingResults results;
  std::unique_ptr<CTriangleMesh> stock;
  CTriangleMesh* stockPtr = nullptr;
  VIEW_SCENE view;
  OffscreenRenderer renderer;
  bool ok = false;
};

// Made on first use, released before the application object goes (the context needs it).
std::unique_ptr<SCENE> g_scene;

SCENE& Scene() {
  if (g_scene) return *g_scene;
  g_scene = std::make_unique<SCENE>();
  SCENE& s = *g_scene;
  cnc.LoadCncParmDefaults();
  CPrebenchModel& m = *s.model;
  m.milling.stepOver = cnc.stepOver;
  m.milling.toolRadius = cnc.toolRadius;
  m.milling.cuttingLength = cnc.cuttingLength;
  if (m.Open(VORN_SOURCE_DIR "/samples/junction8.PRE")) return s;
  PREBENCH_INPUT input = m.SetData(true);
  if (m.InputChanged(&input) != MODEL_REBUILD::Rebuilt) return s;
  if (mill_Calculate(s.results, m.base, m.base.scallops)) return s;
  s.stock.reset(simu_Simulate(s.results.mainPath, m.base, cnc, simu_ResolutionSetting(), 50));
  s.stockPtr = s.stock.get();
  s.view.model = s.model.get();
  s.view.results = &s.results;
  s.view.simulation = &s.stockPtr;
  std::memset(&View, 0, sizeof View);
  View_SetDefaults(View);
  View.perspective = 0;
  View_AlongVector(View, {-1, -1, 1});
  View_ZoomAll(View, CVec3(m.base.min), CVec3(m.base.max));
  std::string error;
  if (!s.renderer.Init(QSize(1280, 800), error)) {
    std::fprintf(stderr, "view_frame: %s\n", error.c_str());
    return s;
  }
  size_t points = s.results.mainPath.size();
  for (const auto& l : s.results.layerPaths) points += l.size();
  std::fprintf(stderr, "view_frame: %zu faces, %zu path points, stock %d faces, %s\n",
               m.FaceCount(), points, s.stock ? s.stock->FaceCount() : 0,
               s.renderer.GlVersion().c_str());
  s.ok = true;
  return s;
}

// Turning the part: a new camera every frame, the buffers reused. Arg 1: the thinned
// stand-in the view draws while the mouse turns it; arg 0: full detail (a still frame).
void BM_FrameTurning(benchmark::State& state) {
  SCENE& s = Scene();
  if (!s.ok) {
    state.SkipWithError("no scene or no GL context");
    return;
  }
  s.renderer.Lists().SetCoarse(state.range(0) != 0);
  s.renderer.Draw(s.view);  // buffers packed once
  double angle = 0.0;
  for (auto _ : state) {
    angle += 0.05;
    View_AlongVector(View, {std::cos(angle), std::sin(angle), 1.0});
    s.renderer.Draw(s.view);
  }
  state.counters["primitives"] = static_cast<double>(s.renderer.Lists().Primitives());
  s.renderer.Lists().SetCoarse(false);
}
BENCHMARK(BM_FrameTurning)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of a turning frame alone: 1 model surfaces, 2 tool paths, 4 simulated stock.
void BM_FrameParts(benchmark::State& state) {
  SCENE& s = Scene();
  if (!s.ok) {
    state.SkipWithError("no scene or no GL context");
    return;
  }
  const int parts = static_cast<int>(state.range(0));
  CMillingResults none;
  CTriangleMesh* noStock = nullptr;
  VIEW_SCENE scene = s.view;
  if (!(parts & 2)) scene.results = &none;
  if (!(parts & 4)) scene.simulation = &noStock;
  const int32_t mode = View.renderMode;
  View.renderMode = (parts & 1) ? VIEW_RENDER_SURFACES : 0;
  s.renderer.Draw(scene);
  double angle = 0.0;
  for (auto _ : state) {
    angle += 0.05;
    View_AlongVector(View, {std::cos(angle), std::sin(angle), 1.0});
    s.renderer.Draw(scene);
  }
  View.renderMode = mode;
}
BENCHMARK(BM_FrameParts)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame after a rebuild: every mesh buffer packed again (paths and stock drawn too).
void BM_FrameAfterRebuild(benchmark::State& state) {
  SCENE& s = Scene();
  if (!s.ok) {
    state.SkipWithError("no scene or no GL context");
    return;
  }
  for (auto _ : state) {
    View_MeshesChanged();
    s.renderer.Draw(s.view);
  }
}
BENCHMARK(BM_FrameAfterRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame after an input change: a typed value rebuilds the part and drops the results,
// so the view draws the new part alone, its buffers packed afresh.
void BM_FrameAfterInputChange(benchmark::State& state) {
  SCENE& s = Scene();
  if (!s.ok) {
    state.SkipWithError("no scene or no GL context");
    return;
  }
  CMillingResults none;
  CTriangleMesh* noStock = nullptr;
  VIEW_SCENE scene = s.view;
  scene.results = &none;
  scene.simulation = &noStock;
  s.renderer.Draw(scene);
  for (auto _ : state) {
    View_MeshesChanged();
    s.renderer.Draw(scene);
  }
}
BENCHMARK(BM_FrameAfterInputChange)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_scene.reset();
  return 0;
}
