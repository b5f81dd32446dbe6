// main() of the desktop tests: GoogleTest around one QApplication. Without a display the
// tests run on Qt's offscreen platform; under xvfb-run they get a real X server and GL.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

// A busy Xvfb now and then turns a new client away; Qt aborts the whole run on that, so wait
// until the server takes connections again.
void WaitForDisplay() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    if (ok) return;
    std::fprintf(stderr, "display %s refused a connection; trying again\n", std::getenv("DISPLAY"));
    usleep(100 * 1000);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) WaitForDisplay();
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
