#include "app/desktop/window/App.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "app/desktop/frontend/QtFrontEnd.h"
#include "app/desktop/view/PictureFile.h"
#include "app/desktop/view/ViewWidget.h"
#include "app/desktop/window/MainWindow.h"
#include "core/FileIO.h"
#include "core/FrontEnd.h"
#include "core/Units.h"

namespace {

QString g_title = "VORN Base";
constexpr int kVersion[3] = {2, 8, 8};

void ShowException(const char* what) {
  eah_Ask(what, "Error Message", MsgButtons::Ok, MsgIcon::Error, MsgResult::Ok);
}

// An exception out of an event handler is shown and the program goes on.
class VornApplication final : public QApplication {
 public:
  VornApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      ShowException(e.what());
    } catch (...) {
      ShowException("");
    }
    return false;
  }
};

// `--screenshot FILE`: grab the window once it is up, save it as PNG and quit.
QString TakeScreenshotOption(QStringList& args) {
  const int i = static_cast<int>(args.indexOf("--screenshot"));
  if (i < 0 || i + 1 >= args.size()) return {};
  const QString file = args[i + 1];
  args.remove(i, 2);
  return file;
}

}  // namespace

QString app_Title() { return g_title; }
void app_SetTitle(const QString& title) { g_title = title; }
QString app_TitleWithVersion() {
  return QString("VORN Base v%1.%2.%3").arg(kVersion[0]).arg(kVersion[1]).arg(kVersion[2]);
}

int app_Run(int argc, char** argv) {
  div_SetStartAppFilePath(argc > 0 ? argv[0] : "");
  VornApplication app(argc, argv);
  app_SetTitle("VORN Base");
  QtFrontEnd& frontEnd = qtfe_Instance();
  fe_Install(&frontEnd);

  QStringList args = QApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  const QString screenshot = TakeScreenshotOption(args);
  if (!screenshot.isEmpty()) {
    // Refused before the window starts, as the command line refuses its outputs: a pipe
    // (which would block the grab forever), a folder, a read-only file, the project itself.
    const std::string why =
        div_WhyNotOutput(screenshot.toStdString(), {args.join(' ').toStdString()}, true);
    if (!why.empty()) {
      std::fprintf(stderr, "vornbase --screenshot: %s\n", why.c_str());
      fe_Install(nullptr);
      return 2;
    }
    frontEnd.SetUnattended(true);
  }

  int rc = 0;
  try {
    TfrmMain window(args);
    if (!screenshot.isEmpty()) window.resize(1400, 900);  // the same picture on every machine
    window.show();
    if (!screenshot.isEmpty()) {
      // Once the window has its size and the project is open: frame the part, then grab.
      QTimer::singleShot(1500, &window, [&window] { View_ZoomAllModel(); });
      QTimer::singleShot(3000, &window, [&window, screenshot] {
        std::string error;
        const bool failed = !pic_SavePng(View_GrabWindow(&window), screenshot.toStdString(), error);
        if (failed) std::fprintf(stderr, "vornbase --screenshot: %s\n", error.c_str());
        QApplication::exit(failed ? 1 : 0);
      });
    }
    rc = QApplication::exec();
  } catch (const std::exception& e) {
    ShowException(e.what());
    rc = 1;
  } catch (...) {
    ShowException("");
    rc = 1;
  }
  fe_Install(nullptr);
  return rc;
}
