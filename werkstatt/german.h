// The Werkstatt speaks German, Qt's own dialogs and names of keys too.
#pragma once

class QCoreApplication;

namespace werkstatt {

// Makes German the application's language: the default locale, and the
// German of Qt's own texts (file dialogs, message boxes' buttons, "Strg"
// for Ctrl in shortcuts) from translations/qt_de.ts, which the program
// carries. False when that translation cannot be installed: Qt's own texts
// then stay English.
bool speak_german(QCoreApplication& app);

}  // namespace werkstatt
