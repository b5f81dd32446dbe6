// The change cycle every input runs: read the controls into the record, rebuild the model,
// record the step for Undo and redraw. It sits above the record mapping and the edit
// history, which never call back into it.
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/MainWindow.h"
#include "cam/MillingResults.h"
#include "model/PrebenchModel.h"

void TfrmMain::InputChanged(QObject* sender) {
  if (updating_) return;
  wireContour_.clear();
  results_->ClearResults(false);
  TypeDependentControls();
  GetData();
  if (!model_->CanRebuild()) {
    if (sender != nullptr) HistoryRecord();
    return;
  }
  RebuildAndShow(sender);
}

void TfrmMain::RebuildAndShow(QObject* sender) {
  DrawSketch();
  model_->MakeSurface();
  modified_ = sender != nullptr;
  setWindowModified(modified_);
  if (sender != nullptr) {
    HistoryRecord();
    View_Redraw();
  }
}
