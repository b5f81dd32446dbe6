// Undo and Redo on the window: each step puts a whole record back and rebuilds.
#include <QAction>

#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/EditHistory.h"
#include "app/desktop/window/MainWindow.h"
#include "cam/MillingResults.h"
#include "model/PrebenchModel.h"

void TfrmMain::HistoryReset() {
  history_->Reset(model_->base);
  mnuEditUndo->setEnabled(false);
  mnuEditRedo->setEnabled(false);
}

void TfrmMain::HistoryRecord() {
  history_->Record(model_->base);
  mnuEditUndo->setEnabled(history_->CanUndo());
  mnuEditRedo->setEnabled(history_->CanRedo());
}

void TfrmMain::HistoryMarkSaved() { history_->MarkSaved(model_->base); }

bool TfrmMain::CanUndo() const { return history_->CanUndo(); }
bool TfrmMain::CanRedo() const { return history_->CanRedo(); }
void TfrmMain::Undo() { HistoryRestore(true); }
void TfrmMain::Redo() { HistoryRestore(false); }

void TfrmMain::HistoryRestore(bool undo) {
  if (updating_) return;
  const bool moved = undo ? history_->Undo(model_->base) : history_->Redo(model_->base);
  if (!moved) return;
  // The record is the source here: show it, then rebuild without reading the controls
  // back, so the step restores exactly the bytes it recorded.
  wireContour_.clear();
  results_->ClearResults(false);
  SetData();
  TypeDependentControls();
  if (model_->CanRebuild()) {
    DrawSketch();
    model_->MakeSurface();
  }
  modified_ = !history_->AtSaved();
  SetCaption();
  View_Redraw();
  mnuEditUndo->setEnabled(history_->CanUndo());
  mnuEditRedo->setEnabled(history_->CanRedo());
}
