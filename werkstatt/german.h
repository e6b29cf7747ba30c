// The Werkstatt speaks German, Qt's own dialogs and names of keys too.
#pragma once

class QCoreApplication;

namespace werkstatt {

// Makes German the application's language: the default locale, and Qt's
// German translation (file dialogs, message boxes' buttons, "Strg" for
// Ctrl in shortcuts) from Qt's translations folder. False when that
// translation is not there: Qt's own texts then stay English.
bool speak_german(QCoreApplication& app);

}  // namespace werkstatt
