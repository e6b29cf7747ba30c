// The media tests run with a real QApplication on the offscreen platform and
// send their sound to SDL's disk driver, into a file of this process alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "sound_fixtures.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir audio_dir;
  if (!audio_dir.isValid()) return 2;
  soundtest::DiskOutput::use(audio_dir.path());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
