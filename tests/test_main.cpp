// One main for every test program: a QApplication on the offscreen platform where
// the tests build windows, a QCoreApplication otherwise.
#include <gtest/gtest.h>

#ifdef ONDOLIN_WINDOW_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TestApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
