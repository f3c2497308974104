// Test entry of the language runs: the application starts as the monitor
// does, taking the language of the user's locale from the environment the
// run gives it (LANG, LANGUAGE), before any window is made.
#include <QApplication>
#include <gtest/gtest.h>

#include "ui_statview/user_language.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "CST-8");
  QApplication app(argc, argv);
  ui_statview::useUserLanguage();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
