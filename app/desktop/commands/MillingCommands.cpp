// Calculate Milling: the milling plan with its compensation jobs polled by timRadThread.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include "app/desktop/commands/CommandHost.h"
#include "app/desktop/commands/MainCommands.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "cam/RadJobs.h"
#include "model/PrebenchModel.h"

void MainCommands::butCalcMillingClick() {
  CMillingResults& results = host_.Results();
  if (busy_ || results.calculating) return;
  if (SayRefused()) return;
  BASE& b = host_.Model().base;
  const auto* box = host_.Window()->findChild<QAbstractButton*>("cbScallops");
  const bool scallops = box ? box->isChecked() : b.scallops;
  RunGuarded([&] {
    MILL_HOOKS hooks;
    hooks.redraw = [this] {
      host_.Redraw();
      QCoreApplication::processEvents();
    };
    hooks.compensate = [this](BASE& base, const std::string& text, std::vector<DCRV3>& path) {
      return CompensateWithTimer(base, text, path);
    };
    // An aborted or failed compensation would leave the perimeter passes and empty layer
    // paths behind, which Post Process would write as programs that mill nothing of the
    // part: nothing of such a run is kept.
    if (mill_Calculate(results, b, scallops, hooks)) results.ClearResults(false);
  });
  host_.FrameAll();
}

bool MainCommands::CompensateWithTimer(BASE& b, const std::string& text, std::vector<DCRV3>& path) {
  if (CalculateToolPath_Start(b, text, path)) return true;
  radEnded_ = false;
  QCoreApplication::processEvents();
  // The window runs on while the jobs work; the timer does the polling.
  QEventLoop loop;
  connect(this, &MainCommands::radEnded, &loop, &QEventLoop::quit);
  // The 200 ms timer moves the bars and asks about ESC; the jobs are joined as soon as they
  // are all done, as the command line does, instead of up to a tick later (a calculation
  // runs several rounds of jobs).
  QTimer doneWatch;
  doneWatch.setInterval(20);
  connect(&doneWatch, &QTimer::timeout, this, [this] {
    if (Rad_ThreadsDone()) timRadThreadTimer();
  });
  host_.RadTimer()->start();
  doneWatch.start();
  if (!radEnded_) loop.exec();
  return CalculateToolPath_Finish(path);
}

void MainCommands::timRadThreadTimer() {
  host_.RadTimer()->stop();
  if (!CalculateToolPath_Running() || radEnded_) return;
  if (::timRadThreadTimer()) {
    radEnded_ = true;
    emit radEnded();
    return;
  }
  host_.RadTimer()->start();
}
