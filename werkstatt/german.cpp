/*
 * Switches the default locale to German and installs Qt's German translation from the program's
 * resources.
 */
#include "german.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace werkstatt {

bool speak_german(QCoreApplication& app) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  auto* qt = new QTranslator(&app);
  if (!qt->load(QStringLiteral(":/werkstatt/qt_de.qm"))) {
    // A translator that failed to load is freed rather than left owned by app.
    delete qt;
    return false;
  }
  return QCoreApplication::installTranslator(qt);
}

}  // namespace werkstatt
