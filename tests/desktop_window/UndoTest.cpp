// Undo and Redo put back the exact record of each step.
#include <QRadioButton>
#include <cstring>

#include "app/desktop/view/ViewWidget.h"

#include "tests/desktop_window/WindowFixture.h"

TEST_F(WindowTest, UndoAndRedoRestoreTheExactRecordBytes) {
  Open(QStringList{QString::fromStdString(testsupport::SourcePath("samples/junction8.PRE"))});
  ASSERT_FALSE(window->ProjectFileName().isEmpty());
  EXPECT_FALSE(window->CanUndo());
  const auto s0 = RecordImage(Base());
  Click("cb4");
  const auto s1 = RecordImage(Base());
  Click("rbRoofTop");
  const auto s2 = RecordImage(Base());
  ASSERT_NE(s0, s1);
  ASSERT_NE(s1, s2);

  QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(FirstDifference(RecordImage(Base()), s1), -1);
  EXPECT_TRUE(Child<QRadioButton>("rbCone")->isChecked());
  window->Undo();
  EXPECT_EQ(FirstDifference(RecordImage(Base()), s0), -1);
  EXPECT_NE(Base().channel[3].mesh, nullptr);  // rebuilt with the inlet again
  EXPECT_FALSE(window->CanUndo());
  window->Undo();  // nothing left: no change
  EXPECT_EQ(FirstDifference(RecordImage(Base()), s0), -1);

  QTest::keyClick(Edit("edD"), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(FirstDifference(RecordImage(Base()), s1), -1);
  window->Redo();
  EXPECT_EQ(FirstDifference(RecordImage(Base()), s2), -1);
  EXPECT_FALSE(window->CanRedo());

  // A new edit after an undo drops the redo side.
  window->Undo();
  Type("edD", "11");
  EXPECT_FALSE(window->CanRedo());
  EXPECT_TRUE(window->Modified());
}

TEST_F(WindowTest, KeyboardShortcutsNeedOnlyCtrl) {
  Open();
  // The keys reach the view from anywhere in the window and leave the record alone; Ctrl+W
  // arms the zoom window.
  const auto before = RecordImage(Base());
  QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(window.get(), Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(FirstDifference(RecordImage(Base()), before), -1);
  auto* zoomWindow = Child<QAbstractButton>("bViewWindow");
  EXPECT_TRUE(zoomWindow->isChecked());
  EXPECT_EQ(zoomWindow->property("tag").toInt(), 1);
}
