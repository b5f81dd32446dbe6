#pragma once
// A main window in a private application folder, with the Qt front end answering boxes
// from a script, and small helpers to reach its controls by name.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <cstring>
#include <memory>
#include <string>

#include "app/desktop/frontend/QtFrontEnd.h"
#include "app/desktop/window/MainWindow.h"
#include "app/desktop/window/RecentFiles.h"
#include "core/Units.h"
#include "model/PrebenchModel.h"
#include "tests/support/TestSupport.h"

// Offset of the first byte where the two differ (-1: equal), for short failure messages.
inline long FirstDifference(const std::vector<unsigned char>& a,
                            const std::vector<unsigned char>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// The record as the project file holds it (mesh pointers cleared).
inline std::vector<unsigned char> RecordImage(const BASE& b) {
  std::vector<unsigned char> bytes(sizeof(BASE));
  std::memcpy(bytes.data(), &b, sizeof(BASE));
  BASE* copy = reinterpret_cast<BASE*>(bytes.data());
  copy->surface = nullptr;
  copy->cylinder = nullptr;
  for (CHANNEL& c : copy->channel) c.mesh = nullptr;
  return bytes;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    div_SetAppFolder(dir.File("app"));
    Reopen_Clear();
    Metric = false;
    fe().ResetScript();
    fe().SetUnattended(true);
    fe_Install(&fe());
  }
  void TearDown() override {
    window.reset();
    fe_Install(nullptr);
    div_SetAppFolder("");
  }

  static QtFrontEnd& fe() { return qtfe_Instance(); }

  TfrmMain& Open(const QStringList& args = {}) {
    window = std::make_unique<TfrmMain>(args);
    // The project named on the command line is opened at first activation.
    window->FirstActivation();
    return *window;
  }
  // Ends the window as the program's exit does (writes the default files).
  void Close() { window.reset(); }

  QLineEdit* Edit(const char* name) {
    auto* e = window->findChild<QLineEdit*>(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
  }
  template <class T>
  T* Child(const char* name) {
    auto* w = window->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QAction* Action(const char* name) { return Child<QAction>(name); }
  // Replaces the text of an edit by typing, as a user does.
  void Type(const char* name, const QString& text) {
    QLineEdit* e = Edit(name);
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
  }
  void Click(const char* name) {
    auto* box = Child<QAbstractButton>(name);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  }
  // Answers the next file dialog with `path` (empty = Cancel).
  void AnswerFileDialog(const QString& path) {
    window->fileDialog = [path](QWidget*, const QString&, const QString&, const QString&,
                                const QString&, bool) { return path; };
  }
  BASE& Base() { return window->Model().base; }
  std::vector<QString> BoxTexts() const {
    std::vector<QString> texts;
    for (const auto& b : qtfe_Instance().shownBoxes) texts.push_back(b.text);
    return texts;
  }

  testsupport::TempDir dir;
  std::unique_ptr<TfrmMain> window;
};
