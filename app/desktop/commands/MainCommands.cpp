/*
 * Connects the main window's buttons, menu items, offset edit and poll timers to the command
 * handlers, found by object name; a control that is missing is skipped. busy_ is shared by the
 * handlers. RunGuarded sets it and keeps an InputGuard on the window for the length of one job.
 * StatusMessage shows text in the status bar and also records it for LastEstimate.
 */
#include "app/desktop/commands/MainCommands.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "app/desktop/commands/CommandHost.h"
#include "app/desktop/commands/InputGuard.h"
#include "app/desktop/commands/ManualLocation.h"
#include "core/FrontEnd.h"

// The commands are a child of the host's window, so the window deletes them. The help folder is
// worked out once, from the executable's folder.
MainCommands::MainCommands(CommandHost& host)
    : QObject(host.Window()),
      host_(host),
      helpFolder_(QString::fromStdString(
          help_ManualFolder(QCoreApplication::applicationDirPath().toStdString()))) {
  setObjectName("mainCommands");
}

// host_ is bound to the object before ownedHost_ takes ownership. The object itself does not move,
// so the reference stays valid.
MainCommands::MainCommands(std::unique_ptr<CommandHost> host) : MainCommands(*host) {
  ownedHost_ = std::move(host);
}

MainCommands::~MainCommands() = default;

void MainCommands::Connect() {
  QMainWindow* w = host_.Window();
  auto button = [&](const char* name, void (MainCommands::*slot)()) {
    if (auto* b = w->findChild<QAbstractButton*>(name)) {
      // With Qt::UniqueConnection, calling Connect again adds no second connection, so a click
      // still runs its handler once.
      connect(b, &QAbstractButton::clicked, this, slot, Qt::UniqueConnection);
    }
  };
  auto action = [&](const char* name, void (MainCommands::*slot)()) {
    if (auto* a = w->findChild<QAction*>(name)) {
      connect(a, &QAction::triggered, this, slot, Qt::UniqueConnection);
    }
  };
  button("butCalcMilling", &MainCommands::butCalcMillingClick);
  button("butSimulate", &MainCommands::butSimulateClick);
  button("butPrebenchDXF", &MainCommands::butPrebenchDXFClick);
  button("butChannelContour", &MainCommands::butChannelContourClick);
  action("popPPPostproces", &MainCommands::popPPPostprocesClick);
  action("popPPEdit", &MainCommands::popPPEditClick);
  action("mnuFileExportSimu", &MainCommands::mnuFileExportSimuClick);
  action("mnuFileExportPrebench", &MainCommands::mnuFileExportClick);
  action("mnuHelp", &MainCommands::mnuHelpClick);
  action("mnuViewDeviation", &MainCommands::mnuViewDeviationClick);
  // The main part of the Post Process split button opens its menu, as the arrow does.
  if (auto* pp = w->findChild<QToolButton*>("butPP"); pp && pp->menu()) {
    connect(pp, &QToolButton::clicked, pp, &QToolButton::showMenu, Qt::UniqueConnection);
  }
  if (auto* ed = w->findChild<QLineEdit*>("edChannelOffset")) {
    connect(ed, &QLineEdit::textChanged, this, &MainCommands::edChannelOffsetChange,
            Qt::UniqueConnection);
  }
  // Both timers are single shot: their tick handlers restart them only while polling should go on.
  if (QTimer* t = host_.RadTimer()) {
    t->setSingleShot(true);
    connect(t, &QTimer::timeout, this, &MainCommands::timRadThreadTimer, Qt::UniqueConnection);
  }
  if (QTimer* t = host_.SimuTimer()) {
    t->setSingleShot(true);
    connect(t, &QTimer::timeout, this, &MainCommands::timSimuThreadTimer, Qt::UniqueConnection);
  }
}

// busy_ turns away a second job started while one runs, for example through events processed
// inside work. The guard's scope closes, removing its event filter, before busy_ is cleared.
bool MainCommands::RunGuarded(const std::function<void()>& work) {
  if (busy_) return false;
  busy_ = true;
  {
    InputGuard guard(host_.Window(), host_.View());
    work();
  }
  busy_ = false;
  return true;
}

void MainCommands::StatusMessage(const QString& text) {
  lastEstimate_ = text;
  if (QStatusBar* bar = host_.Window()->statusBar()) bar->showMessage(text);
}

void MainCommands::mnuHelpClick() { eah_ViewHTML(kManualFileName, helpFolder_.toStdString()); }
