/*
 * Drives the front-end calls (status-bar progress, message boxes, job progress bars and help-file
 * lookup) against a RecorderFrontEnd. The recorder keeps what each call would have shown and can
 * script Escape presses and answers to questions.
 */
#include <gtest/gtest.h>

#include "core/FrontEnd.h"
#include "core/RecorderFrontEnd.h"

// With 4 steps each step is worth 2500 of the 10000 scale, and the reported maximum is 7500.
// Position 2 gives 5000 and 3 gives 7500; 9 is clamped to step 4 and shows as 10000.
TEST(StatusProgress, ScalesToTenThousandAndClampsToN) {
  RecorderFrontEnd rec;
  pbarStatus_Init("Working", 4);
  ASSERT_EQ(rec.statusTexts.size(), 1u);
  EXPECT_EQ(rec.statusTexts[0], "Working");
  EXPECT_EQ(rec.statusMaxima[0], 7500);
  rec.statusPositions.clear();
  pbarStatus_Position(2);
  pbarStatus_Position(3);
  pbarStatus_Position(9);
  EXPECT_EQ(rec.statusPositions, (std::vector<int>{5000, 7500, 10000}));
  pbarStatus_Term();
  EXPECT_FALSE(rec.statusVisible);
}

// Zero steps shows no status at all. With 5 as second argument, position 7 records nothing, while
// position 10, a multiple of 5, records one position; both calls return false.
TEST(StatusProgress, ZeroStepsDoesNothingAndEveryFormSkips) {
  RecorderFrontEnd rec;
  pbarStatus_Init("Nothing", 0);
  EXPECT_TRUE(rec.statusTexts.empty());
  pbarStatus_Init("Work", 20);
  rec.statusPositions.clear();
  EXPECT_FALSE(pbarStatus_Position(7, 5));
  EXPECT_TRUE(rec.statusPositions.empty());
  EXPECT_FALSE(pbarStatus_Position(10, 5));
  EXPECT_EQ(rec.statusPositions.size(), 1u);
}

// The Escape scripted for the second poll is reported only by that call; the next call reports
// nothing.
TEST(StatusProgress, EscapeReportedByTheNextPosition) {
  RecorderFrontEnd rec;
  pbarStatus_Init("Work", 100);
  rec.PressEscapeAtPoll(2);
  EXPECT_FALSE(pbarStatus_Position(1));
  EXPECT_TRUE(pbarStatus_Position(2));
  EXPECT_FALSE(pbarStatus_Position(3));
}

TEST(Messages, ErrorBoxHasFixedCaptionAndIcon) {
  RecorderFrontEnd rec;
  eah_Message("Something failed");
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Error Message");
  EXPECT_EQ(rec.boxes[0].icon, MsgIcon::Error);
  EXPECT_EQ(rec.boxes[0].buttons, MsgButtons::Ok);
}

TEST(Messages, ScriptedAnswersThenDefault) {
  RecorderFrontEnd rec;
  rec.QueueAnswer(MsgResult::No);
  EXPECT_EQ(eah_Ask("Overwrite?", "Confirm", MsgButtons::YesNo, MsgIcon::Question, MsgResult::Yes),
            MsgResult::No);
  EXPECT_EQ(eah_Ask("Again?", "Confirm", MsgButtons::YesNo, MsgIcon::Question, MsgResult::Yes),
            MsgResult::Yes);
}

// Three bars take indices 0 to 2, so 3 and -1 record no position. Abort reports a pending Escape
// once and returns false on the following call.
TEST(JobBars, OutOfRangeIndicesAreIgnoredAndAbortReadsOnce) {
  RecorderFrontEnd rec;
  ShowBars("Calculating", 3);
  SetBarPos(0, 10);
  SetBarPos(3, 50);
  SetBarPos(-1, 50);
  EXPECT_EQ(rec.barsPositions.size(), 1u);
  rec.PressEscapeAtBarsPoll(1);
  EXPECT_TRUE(Abort());
  EXPECT_FALSE(Abort());
  CloseBars();
  EXPECT_EQ(rec.barsCloseCount, 1);
}

// The folder and file name are joined with a slash, and a missing file produces an error box
// naming the full path.
TEST(HelpFile, MissingFileNamesTheFullPath) {
  RecorderFrontEnd rec;
  eah_ViewHTML("HelpOnVORNBase.pdf", "/tmp");
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Help file not found (/tmp/HelpOnVORNBase.pdf)");
  EXPECT_EQ(rec.boxes[0].caption, "Error Message");
}
