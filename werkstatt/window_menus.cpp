// The window's menus and actions, the help and the about box.
#include "werkstatt_window.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QUndoStack>

#include "about.h"
#include "picture_view.h"

namespace werkstatt {
namespace {

// help_text() turns each blank line ("\n\n") in this text into a new paragraph, so a further
// paragraph in the help is one more blank line here.
const char* const kHelpIntro =
    "Tormelin-Werkstatt: eine Show aus einem Panoramabild machen.\n\n"
    "Ein Klick mit der linken Maustaste auf das Bild setzt den nächsten freien Hotspot; "
    "sein Text kann sofort getippt werden. Hotspots lassen sich mit der Maus verschieben.";

// The keys and what they do, as the help lists them.
const char* const kHelpKeys[][2] = {
    {"Strg+N", "Neue Show aus einem Bild"},
    {"Strg+O", "Bild oder Show öffnen"},
    {"Strg+S", "Speichern"},
    {"Strg+Umschalt+S", "Speichern unter…"},
    {"Strg+P, F5", "Vorschau"},
    {"Strg+Z", "Rückgängig"},
    {"Strg+Umschalt+Z, Strg+Y", "Wiederholen"},
    {"Entf", "Gewählten Hotspot entfernen"},
    {"Pfeiltasten", "Gewählten Hotspot um einen Bildpunkt verschieben"},
    {"Umschalt+Pfeiltasten", "… um zehn Bildpunkte"},
    {"Rechte Maustaste auf einem Hotspot", "Text bearbeiten oder entfernen"},
    {"+ / − / 0", "Vergrößern / Verkleinern / Einpassen"},
    {"1", "Originalgröße: ein Bildpunkt je Bildschirmpunkt"},
    {"Mausrad", "Vergrößern und verkleinern"},
    {"Rechte oder mittlere Maustaste ziehen", "Bild verschieben"},
    {"F1", "Diese Hilfe"},
    {"Strg+Q", "Beenden"},
};

// The help as rich text: the keys in a table of two columns.
QString help_text() {
  // The text is escaped before the blank lines are replaced, so the inserted </p><p> tags stay
  // markup while any < or & in the text shows literally: "A\n\nB" becomes "<p>A</p><p>B</p>".
  QString t = QStringLiteral("<p>") +
              QString::fromUtf8(kHelpIntro).toHtmlEscaped().replace(QStringLiteral("\n\n"),
                                                                     QStringLiteral("</p><p>")) +
              QStringLiteral("</p><table cellspacing=\"0\" cellpadding=\"2\">");
  // Each row of kHelpKeys gives one table row, with the keys on the left and what they do on the
  // right; both are escaped, and nowrap keeps each description on one line.
  for (const auto& [keys, what] : kHelpKeys)
    t += QStringLiteral("<tr><td style=\"padding-right:16px\">%1</td>"
                        "<td style=\"white-space:nowrap\">%2</td></tr>")
             .arg(QString::fromUtf8(keys).toHtmlEscaped(), QString::fromUtf8(what).toHtmlEscaped());
  // This closes the table opened above; show_help() shows the result as rich text.
  return t + QStringLiteral("</table>");
}

// A slot's text: Ctrl+Z and its kin go to the window's undo, which also

}  // namespace

// The action's parent is the window and its object name comes from `name`. Adding it to the window
// as well as the menu ties its shortcuts to the window, so with Qt::WindowShortcut they fire while
// the window is active. The action is returned so callers can change it later, as
// build_edit_menu() does.
QAction* WerkstattWindow::add_action(QMenu* menu, const char* name, const QString& text,
                                     const QList<QKeySequence>& keys, const std::function<void()>& run) {
  auto* a = new QAction(text, this);
  a->setObjectName(QString::fromLatin1(name));
  a->setShortcuts(keys);
  a->setShortcutContext(Qt::WindowShortcut);
  // With the window as context, the connection ends when the window is destroyed.
  connect(a, &QAction::triggered, this, run);
  menu->addAction(a);
  addAction(a);
  return a;
}

// The order of these calls is the order of the menus in the bar, from left to right.
void WerkstattWindow::build_menus() {
  build_file_menu();
  build_edit_menu();
  build_view_menu();
  build_help_menu();
}

void WerkstattWindow::build_file_menu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
  // "Neu" and "Öffnen" differ only in the flag passed to ask_open(). An empty path means the
  // dialog was cancelled, and then nothing opens.
  add_action(file, "new", QStringLiteral("&Neu…"), {QKeySequence::New}, [this] {
    if (const QString p = env_.ask_open(true, dialog_folder()); !p.isEmpty())
      open_file(p);
  });
  add_action(file, "open", QStringLiteral("Ö&ffnen…"), {QKeySequence::Open}, [this] {
    if (const QString p = env_.ask_open(false, dialog_folder()); !p.isEmpty())
      open_file(p);
  });
  // recent_menu_ is kept as a member so show_recent() can fill it again later; the call below
  // fills it for the first time.
  recent_menu_ = file->addMenu(QStringLiteral("&Zuletzt geöffnet"));
  recent_menu_->setObjectName(QStringLiteral("recent"));
  show_recent();
  file->addSeparator();
  add_action(file, "save", QStringLiteral("&Speichern"), {QKeySequence::Save}, [this] { save(); });
  add_action(file, "saveAs", QStringLiteral("Speichern &unter…"),
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, [this] { save_as(); });
  add_action(file, "savePage", QStringLiteral("Als &Webseite speichern…"), {}, [this] { save_page(); });
  file->addSeparator();
  add_action(file, "preview", QStringLiteral("&Vorschau"),
      {QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_F5)}, [this] { preview(); });
  add_action(file, "browserView", QStringLiteral("Im &Browser ansehen"), {}, [this] { browser_view(); });
  file->addSeparator();
  // Quitting calls close(), so it takes the same path as closing the window by its title bar.
  add_action(file, "quit", QStringLiteral("&Beenden"), {QKeySequence(Qt::CTRL | Qt::Key_Q)},
      [this] { close(); });
}

void WerkstattWindow::build_edit_menu() {
  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
  // "Rückgängig: Hotspot 1 setzen", and only "Rückgängig" with nothing to undo.
  QUndoStack* stack = model_.undo_stack();
  // The stack pointer is captured by value. While busy() is true, the shortcut does nothing and
  // the history stays as it is.
  QAction* undo = add_action(edit, "undo", QStringLiteral("&Rückgängig"), {QKeySequence(Qt::CTRL | Qt::Key_Z)},
                      [this, stack] {
                               if (!busy())
                                 stack->undo();
                             });
  QAction* redo = add_action(edit, "redo", QStringLiteral("&Wiederholen"),
                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                      [this, stack] {
                               if (!busy())
                                 stack->redo();
                             });
  // named() builds one text slot per action. With the verb "&Rückgängig" and the stack text
  // "Hotspot 1 setzen", the slot sets "&Rückgängig: Hotspot 1 setzen"; an empty text gives the
  // bare verb, mnemonic included.
  const auto named = [](QAction* a, const QString& verb) {
    return [a, verb](const QString& what) { a->setText(what.isEmpty() ? verb : verb + QStringLiteral(": ") + what); };
  };
  // The action is the context of each connection, so the connections end when the action is
  // destroyed.
  connect(stack, &QUndoStack::undoTextChanged, undo, named(undo, QStringLiteral("&Rückgängig")));
  connect(stack, &QUndoStack::redoTextChanged, redo, named(redo, QStringLiteral("&Wiederholen")));
  connect(stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
  connect(stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
  // The stack reports canUndo and canRedo only when they change, so both actions start disabled to
  // match a stack with nothing to undo or redo.
  undo->setEnabled(false);
  redo->setEnabled(false);
  edit->addSeparator();
  add_action(edit, "remove", QStringLiteral("Hotspot &entfernen"), {QKeySequence(Qt::Key_Delete)},
      [this] { remove_selected(); });
}

void WerkstattWindow::build_view_menu() {
  QMenu* view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
  // Both '+' and '=' zoom in by one step and '−' zooms out by one. These single keys have no
  // modifier.
  add_action(view, "zoomIn", QStringLiteral("&Vergrößern"), {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)},
      [this] { view_->zoom_by(1); });
  add_action(view, "zoomOut", QStringLiteral("Ver&kleinern"), {QKeySequence(Qt::Key_Minus)},
      [this] { view_->zoom_by(-1); });
  // '0' fits the picture to the view, and '1' shows it at one picture pixel per screen pixel.
  add_action(view, "fit", QStringLiteral("&Einpassen"), {QKeySequence(Qt::Key_0)}, [this] { view_->fit(); });
  add_action(view, "actualSize", QStringLiteral("&Originalgröße"), {QKeySequence(Qt::Key_1)},
      [this] { view_->actual_size(); });
}

// One item a line: a further help item is one more add_action() here.
void WerkstattWindow::build_help_menu() {
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
  add_action(help, "help", QStringLiteral("&Tasten und Bedienung"), {QKeySequence(Qt::Key_F1)},
      [this] { show_help(); });
  // The last two help items have no shortcut.
  add_action(help, "makerPage", QStringLiteral("Werkstatt als &Webseite (für jeden Computer)"), {},
      [this] { open_maker_page(); });
  add_action(help, "about", QStringLiteral("Ü&ber Tormelin-Werkstatt"), {}, [this] { show_about(); });
}

// The menu for hotspot `i` deletes itself when closed, so the caller only shows it. It selects `i`
// before returning, so the hotspot shows as chosen while the menu is open. `i` is captured by
// value and stays fixed for the menu's life.
QMenu* WerkstattWindow::marker_menu(int i) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("markerMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Editing the text selects the hotspot, focuses its text field and puts the cursor at the end,
  // so typing adds to the text.
  QAction* edit_text = menu->addAction(QStringLiteral("Text &bearbeiten"), this, [this, i] {
    select(i);
    QPlainTextEdit* text = slot_text(i);
    text->setFocus(Qt::OtherFocusReason);
    text->moveCursor(QTextCursor::End);
  });
  edit_text->setObjectName(QStringLiteral("markerEditText"));
  // Removing goes to model_.remove(i) directly, by index, not through the selection.
  QAction* remove = menu->addAction(QStringLiteral("&Entfernen"), this, [this, i] { model_.remove(i); });
  remove->setObjectName(QStringLiteral("markerRemove"));
  select(i);
  return menu;
}

// The about text is shown as plain text, so it is never read as markup.
void WerkstattWindow::show_about() {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Über Tormelin-Werkstatt"), about_text(),
                  QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("about"));
  box.setTextFormat(Qt::PlainText);
  box.setIconPixmap(windowIcon().pixmap(64, 64));
  // The details hold the program's own licence, followed by the carried licences when there are
  // any. With none, the informative text says that this build runs on the system's libraries.
  QString details = QStringLiteral("Tormelin\n\n") + own_licence();
  if (const QString carried = carried_licences(); !carried.isEmpty())
    details += QStringLiteral("\n\nMitgebracht:\n\n") + carried;
  else  // the development program
    box.setInformativeText(QStringLiteral("Diese Fassung läuft auf den Bibliotheken des Systems."));
  box.setDetailedText(details);
  box.exec();
}

// Unlike the about box, the help is rich text, because help_text() builds HTML.
void WerkstattWindow::show_help() {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Hilfe – Tormelin-Werkstatt"),
                  help_text(), QMessageBox::Ok, this);
  box.setTextFormat(Qt::RichText);
  box.exec();
}

}  // namespace werkstatt
