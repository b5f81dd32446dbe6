#include "app/desktop/window/App.h"

#include <QApplication>
#include <QMainWindow>

int app_Run(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("VORN Base");
  QMainWindow window;
  window.setWindowTitle("VORN Base []");
  window.show();
  return QApplication::exec();
}
