#pragma once
// Shared set-up of the dialog tests: a private application folder, fresh records, metric
// units, recorded message boxes and scripted file dialogs.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>
#include <deque>
#include <ostream>

#include "app/desktop/dialogs/DialogSupport.h"
#include "core/RecorderFrontEnd.h"
#include "tests/support/TestSupport.h"

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The next file dialogs answer these paths, in order ("" = cancelled).
  void QueueFile(const QString& path) { files_.push_back(path); }
  int fileDialogs = 0;
  FileDialogRequest lastRequest;  // what the last file dialog was asked to show

  testsupport::TempDir tmp;
  RecorderFrontEnd fe;

 private:
  std::deque<QString> files_;
};

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

template <class T>
T* Child(QWidget& parent, const char* name) {
  T* child = parent.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// The user replaces the whole text key by key.
inline void Type(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// The user replaces the whole text in one edit (a paste).
inline void Paste(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  edit->insert(text);
}
