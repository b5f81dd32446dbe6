// Calculate Milling, Simulate and the channel contour: the engine alone (what vornbase-cli
// runs) against the same command clicked in the shown main window, with the longest time the
// window went without handling its events ("ui_gap_ms"). Target: window <= 1.3 x engine,
// ui_gap_ms <= 100. And a key typed into the diameter to the view's new picture (target
// <= 100 ms). Needs an X server with GL for the window as users see it: run under
//   xvfb-run -s "-screen 0 1366x768x24" build/bin/bench_desktop_commands
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "TriMesh/TriangleMesh.h"
#include "app/desktop/commands/FileDialogs.h"
#include "app/desktop/frontend/QtFrontEnd.h"
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/MainWindow.h"
#include "cam/Cnc.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "core/MemoryReuse.h"
#include "core/Units.h"
#include "export/Wire.h"
#include "model/PrebenchModel.h"
#include "simulation/SimuRun.h"

namespace {

std::string Sample(const char* name) { return std::string(VORN_SOURCE_DIR "/samples/") + name; }

// The longest stretch between two runs of a 10 ms timer: how long input would have waited.
class GapMeter {
 public:
  GapMeter() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (clock_.isValid()) longest_ = std::max(longest_, clock_.elapsed());
      clock_.start();
    });
    timer_.start();
  }
  double LongestMs() const { return static_cast<double>(longest_); }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

// The main window in a throw-away application folder, shown at its first-start size.
struct WINDOW {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "vorn_bench_desktop";
  std::unique_ptr<TfrmMain> window;
  explicit WINDOW(const char* sample) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    div_SetAppFolder(folder.string());
    qtfe_Instance().SetUnattended(true);
    fe_Install(&qtfe_Instance());
    window = std::make_unique<TfrmMain>(QStringList{QString::fromStdString(Sample(sample))});
    window->FirstActivation();
    if (QGuiApplication::platformName() != "offscreen") window->show();
    QCoreApplication::processEvents();
  }
  ~WINDOW() {
    window.reset();
    fe_Install(nullptr);
    div_SetAppFolder("");
    std::filesystem::remove_all(folder);
  }
  void Click(const char* name) { window->findChild<QPushButton*>(name)->click(); }
};

// The engine's model of a sample, as the command line builds it.
std::unique_ptr<CPrebenchModel> Model(const char* sample) {
  cnc.LoadCncParmDefaults();
  auto m = std::make_unique<CPrebenchModel>();
  m->milling.stepOver = cnc.stepOver;
  m->milling.toolRadius = cnc.toolRadius;
  m->milling.cuttingLength = cnc.cuttingLength;
  if (m->Open(Sample(sample))) return nullptr;
  PREBENCH_INPUT input = m->SetData(true);
  if (m->InputChanged(&input) != MODEL_REBUILD::Rebuilt) return nullptr;
  return m;
}

void BM_CalculateMilling_Engine(benchmark::State& state) {
  auto m = Model("junction8.PRE");
  if (!m) return state.SkipWithError("model not built");
  for (auto _ : state) {
    CMillingResults results;
    if (mill_Calculate(results, m->base, m->base.scallops != 0))
      return state.SkipWithError("milling failed");
  }
}

void BM_CalculateMilling_Window(benchmark::State& state) {
  WINDOW w("junction8.PRE");
  double gap = 0.0;
  for (auto _ : state) {
    GapMeter meter;
    w.Click("butCalcMilling");
    gap = std::max(gap, meter.LongestMs());
    if (!w.window->Results().HasPaths()) return state.SkipWithError("milling failed");
  }
  state.counters["ui_gap_ms"] = gap;
}

void BM_Simulate_Engine(benchmark::State& state) {
  auto m = Model("junction8.PRE");
  if (!m) return state.SkipWithError("model not built");
  CMillingResults results;
  if (mill_Calculate(results, m->base, m->base.scallops != 0))
    return state.SkipWithError("milling failed");
  for (auto _ : state) {
    std::unique_ptr<CTriangleMesh> mesh(
        simu_Simulate(results.mainPath, m->base, cnc, simu_ResolutionSetting()));
    if (!mesh) return state.SkipWithError("simulation failed");
  }
}

void BM_Simulate_Window(benchmark::State& state) {
  WINDOW w("junction8.PRE");
  w.Click("butCalcMilling");
  double gap = 0.0;
  for (auto _ : state) {
    GapMeter meter;
    w.Click("butSimulate");
    gap = std::max(gap, meter.LongestMs());
    if (!w.window->SimulationMesh()) return state.SkipWithError("simulation failed");
  }
  state.counters["ui_gap_ms"] = gap;
}

constexpr double kContourOffset = 10.0;

void BM_ChannelContour_Engine(benchmark::State& state) {
  auto m = Model("channel.PRE");
  if (!m) return state.SkipWithError("model not built");
  for (auto _ : state) {
    std::vector<DCRV3> contour;
    if (ch_ChannelContour(m->base, cnc, kContourOffset, contour))
      return state.SkipWithError("no contour");
  }
}

void BM_ChannelContour_Window(benchmark::State& state) {
  WINDOW w("channel.PRE");
  Metric = true;
  w.window->UpdateUnits();
  auto* offset = w.window->findChild<QLineEdit*>("edChannelOffset");
  if (offset) offset->setText(QString::number(kContourOffset));
  // The contour is drawn, then the save dialog is cancelled.
  cmd_SetFileDialogHook([](const FILE_DIALOG&) { return QString(); });
  double gap = 0.0;
  for (auto _ : state) {
    GapMeter meter;
    w.Click("butChannelContour");
    gap = std::max(gap, meter.LongestMs());
    if (w.window->WireContour().empty()) return state.SkipWithError("no contour");
  }
  cmd_SetFileDialogHook({});
  state.counters["ui_gap_ms"] = gap;
}

// A digit typed over the last one of the base diameter, until the view has shown the
// rebuilt part (the frame swapped after the key).
void BM_TypedValueToPicture(benchmark::State& state) {
  WINDOW w("junction8.PRE");
  auto* edit = w.window->findChild<QLineEdit*>("edBaseDiameter");
  auto* view = w.window->findChild<ViewWidget*>("View3D");
  if (!edit || !view || QGuiApplication::platformName() == "offscreen")
    return state.SkipWithError("no diameter edit or no shown view");
  bool swapped = false;
  QObject::connect(view, &ViewWidget::frameSwapped, [&swapped] { swapped = true; });
  const auto waitForFrame = [&swapped] {
    QElapsedTimer clock;
    clock.start();
    while (!swapped && clock.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return swapped;
  };
  view->RequestFrame();
  waitForFrame();
  edit->setFocus();
  int digit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    edit->setSelection(static_cast<int>(edit->text().size()) - 1, 1);
    digit = digit == 0 ? 5 : 0;
    swapped = false;
    state.ResumeTiming();
    QTest::keyClick(edit, static_cast<char>('0' + digit));
    if (!waitForFrame()) return state.SkipWithError("no new picture within 5 s");
  }
  state.SetLabel(edit->text().toStdString());
}

}  // namespace

BENCHMARK(BM_TypedValueToPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalculateMilling_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalculateMilling_Window)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Simulate_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Simulate_Window)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelContour_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelContour_Window)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  mem_KeepFreedBlocks();  // as the program's own start does
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
