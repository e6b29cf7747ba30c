// Window tests run on the offscreen platform with a real QApplication,
// with no sound card (SDL's dummy driver), at the device pixel ratio that
// --scale-factor=R asks for (QT_SCALE_FACTOR, fixed when the application
// starts).
#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
    qputenv("SDL_AUDIODRIVER", "dummy");
  constexpr const char* kScale = "--scale-factor=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], kScale, std::strlen(kScale)) == 0)
      qputenv("QT_SCALE_FACTOR", argv[i] + std::strlen(kScale));
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
