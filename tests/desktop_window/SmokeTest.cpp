// The desktop library links and a QApplication is up for every desktop test.
#include <gtest/gtest.h>

#include <QApplication>

TEST(DesktopHarness, ApplicationExists) { EXPECT_NE(QApplication::instance(), nullptr); }
