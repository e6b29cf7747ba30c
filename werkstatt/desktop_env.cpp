// The real dialogs and message boxes of the window, and how it starts the
// desktop's browser.
#include "werkstatt_window.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "form_support.h"
#include "toolkit.h"
#include "remembered.h"
#include "window_parts.h"

namespace werkstatt {
namespace {

// A question with a button that goes on (the default) and one that does
// not (Esc); true for the first.
bool ask_yes_no(const QString& question, const QString& yes, const QString& no) {
  // No standard buttons are given here, so the box holds only the two added below.
  QMessageBox box(QMessageBox::Question, QString::fromLatin1(kProgram), question, QMessageBox::NoButton,
                  tk::dialog_parent());
  box.setTextFormat(Qt::PlainText);
  auto* go_on = box.addButton(yes, QMessageBox::AcceptRole);
  auto* stop = box.addButton(no, QMessageBox::RejectRole);
  box.setDefaultButton(go_on);
  box.setEscapeButton(stop);
  box.exec();
  // Any ending but the first button, Esc included, gives false.
  return box.clickedButton() == go_on;
}

// A plain-text message with an OK button.
void tell(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QString::fromLatin1(kProgram), text, QMessageBox::Ok, tk::dialog_parent());
  // Plain text shows file names and messages literally rather than reading them as rich text.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

// The env keeps a pointer to stubs, so stubs must outlive the returned WindowEnv. Every file
// dialog below is Qt's own widget dialog, not the desktop's native one. Each returns an empty
// string when cancelled.
WindowEnv desktop_env(const Stubs& stubs) {
  WindowEnv env;
  env.stubs = &stubs;
  env.ask_open = [](bool picture_only, const QString& folder) {
    return QFileDialog::getOpenFileName(
        tk::dialog_parent(),
        picture_only ? QStringLiteral("Neue Show aus einem Bild") : QStringLiteral("Öffnen"),
        folder,
        picture_only ? QStringLiteral("Bilder (*.jpg *.jpeg *.png *.gif *.bmp);;Alle Dateien (*)")
                     : QStringLiteral("Bilder und Shows (*);;Bilder (*.jpg *.jpeg *.png *.gif *.bmp)"),
        nullptr, QFileDialog::DontUseNativeDialog);
  };
  env.ask_sound = [](const QString& folder) {
    return QFileDialog::getOpenFileName(
        tk::dialog_parent(), QStringLiteral("Klang wählen"), folder,
        QStringLiteral("MIDI und MP3 (*.mid *.midi *.mp3);;Alle Dateien (*)"), nullptr,
        QFileDialog::DontUseNativeDialog);
  };
  // `what` picks the title and filter: Page asks for .html, any other value for a show with the
  // filter (*).
  env.ask_save_path = [](const QString& proposal, Saving what) {
    const bool page = what == Saving::Page;
    return QFileDialog::getSaveFileName(
        tk::dialog_parent(), page ? QStringLiteral("Als Webseite speichern") : QStringLiteral("Show speichern"),
        proposal, page ? QStringLiteral("Webseiten (*.html)") : QStringLiteral("Shows (*)"), nullptr,
        QFileDialog::DontUseNativeDialog);
  };
  env.ask_save_changes = [] {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kProgram),
                    QStringLiteral("Änderungen speichern?"), QMessageBox::NoButton,
                    tk::dialog_parent());
    auto* save = box.addButton(QStringLiteral("&Speichern"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("&Verwerfen"), QMessageBox::DestructiveRole);
    auto* cancel = box.addButton(QStringLiteral("&Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    // The answer is QMessageBox's standard button value as an int, so callers compare it with
    // Save, Discard and Cancel.
    if (box.clickedButton() == save)
      return int(QMessageBox::Save);
    // Once Save and Cancel are excluded, the only other added button is Verwerfen, so any
    // remaining clicked button means discard.
    if (box.clickedButton() && box.clickedButton() != cancel)
      return int(QMessageBox::Discard);
    return int(QMessageBox::Cancel);  // also a box closed without an answer
  };
  env.ask_open_rescued = [](const QString& question) {
    return ask_yes_no(question, QStringLiteral("Gesicherte &öffnen"), QStringLiteral("&Nein"));
  };
  env.error_box = [](const QString& text) { tell(QMessageBox::Warning, text); };
  // The show file is started as a program with no arguments.
  env.start_preview = [](QProcess& p, const QString& show) { p.start(show, {}); };
  env.start_browser = [](QProcess& p, const QString& page) {
    // xdg-open hands the page to the desktop's default handler. The process runs with the
    // environment desktop_environment() returns, in place of this process's own.
    p.setProgram(QStringLiteral("xdg-open"));
    p.setArguments({page});
    p.setProcessEnvironment(desktop_environment());
    p.start();
  };
  env.ask_go_on = [](const QString& question) {
    return ask_yes_no(question, QStringLiteral("&Trotzdem speichern"), QStringLiteral("&Abbrechen"));
  };
  env.note_box = [](const QString& text) { tell(QMessageBox::Information, text); };
  // The settings file's path is taken once, when the env is made.
  env.settings_file = settings_file();
  return env;
}


}  // namespace werkstatt
