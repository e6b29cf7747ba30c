#include "werkstatt_window.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "about.h"
#include "band_scale.h"
#include "end_signals.h"
#include "form_support.h"
#include "launcher_env.h"
#include "mci.h"
#include "payload.h"
#include "picture_view.h"
#include "show_io.h"
#include "sound_font.h"
#include "web_show.h"

namespace werkstatt {
namespace {

constexpr int kPreviewSide = 2560;     // the drawn copy's longest side at most, pixels,
                                       // or the screen's longest side in device pixels
constexpr int kListenPollMs = 250;     // how often the end of a played sound is looked for
constexpr int kPreviewEndMs = 3000;    // a preview's time to end on SIGTERM before it is killed
constexpr int kKeptNames = 20;         // numbered names tried for the unsaved changes
// The small screen that every hotspot text should fit on, pixels, and
// what a desktop takes of its height (title bar and panel).
constexpr QSize kSmallScreen(1366, 768);
constexpr int kDesktopTakes = 60;
constexpr QSize kWindowSize(1200, 760);  // the window's size at the start, pixels
constexpr int kTitleBar = 40;            // what a title bar may take of the screen's height, pixels
constexpr const char* kProgram = "Tormelin-Werkstatt";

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
  QString t = QStringLiteral("<p>") +
              QString::fromUtf8(kHelpIntro).toHtmlEscaped().replace(QStringLiteral("\n\n"),
                                                                     QStringLiteral("</p><p>")) +
              QStringLiteral("</p><table cellspacing=\"0\" cellpadding=\"2\">");
  for (const auto& [keys, what] : kHelpKeys)
    t += QStringLiteral("<tr><td style=\"padding-right:16px\">%1</td>"
                        "<td style=\"white-space:nowrap\">%2</td></tr>")
             .arg(QString::fromUtf8(keys).toHtmlEscaped(), QString::fromUtf8(what).toHtmlEscaped());
  return t + QStringLiteral("</table>");
}

// A slot's text: Ctrl+Z and its kin go to the window's undo, which also
// holds the text changes.
class SlotText : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  std::function<void()> on_focus;  // the text gets the keyboard

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QPlainTextEdit::focusInEvent(e);
    if (on_focus)
      on_focus();
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->matches(QKeySequence::Undo) || k->matches(QKeySequence::Redo) ||
          k->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
        e->ignore();
        return true;
      }
    }
    return QPlainTextEdit::event(e);
  }
};

QString position_text(const Slot& s) {
  if (!s.used)
    return QStringLiteral("frei");
  return QStringLiteral("X %1   Y %2").arg(double(s.x)).arg(double(s.y));
}

}  // namespace

// One slot in the list: its number, position, remove button and text.
class SlotRow : public QFrame {
 public:
  SlotRow(int i, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setObjectName(QStringLiteral("row"));
    setFocusPolicy(Qt::ClickFocus);  // Entf then removes this slot
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    number = new QLabel(QString::number(i + 1), this);
    number->setAlignment(Qt::AlignCenter);
    number->setFixedSize(22, 18);
    number->setStyleSheet(QStringLiteral("background:#ff0000; color:black; font-weight:bold;"));
    position = new QLabel(this);
    remove = new QToolButton(this);
    remove->setText(QStringLiteral("✕"));
    remove->setToolTip(QStringLiteral("Hotspot entfernen (Entf)"));
    remove->setAutoRaise(true);
    text = new SlotText(this);
    text->setObjectName(QStringLiteral("slot%1").arg(i + 1));
    text->setUndoRedoEnabled(false);
    text->setTabChangesFocus(true);
    text->setPlaceholderText(QStringLiteral("Text des Hotspots"));
    text->setFixedHeight(text->fontMetrics().lineSpacing() * 3 + 10);
    fit = new QLabel(this);
    fit->setObjectName(QStringLiteral("fit%1").arg(i + 1));
    fit->setWordWrap(true);
    fit->setStyleSheet(QStringLiteral("color:#8a4b00;"));
    fit->hide();
    grid->addWidget(number, 0, 0);
    grid->addWidget(position, 0, 1);
    grid->addWidget(remove, 0, 2);
    grid->addWidget(text, 1, 0, 1, 3);
    grid->addWidget(fit, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
  }

  // Whether the text fits the popup of a small screen, as the viewers show it.
  void show_fit(form::PopupFit how) {
    fit->setText(how == form::PopupFit::Scrolls
                     ? QStringLiteral("Zu lang für einen Bildschirm von %1 × %2: die Show zeigt den "
                                      "Text dort breiter und nur mit dem Mausrad ganz.")
                           .arg(kSmallScreen.width())
                           .arg(kSmallScreen.height())
                     : QStringLiteral("Zu lang für einen Bildschirm von %1 × %2: die Show zeigt den "
                                      "Text dort breiter.")
                           .arg(kSmallScreen.width())
                           .arg(kSmallScreen.height()));
    fit->setVisible(how != form::PopupFit::AsDesigned && !text->isHidden());
  }

  // The slot's content; its text only when the model's differs from what
  // is typed (an undo, a refused key), so that typing is never overwritten.
  void show_slot(const Slot& s) {
    position->setText(position_text(s));
    remove->setVisible(s.used);
    text->setVisible(s.used);
    if (text->toPlainText() != s.text) {
      const QSignalBlocker block(text);
      text->setPlainText(s.text);
      text->moveCursor(QTextCursor::End);
    }
  }

  void show_selected(bool selected) {
    if (property("selected").toBool() == selected)
      return;
    setStyleSheet(selected ? QStringLiteral("QFrame#row{background:#dbe8f7;}") : QString());
    setProperty("selected", selected);
  }

  QLabel* number;
  QLabel* position;
  QToolButton* remove;
  SlotText* text;
  QLabel* fit;  // when the text does not fit a small screen's popup
  std::function<void()> on_press;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (on_press)
      on_press();
    QFrame::mousePressEvent(e);
  }
};

namespace {

// The desktop's environment for programs the Werkstatt starts for the
// maker (the browser): without what the portable launcher set for the
// Werkstatt's own libraries and plugins.
QProcessEnvironment desktop_environment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (env.contains(QStringLiteral("TORMELIN_RUNTIME")))
    for (const char* name : launcher::kLauncherVariables)
      env.remove(QString::fromLatin1(name));
  return env;
}

// A new folder of the user's own (mode 0700) in the temporary directory,
// its name starting with `prefix`; empty when none can be made.
QString private_folder(const char* prefix) {
  const QByteArray temp = payload::TempDir();
  QByteArray dir = temp + prefix + "XXXXXX";
  if (temp.isEmpty() || !::mkdtemp(dir.data()))
    return {};
  return QFile::decodeName(dir);
}

// The part of a picture of `size` that a viewer of `kind` shows at its
// smallest size on a small screen, where a popup must fit: at least as wide
// (wide shows) or as high (tall shows) as the screen.
QSize small_screen_part(QSize size, Kind kind) {
  const QSize screen(kSmallScreen.width(), kSmallScreen.height() - kDesktopTakes);
  if (size.isEmpty())
    return screen;
  const double scale = kind == Kind::Wide ? std::max(1.0, double(screen.width()) / size.width())
                                          : std::max(1.0, double(screen.height()) / size.height());
  return QSize(std::min(screen.width(), int(size.width() * scale)),
               std::min(screen.height(), int(size.height() * scale)));
}

// What the maker should know before a picture of `size` goes into a web page.
QString page_size_note(QSize size) {
  const QSize page = show::web_size(size);
  if (page == size)
    return {};
  return QStringLiteral("Das Bild hat %1 Megapixel. Browser brauchen für so große Bilder viele "
                        "Sekunden und Gigabytes: die Webseite zeigt es mit %2 Megapixeln (%3 x %4 "
                        "Pixel). Die Show selbst behält das ganze Bild.")
      .arg(std::llround(static_cast<double>(size.width()) * size.height() / 1e6))
      .arg(show::kWebMaxPixels / 1000000)
      .arg(page.width())
      .arg(page.height());
}

}  // namespace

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
  env.ask_save_path = [](const QString& proposal) {
    return QFileDialog::getSaveFileName(tk::dialog_parent(), QStringLiteral("Show speichern"),
                                        proposal, QString(), nullptr,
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
    if (box.clickedButton() == save)
      return int(QMessageBox::Save);
    if (box.clickedButton() && box.clickedButton() != cancel)
      return int(QMessageBox::Discard);
    return int(QMessageBox::Cancel);  // also a box closed without an answer
  };
  env.ask_open_rescued = [](const QString& question) {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kProgram), question,
                    QMessageBox::NoButton, tk::dialog_parent());
    box.setTextFormat(Qt::PlainText);
    auto* open = box.addButton(QStringLiteral("Gesicherte &öffnen"), QMessageBox::AcceptRole);
    auto* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::RejectRole);
    box.setDefaultButton(open);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == open;
  };
  env.error_box = [](const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kProgram), text, QMessageBox::Ok,
                    tk::dialog_parent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };
  env.start_preview = [](QProcess& p, const QString& show) { p.start(show, {}); };
  env.open_in_browser = [](const QString& page) {
    QProcess p;
    p.setProgram(QStringLiteral("xdg-open"));
    p.setArguments({page});
    p.setProcessEnvironment(desktop_environment());
    p.startDetached();
  };
  env.note_box = [](const QString& text) {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(kProgram), text, QMessageBox::Ok,
                    tk::dialog_parent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
  };
  env.settings_file = settings_file();
  return env;
}

WerkstattWindow::WerkstattWindow(WindowEnv env)
    : env_(std::move(env)), remembered_(env_.settings_file) {
  setWindowIcon(form::program_icon());
  setAcceptDrops(true);
  view_ = new PictureView(this);
  auto* split = new QSplitter(this);
  split->addWidget(view_);
  build_panel();
  split->addWidget(findChild<QScrollArea*>(QStringLiteral("panel")));
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setChildrenCollapsible(false);
  setCentralWidget(split);

  status_ = new QLabel(this);
  status_->setTextFormat(Qt::PlainText);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 0);
  progress_->setMaximumWidth(180);
  progress_->hide();
  statusBar()->addWidget(status_, 1);
  statusBar()->addPermanentWidget(progress_);
  listen_timer_ = new QTimer(this);
  listen_timer_->setInterval(kListenPollMs);
  connect(listen_timer_, &QTimer::timeout, this, [this] {
    if (media::mci_length() > 0 && media::mci_position() >= media::mci_length())
      stop_listening();
  });

  build_actions();
  connect(view_, &PictureView::clicked, this, &WerkstattWindow::place_at);
  connect(view_, &PictureView::markerPressed, this, [this](int i) {
    select(i);
    view_->setFocus(Qt::MouseFocusReason);  // Entf then removes it
  });
  connect(view_, &PictureView::markerMoved, this, [this](int i, QPointF p) { model_.move(i, p); });
  connect(view_, &PictureView::markerMenu, this, [this](int i, QPoint at) { marker_menu(i)->popup(at); });
  connect(view_, &PictureView::arrowStep, this, [this](QPoint step) { model_.step(selected_, step, arrow_run_); });
  connect(view_, &PictureView::arrowsEnded, this, [this] { ++arrow_run_; });
  connect(view_, &PictureView::zoomChanged, this, [this](double z) {
    if (model_.has_picture())
      say(QStringLiteral("Zoom %1 %").arg(std::lround(z * 100)));
  });
  connect(&model_, &ShowModel::reset, this, &WerkstattWindow::on_reset);
  connect(&model_, &ShowModel::slotChanged, this, &WerkstattWindow::on_slot);
  connect(&model_, &ShowModel::soundChanged, this, &WerkstattWindow::on_sound);
  connect(&model_, &ShowModel::modeChanged, this, &WerkstattWindow::on_mode);
  connect(&model_, &ShowModel::kindChanged, this, &WerkstattWindow::on_mode);
  connect(&model_, &ShowModel::modifiedChanged, this, &WerkstattWindow::update_title);
  on_reset();
  say(QStringLiteral("Öffnen Sie ein Panoramabild (Strg+N) oder eine Show (Strg+O), "
                     "oder ziehen Sie eines ins Fenster."));
  // Its size, but on a small screen no larger than the screen leaves room
  // for (with the title bar).
  QSize size = kWindowSize;
  if (const QScreen* on = screen())
    size = size.boundedTo(on->availableGeometry().size() - QSize(0, kTitleBar));
  resize(size);
}

WerkstattWindow::~WerkstattWindow() {
  // The children go after this body: one losing the focus then (the view)
  // must not call back into a window that is no longer there.
  for (QObject* child : findChildren<QObject*>())
    child->disconnect(this);
  if (loader_)
    loader_->wait();
  stop_listening();
  end_preview();
  for (const QString& dir : page_dirs_)
    QDir(dir).removeRecursively();
}

void WerkstattWindow::build_panel() {
  auto* panel = new QWidget;
  auto* box = new QVBoxLayout(panel);

  auto* kind_box = new QGroupBox(QStringLiteral("Art der Show"), panel);
  auto* kind_layout = new QVBoxLayout(kind_box);
  kind_wide_ = new QRadioButton(QStringLiteral("Breit: Tormelin (waagerecht)"), kind_box);
  kind_tall_ = new QRadioButton(QStringLiteral("Hoch: Tormelin-vertikal (senkrecht)"), kind_box);
  kind_layout->addWidget(kind_wide_);
  kind_layout->addWidget(kind_tall_);
  connect(kind_wide_, &QRadioButton::clicked, this, [this] { model_.set_kind(Kind::Wide); });
  connect(kind_tall_, &QRadioButton::clicked, this, [this] { model_.set_kind(Kind::Tall); });

  auto* mode_box = new QGroupBox(QStringLiteral("Start"), panel);
  auto* mode_layout = new QHBoxLayout(mode_box);
  mode_k_ = new QRadioButton(mode_box);
  mode_a_ = new QRadioButton(mode_box);
  mode_layout->addWidget(mode_k_);
  mode_layout->addWidget(mode_a_);
  connect(mode_k_, &QRadioButton::clicked, this, [this] { model_.set_start_mode('K'); });
  connect(mode_a_, &QRadioButton::clicked, this, [this] { model_.set_start_mode('A'); });

  auto* sound_box = new QGroupBox(QStringLiteral("Klang"), panel);
  auto* sound_layout = new QGridLayout(sound_box);
  sound_name_ = new QLabel(sound_box);
  sound_name_->setTextFormat(Qt::PlainText);
  auto* choose = new QPushButton(QStringLiteral("Wählen…"), sound_box);
  sound_listen_ = new QPushButton(QStringLiteral("▶ Anhören"), sound_box);
  sound_remove_ = new QPushButton(QStringLiteral("Entfernen"), sound_box);
  sound_layout->addWidget(sound_name_, 0, 0, 1, 3);
  sound_layout->addWidget(choose, 1, 0);
  sound_layout->addWidget(sound_listen_, 1, 1);
  sound_layout->addWidget(sound_remove_, 1, 2);
  connect(choose, &QPushButton::clicked, this, &WerkstattWindow::choose_sound);
  connect(sound_listen_, &QPushButton::clicked, this, &WerkstattWindow::listen);
  connect(sound_remove_, &QPushButton::clicked, this, [this] {
    stop_listening();
    model_.set_sound(std::nullopt);
  });

  auto* spots = new QGroupBox(QStringLiteral("Hotspots"), panel);
  auto* spots_layout = new QVBoxLayout(spots);
  spots_layout->setSpacing(4);
  for (int i = 0; i < kSlots; ++i) {
    auto* row = new SlotRow(i, spots);
    rows_[static_cast<size_t>(i)] = row;
    spots_layout->addWidget(row);
    connect(row->remove, &QToolButton::clicked, this, [this, i] { model_.remove(i); });
    row->on_press = [this, i] { select(i); };
    connect(row->text, &QPlainTextEdit::textChanged, this, [this, i, row] {
      const QString why = model_.set_text(i, row->text->toPlainText());
      if (!why.isEmpty()) {
        row->show_slot(model_.slot(i));
        say(why);
        QApplication::beep();
      }
    });
    // The slot whose text gets the keyboard is the chosen one.
    row->text->on_focus = [this, i] {
      if (selected_ != i)
        select(i);
    };
  }
  box->addWidget(kind_box);
  box->addWidget(mode_box);
  box->addWidget(sound_box);
  box->addWidget(spots);
  box->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("panel"));
  scroll->setWidget(panel);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMinimumWidth(panel->sizeHint().width() + 24);
}

void WerkstattWindow::build_actions() {
  const auto add = [this](QMenu* menu, const char* name, const QString& text,
                          QList<QKeySequence> keys, std::function<void()> run) -> QAction* {
    auto* a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    connect(a, &QAction::triggered, this, std::move(run));
    menu->addAction(a);
    addAction(a);
    return a;
  };
  QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
  add(file, "new", QStringLiteral("&Neu…"), {QKeySequence::New}, [this] {
    if (const QString p = env_.ask_open(true, dialog_folder()); !p.isEmpty())
      open_file(p);
  });
  add(file, "open", QStringLiteral("Ö&ffnen…"), {QKeySequence::Open}, [this] {
    if (const QString p = env_.ask_open(false, dialog_folder()); !p.isEmpty())
      open_file(p);
  });
  recent_menu_ = file->addMenu(QStringLiteral("&Zuletzt geöffnet"));
  recent_menu_->setObjectName(QStringLiteral("recent"));
  show_recent();
  file->addSeparator();
  add(file, "save", QStringLiteral("&Speichern"), {QKeySequence::Save}, [this] { save(); });
  add(file, "saveAs", QStringLiteral("Speichern &unter…"),
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, [this] { save_as(); });
  add(file, "savePage", QStringLiteral("Als &Webseite speichern…"), {}, [this] { save_page(); });
  file->addSeparator();
  add(file, "preview", QStringLiteral("&Vorschau"),
      {QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_F5)}, [this] { preview(); });
  add(file, "browserView", QStringLiteral("Im &Browser ansehen"), {}, [this] { browser_view(); });
  file->addSeparator();
  add(file, "quit", QStringLiteral("&Beenden"), {QKeySequence(Qt::CTRL | Qt::Key_Q)},
      [this] { close(); });

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Bearbeiten"));
  // "Rückgängig: Hotspot 1 setzen", and only "Rückgängig" with nothing to undo.
  QUndoStack* stack = model_.undo_stack();
  QAction* undo = add(edit, "undo", QStringLiteral("&Rückgängig"), {QKeySequence(Qt::CTRL | Qt::Key_Z)},
                      [stack] { stack->undo(); });
  QAction* redo = add(edit, "redo", QStringLiteral("&Wiederholen"),
                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                      [stack] { stack->redo(); });
  const auto named = [](QAction* a, const QString& verb) {
    return [a, verb](const QString& what) { a->setText(what.isEmpty() ? verb : verb + QStringLiteral(": ") + what); };
  };
  connect(stack, &QUndoStack::undoTextChanged, undo, named(undo, QStringLiteral("&Rückgängig")));
  connect(stack, &QUndoStack::redoTextChanged, redo, named(redo, QStringLiteral("&Wiederholen")));
  connect(stack, &QUndoStack::canUndoChanged, undo, &QAction::setEnabled);
  connect(stack, &QUndoStack::canRedoChanged, redo, &QAction::setEnabled);
  undo->setEnabled(false);
  redo->setEnabled(false);
  edit->addSeparator();
  add(edit, "remove", QStringLiteral("Hotspot &entfernen"), {QKeySequence(Qt::Key_Delete)},
      [this] { remove_selected(); });

  QMenu* view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
  add(view, "zoomIn", QStringLiteral("&Vergrößern"), {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)},
      [this] { view_->zoom_by(1); });
  add(view, "zoomOut", QStringLiteral("Ver&kleinern"), {QKeySequence(Qt::Key_Minus)},
      [this] { view_->zoom_by(-1); });
  add(view, "fit", QStringLiteral("&Einpassen"), {QKeySequence(Qt::Key_0)}, [this] { view_->fit(); });
  add(view, "actualSize", QStringLiteral("&Originalgröße"), {QKeySequence(Qt::Key_1)},
      [this] { view_->actual_size(); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
  add(help, "help", QStringLiteral("&Tasten und Bedienung"), {QKeySequence(Qt::Key_F1)},
      [this] { show_help(); });
  add(help, "about", QStringLiteral("Ü&ber Tormelin-Werkstatt"), {}, [this] { show_about(); });
}

QMenu* WerkstattWindow::marker_menu(int i) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("markerMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QAction* edit_text = menu->addAction(QStringLiteral("Text &bearbeiten"), this, [this, i] {
    select(i);
    QPlainTextEdit* text = slot_text(i);
    text->setFocus(Qt::OtherFocusReason);
    text->moveCursor(QTextCursor::End);
  });
  edit_text->setObjectName(QStringLiteral("markerEditText"));
  QAction* remove = menu->addAction(QStringLiteral("&Entfernen"), this, [this, i] { model_.remove(i); });
  remove->setObjectName(QStringLiteral("markerRemove"));
  select(i);
  return menu;
}

void WerkstattWindow::show_about() {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Über Tormelin-Werkstatt"), about_text(),
                  QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("about"));
  box.setTextFormat(Qt::PlainText);
  box.setIconPixmap(windowIcon().pixmap(64, 64));
  QString details = QStringLiteral("Tormelin\n\n") + own_licence();
  if (const QString carried = carried_licences(); !carried.isEmpty())
    details += QStringLiteral("\n\nMitgebracht:\n\n") + carried;
  else  // the development program
    box.setInformativeText(QStringLiteral("Diese Fassung läuft auf den Bibliotheken des Systems."));
  box.setDetailedText(details);
  box.exec();
}

QPlainTextEdit* WerkstattWindow::slot_text(int i) const { return rows_[static_cast<size_t>(i)]->text; }

QAction* WerkstattWindow::action(const QString& name) const { return findChild<QAction*>(name); }

QString WerkstattWindow::status_text() const { return status_->text(); }

void WerkstattWindow::say(const QString& text) { status_->setText(text); }

// ---- opening ----------------------------------------------------------------------

QString WerkstattWindow::dialog_folder() const {
  const QString folder = remembered_.folder();
  return folder.isEmpty() ? picture_dir_ : folder;
}

void WerkstattWindow::used(const QString& path) {
  remembered_.used(path);
  show_recent();
}

void WerkstattWindow::show_recent() {
  recent_menu_->clear();
  const QStringList& recent = remembered_.recent();
  for (qsizetype i = 0; i < recent.size(); ++i) {
    const QFileInfo info(recent[i]);
    // The number is the menu's key; an & of the name stays an &.
    QString name = QStringLiteral("%1   (%2)").arg(info.fileName(), info.path());
    name.replace(u'&', QStringLiteral("&&"));
    QAction* a = recent_menu_->addAction(QStringLiteral("&%1 ").arg(i + 1) + name);
    a->setObjectName(QStringLiteral("recent%1").arg(i + 1));
    a->setStatusTip(recent[i]);
    connect(a, &QAction::triggered, this, [this, path = recent[i]] { open_recent(path); });
  }
  recent_menu_->addSeparator();
  QAction* clear = recent_menu_->addAction(QStringLiteral("Liste &leeren"));
  clear->setObjectName(QStringLiteral("recentClear"));
  connect(clear, &QAction::triggered, this, [this] {
    remembered_.forget_all();
    show_recent();
  });
  recent_menu_->setEnabled(!recent.isEmpty());
}

void WerkstattWindow::open_recent(const QString& path) {
  if (QFileInfo::exists(path)) {
    open_file(path);
    return;
  }
  remembered_.forget(path);
  show_recent();
  const QString note = QStringLiteral("„%1“ ist nicht mehr da (verschoben, umbenannt oder gelöscht) "
                                      "und wurde aus der Liste genommen.")
                           .arg(QFileInfo(path).fileName());
  say(note);
  env_.note_box(note);
}

void WerkstattWindow::open_file(const QString& path) {
  if (loader_ || !maybe_save())
    return;
  rescuing_ = rescued_for(path);
  if (rescuing_) {
    const QFileInfo rescued(rescuing_->file);
    const QString question =
        QStringLiteral("Von „%1“ gibt es ungespeicherte Änderungen aus einer früheren Sitzung, "
                       "gesichert am %2 um %3 Uhr in „%4“.\n\nSollen diese geöffnet werden?")
            .arg(QFileInfo(path).fileName(),
                 rescued.lastModified().toString(QStringLiteral("dd.MM.yyyy")),
                 rescued.lastModified().toString(QStringLiteral("HH:mm")), rescued.fileName());
    if (!env_.ask_open_rescued || !env_.ask_open_rescued(question))
      rescuing_.reset();
  }
  start_load(rescuing_ ? rescuing_->file : path);
}

std::optional<WerkstattWindow::Rescued> WerkstattWindow::rescued_for(const QString& path) {
  const QFileInfo info(path);
  if (info.fileName().contains(QStringLiteral(".ungespeichert")))
    return std::nullopt;
  // A show's changes are kept as SHOW.ungespeichert, a new show's beside
  // its picture without the picture's suffix; numbered when taken.
  std::optional<Rescued> newest;
  QDateTime newest_time = info.lastModified();
  const QString show_base = info.absoluteFilePath();
  const QString picture_base = QDir(info.absolutePath()).filePath(info.completeBaseName());
  for (const QString& base : {show_base, picture_base}) {
    for (int n = 1; n <= kKeptNames; ++n) {
      const QFileInfo kept(base + QStringLiteral(".ungespeichert") +
                           (n > 1 ? QStringLiteral("-%1").arg(n) : QString()));
      if (kept.isFile() && kept.lastModified() > newest_time) {
        newest_time = kept.lastModified();
        newest = Rescued{kept.absoluteFilePath(), show_base, false};
      }
    }
    if (picture_base == show_base)
      break;
  }
  if (newest)
    newest->of_show = payload::carries_package(payload::OwnFile::at(QFile::encodeName(show_base)));
  return newest;
}

void WerkstattWindow::take_names(const Loaded& loaded, const QString& path) {
  rescued_file_.clear();
  if (rescuing_) {
    // The rescued changes stand for their show or picture: saving writes
    // the show, or asks for a name beside the picture.
    const QFileInfo original(rescuing_->original);
    show_path_ = rescuing_->of_show ? original.absoluteFilePath() : QString();
    name_ = rescuing_->of_show ? original.fileName() : original.completeBaseName();
    picture_dir_ = original.absolutePath();
    return;
  }
  const QFileInfo info(path);
  show_path_ = loaded.is_show ? info.absoluteFilePath() : QString();
  name_ = loaded.is_show ? info.fileName() : info.completeBaseName();
  picture_dir_ = info.absolutePath();
}

void WerkstattWindow::start_load(const QString& path) {
  stop_listening();
  auto result = std::make_shared<std::pair<Loaded, QImage>>();
  const Stubs* stubs = env_.stubs;
  const std::function<void()> decoding_whole = env_.decoding_whole;
  const QSize box = view_->viewport()->size() * view_->devicePixelRatioF();
  const QScreen* on = view_->screen();
  const QSize screen = on ? on->geometry().size() * view_->devicePixelRatioF() : QSize();
  const int side = std::max({kPreviewSide, screen.width(), screen.height()});
  loader_ = QThread::create([this, path, result, stubs, box, side, decoding_whole] {
    // A show's kind from its own viewer where that is one of ours.
    const StubKind stub_kind = [stubs](std::string_view stub) {
      return stubs ? stubs->kind_of(stub) : std::nullopt;
    };
    Loaded l = read_file(path, stub_kind, Decode::JpegLater);
    if (const QImage look = first_look(l.picture, box); !look.isNull()) {
      QMetaObject::invokeMethod(
          this, [this, l, look, path] { show_first_look(l, look, path); }, Qt::QueuedConnection);
      if (decoding_whole)
        decoding_whole();
    }
    decode_whole(l, path);
    QImage preview;
    if (l.error.isEmpty()) {
      const QSize own = l.picture.image.size();
      if (own.width() > side || own.height() > side)
        preview = picture::scaled_copy(l.picture.image, own.scaled(side, side, Qt::KeepAspectRatio));
    }
    result->first = std::move(l);
    result->second = std::move(preview);
  });
  connect(loader_, &QThread::finished, this, [this, result, path] {
    if (!loader_)
      return;  // taken in already
    loader_->deleteLater();
    loader_ = nullptr;
    progress_->hide();
    finish_load(std::move(result->first), std::move(result->second), path);
  });
  loader_->setParent(this);
  progress_->show();
  say(QStringLiteral("„%1“ wird gelesen…").arg(QFileInfo(path).fileName()));
  update_actions();
  loader_->start();
}

void WerkstattWindow::wait_for_load() {
  if (!loader_)
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  loader_->wait();
  QApplication::restoreOverrideCursor();
  // The first look and the end of the reading, in the order they came.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void WerkstattWindow::show_first_look(Loaded loaded, const QImage& look, const QString& path) {
  if (!loader_)
    return;
  take_names(loaded, path);
  const QSize size = loaded.picture.info.size;
  model_.load(std::move(loaded));
  view_->set_picture(size, QImage(), look);
  first_look_ = true;
  update_actions();
  say(QStringLiteral("%1 × %2 Pixel, das Bild wird noch vollständig gelesen. Ein Klick ins Bild setzt "
                     "den nächsten Hotspot.")
          .arg(size.width())
          .arg(size.height()));
}

void WerkstattWindow::finish_load(Loaded loaded, QImage preview, const QString& path) {
  const bool looked = std::exchange(first_look_, false);
  if (!loaded.error.isEmpty()) {
    if (looked) {
      // The first look was of a picture that does not decode after all.
      show_path_.clear();
      name_.clear();
      model_.load(Loaded{});
      view_->set_picture({}, {}, {});
    }
    rescuing_.reset();
    say(loaded.error);
    update_actions();
    env_.error_box(loaded.error);
    emit this->loaded(false);
    return;
  }
  used(rescuing_ ? rescuing_->original : path);
  const QImage image = loaded.picture.image;
  if (looked) {
    model_.set_decoded(loaded.picture);
    view_->set_pixels(image, preview);
  } else {
    take_names(loaded, path);
    model_.load(std::move(loaded));
    view_->set_picture(image.size(), image, preview);
  }
  update_actions();
  const QSize size = image.size();
  say(QStringLiteral("%1 × %2 Pixel. Ein Klick ins Bild setzt den nächsten Hotspot.")
          .arg(size.width())
          .arg(size.height()));
  if (rescuing_) {
    rescued_file_ = std::exchange(rescuing_, std::nullopt)->file;
    model_.mark_unsaved();
    update_title();
    say(QStringLiteral("Die gesicherten Änderungen aus „%1“ sind geöffnet; gespeichert werden sie als "
                       "„%2“.")
            .arg(QFileInfo(rescued_file_).fileName(), name_));
  }
  emit this->loaded(true);
}

// ---- saving ------------------------------------------------------------------------

bool WerkstattWindow::save() {
  wait_for_load();
  if (!model_.has_picture())
    return false;
  if (show_path_.isEmpty())
    return save_as();
  return write_to(show_path_);
}

bool WerkstattWindow::save_as() {
  wait_for_load();
  if (!model_.has_picture())
    return false;
  const QString proposal = show_path_.isEmpty() ? QDir(picture_dir_).filePath(name_) : show_path_;
  const QString path = env_.ask_save_path(proposal);
  if (path.isEmpty())
    return false;
  if (!write_to(path))
    return false;
  show_path_ = QFileInfo(path).absoluteFilePath();
  name_ = QFileInfo(path).fileName();
  update_title();
  return true;
}

bool WerkstattWindow::write_to(const QString& path) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const StubRead stub = env_.stubs->read(model_.kind());
  const QString error = stub.error.isEmpty() ? model_.save(path, stub.bytes) : stub.error;
  QApplication::restoreOverrideCursor();
  if (!error.isEmpty()) {
    const QString text = QStringLiteral("Die Show wurde nicht gespeichert:\n") + error;
    say(text);
    env_.error_box(text);
    return false;
  }
  QString note;
  for (int i : model_.textless())
    note += (note.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(i + 1);
  if (!note.isEmpty())
    note = QStringLiteral(" – ohne Text und in der Show nicht zu sehen: Hotspot ") + note;
  // The rescued changes are saved now: their file goes, as an editor's
  // backup does.
  if (!rescued_file_.isEmpty() && QFile::remove(rescued_file_))
    note += QStringLiteral(" – „%1“ ist entfernt").arg(QFileInfo(rescued_file_).fileName());
  rescued_file_.clear();
  say(QStringLiteral("Gespeichert: %1").arg(path) + note);
  used(path);
  return true;
}

bool WerkstattWindow::maybe_save() {
  if (!model_.modified())
    return true;
  switch (env_.ask_save_changes()) {
    case QMessageBox::Save:
      return save();
    case QMessageBox::Discard:
      return true;
    default:
      return false;
  }
}

// ---- preview -----------------------------------------------------------------------

void WerkstattWindow::preview() {
  wait_for_load();
  if (!model_.has_picture() || preview_)
    return;
  preview_dir_ = private_folder("tormelin-vorschau-");
  if (preview_dir_.isEmpty()) {
    env_.error_box(QStringLiteral("Für die Vorschau gibt es keinen temporären Ordner."));
    return;
  }
  const QString file = QDir(preview_dir_).filePath(name_.isEmpty() ? QStringLiteral("Vorschau") : name_);
  const StubRead stub = env_.stubs->read(model_.kind());
  const QString error = stub.error.isEmpty() ? model_.save(file, stub.bytes, false) : stub.error;
  if (!error.isEmpty()) {
    QDir(preview_dir_).removeRecursively();
    env_.error_box(QStringLiteral("Die Vorschau kann nicht gezeigt werden:\n") + error);
    return;
  }
  preview_ = std::make_unique<QProcess>();
  preview_->setProcessChannelMode(QProcess::ForwardedChannels);
  const auto done = [this] {
    QDir(preview_dir_).removeRecursively();
    preview_.release()->deleteLater();
    update_actions();
    say(QStringLiteral("Vorschau beendet."));
    emit previewFinished();
  };
  connect(preview_.get(), &QProcess::finished, this, done);
  connect(preview_.get(), &QProcess::errorOccurred, this, [done](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart)
      done();
  });
  env_.start_preview(*preview_, file);
  say(QStringLiteral("Vorschau läuft…"));
  update_actions();
}

// ---- web page ----------------------------------------------------------------------

QString WerkstattWindow::write_page(const QString& path, QString* how) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  show::WebReport report;
  const QString error = model_.write_page(path, media::sound_font(), &report);
  QApplication::restoreOverrideCursor();
  if (error.isEmpty() && how && report.page_picture.size != report.picture.size)
    *how = QStringLiteral(" – das Bild mit %1 x %2 Pixeln")
               .arg(report.page_picture.size.width())
               .arg(report.page_picture.size.height());
  return error;
}

bool WerkstattWindow::save_page() {
  wait_for_load();
  if (!model_.has_picture())
    return false;
  if (const QString note = page_size_note(model_.picture().info.size); !note.isEmpty())
    env_.note_box(note);
  const QString base = show_path_.isEmpty() ? QDir(picture_dir_).filePath(name_) : show_path_;
  QString path = env_.ask_save_path(base + QStringLiteral(".html"));
  if (path.isEmpty())
    return false;
  if (!path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) &&
      !path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive))
    path += QStringLiteral(".html");
  QString how;
  if (const QString error = write_page(path, &how); !error.isEmpty()) {
    const QString text = QStringLiteral("Die Webseite wurde nicht gespeichert:\n") + error;
    say(text);
    env_.error_box(text);
    return false;
  }
  say(QStringLiteral("Als Webseite gespeichert: %1").arg(path) + how);
  used(path);
  return true;
}

void WerkstattWindow::browser_view() {
  wait_for_load();
  if (!model_.has_picture())
    return;
  const QString dir = private_folder("tormelin-webseite-");
  if (dir.isEmpty()) {
    env_.error_box(QStringLiteral("Für die Webseite gibt es keinen temporären Ordner."));
    return;
  }
  // The browser reads the page after xdg-open has returned: the folder
  // stays until the Werkstatt ends.
  page_dirs_ << dir;
  const QString file = QDir(page_dirs_.last())
                           .filePath((name_.isEmpty() ? QStringLiteral("Vorschau") : name_) + QStringLiteral(".html"));
  if (const QString error = write_page(file, nullptr); !error.isEmpty()) {
    env_.error_box(QStringLiteral("Die Webseite kann nicht gezeigt werden:\n") + error);
    return;
  }
  env_.open_in_browser(file);
  say(QStringLiteral("Die Webseite wird im Browser geöffnet."));
}

// ---- hotspots -----------------------------------------------------------------------

void WerkstattWindow::place_at(QPointF p) {
  const int i = model_.place(p);
  if (i < 0) {
    say(QStringLiteral("Alle zehn Hotspots sind belegt. Entfernen Sie einen, um einen neuen zu setzen."));
    return;
  }
  select(i);
  slot_text(i)->setFocus(Qt::MouseFocusReason);
}

void WerkstattWindow::select(int i) {
  if (i != selected_)
    ++arrow_run_;
  selected_ = i;
  view_->set_selected(i);
  for (int k = 0; k < kSlots; ++k)
    rows_[static_cast<size_t>(k)]->show_selected(k == i);
  if (i >= 0)
    findChild<QScrollArea*>(QStringLiteral("panel"))->ensureWidgetVisible(rows_[static_cast<size_t>(i)]);
  update_actions();
}

void WerkstattWindow::remove_selected() {
  if (selected_ >= 0 && model_.slot(selected_).used)
    model_.remove(selected_);
}

void WerkstattWindow::on_slot(int i) {
  const Slot& s = model_.slot(i);
  SlotRow* row = rows_[static_cast<size_t>(i)];
  row->show_slot(s);
  row->show_fit(s.used && !s.text.isEmpty()
                    ? form::popup_fit(s.text, small_screen_part(model_.picture().info.size, model_.kind()))
                    : form::PopupFit::AsDesigned);
  view_->set_marker(i, s.used, QPointF(s.x, s.y), s.text);
  update_actions();
}

void WerkstattWindow::on_reset() {
  for (int i = 0; i < kSlots; ++i)
    on_slot(i);
  select(-1);
  on_sound();
  on_mode();
  update_title();
}

// ---- sound, start, kind ------------------------------------------------------------

void WerkstattWindow::on_sound() {
  const auto& s = model_.sound();
  sound_name_->setText(s ? QStringLiteral("%1 (%2, %3 KB)")
                               .arg(s->name, s->midi() ? QStringLiteral("MIDI") : QStringLiteral("MP3"))
                               .arg((s->bytes->size() + 1023) / 1024)
                         : QStringLiteral("kein Klang"));
  if (!s)
    stop_listening();
  update_actions();
}

void WerkstattWindow::on_mode() {
  const bool tall = model_.kind() == Kind::Tall;
  kind_wide_->setChecked(!tall);
  kind_tall_->setChecked(tall);
  mode_k_->setText(tall ? QStringLiteral("Oben beginnen") : QStringLiteral("Kontinuierlich"));
  mode_a_->setText(tall ? QStringLiteral("Unten beginnen") : QStringLiteral("Alternierend"));
  mode_k_->setChecked(model_.start_mode() != 'A');
  mode_a_->setChecked(model_.start_mode() == 'A');
  view_->set_kind(model_.kind());
  update_actions();
}

void WerkstattWindow::choose_sound() {
  const QString path = env_.ask_sound(dialog_folder());
  if (path.isEmpty())
    return;
  QString error;
  auto sound = read_sound_file(path, error);
  if (!sound) {
    say(error);
    env_.error_box(error);
    return;
  }
  stop_listening();
  model_.set_sound(std::move(sound));
}

void WerkstattWindow::listen() {
  if (!listen_file_.isEmpty()) {
    stop_listening();
    return;
  }
  const auto& s = model_.sound();
  if (!s)
    return;
  const QByteArray file =
      payload::temp_file(kProgram, s->midi() ? payload::kMidiSuffix : payload::kOtherSoundSuffix);
  if (file.isEmpty() || !payload::remove_stale(file) || !payload::write_exclusive(file, *s->bytes)) {
    say(QStringLiteral("Der Klang kann nicht abgespielt werden: kein temporärer Ordner."));
    return;
  }
  listen_file_ = file;
  media::mci_open(file);
  media::mci_play_from(0);
  sound_listen_->setText(QStringLiteral("■ Stopp"));
  listen_timer_->start();
}

void WerkstattWindow::stop_listening() {
  if (listen_file_.isEmpty())
    return;
  listen_timer_->stop();
  media::mci_stop();
  media::mci_close();
  media::mci_release_output();
  payload::remove_stale(listen_file_);
  listen_file_.clear();
  if (sound_listen_)
    sound_listen_->setText(QStringLiteral("▶ Anhören"));
}

// ---- the rest ----------------------------------------------------------------------

void WerkstattWindow::update_title() {
  setWindowTitle((name_.isEmpty() ? QStringLiteral("Keine Show") : name_) +
                 QStringLiteral("[*] – Tormelin-Werkstatt"));
  setWindowModified(model_.modified());
}

void WerkstattWindow::update_actions() {
  // A first look is worked on as the picture itself (saving it waits for
  // the whole picture).
  const bool pic = model_.has_picture() && (!loader_ || first_look_);
  for (const char* name : {"save", "saveAs", "savePage", "browserView", "zoomIn", "zoomOut", "fit",
                           "actualSize"})
    action(QString::fromLatin1(name))->setEnabled(pic);
  action(QStringLiteral("preview"))->setEnabled(pic && !preview_);
  action(QStringLiteral("remove"))->setEnabled(selected_ >= 0 && model_.slot(selected_).used);
  for (QRadioButton* b : {kind_wide_, kind_tall_, mode_k_, mode_a_})
    b->setEnabled(pic);
  sound_listen_->setEnabled(model_.sound().has_value());
  sound_remove_->setEnabled(model_.sound().has_value());
}

void WerkstattWindow::show_help() {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Hilfe – Tormelin-Werkstatt"),
                  help_text(), QMessageBox::Ok, this);
  box.setTextFormat(Qt::RichText);
  box.exec();
}

void WerkstattWindow::closeEvent(QCloseEvent* e) {
  // While a picture is read, what the model holds was asked about before
  // the reading began, unless its first look is being worked on. After an
  // end signal nobody is there to ask.
  if (!form::end_signal_arrived() && (!loader_ || first_look_) && !maybe_save() &&
      !form::end_signal_arrived()) {
    e->ignore();
    return;
  }
  if (form::end_signal_arrived())
    keep_unsaved();
  stop_listening();
  end_preview();
  e->accept();
}

// The show with its unsaved changes goes to a new file beside it, as an
// editor keeps what it cannot ask about; the show's own file stays as it
// was last saved.
void WerkstattWindow::keep_unsaved() {
  // A picture being read came after the question about the last one,
  // unless its first look is being worked on: then it is read to the end.
  if (!model_.modified() || (loader_ && !first_look_))
    return;
  wait_for_load();
  if (!model_.modified() || !model_.has_picture())
    return;
  const QString base = show_path_.isEmpty() ? QDir(picture_dir_).filePath(name_) : show_path_;
  const StubRead stub = env_.stubs->read(model_.kind());
  QString error = stub.error;
  for (int n = 1; error.isEmpty() && n <= kKeptNames; ++n) {
    const QString path =
        base + QStringLiteral(".ungespeichert") + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
    if (show::path_exists(path))
      continue;
    error = model_.save_copy(path, stub.bytes);
    if (error.isEmpty()) {
      std::fprintf(stderr, "%s: beendet; die ungespeicherten Änderungen stehen in %s\n", kProgram,
                   QFile::encodeName(path).constData());
      return;
    }
  }
  if (error.isEmpty())
    error = QStringLiteral("alle Namen sind belegt");
  std::fprintf(stderr, "%s: beendet; die ungespeicherten Änderungen sind verloren: %s\n", kProgram,
               error.toUtf8().constData());
}

// A running preview ends as a desktop ends it, so that it removes its own
// files; its folder goes too.
void WerkstattWindow::end_preview() {
  if (!preview_)
    return;
  QProcess* p = preview_.get();
  p->terminate();
  // Its end removes the folder and lets go of the process (see preview()).
  if (!p->waitForFinished(kPreviewEndMs) && preview_) {
    p->kill();
    p->waitForFinished(kPreviewEndMs);
  }
  if (preview_) {
    preview_->disconnect(this);
    preview_.reset();
    QDir(preview_dir_).removeRecursively();
  }
}

void WerkstattWindow::dragEnterEvent(QDragEnterEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  if (urls.size() == 1 && urls.front().isLocalFile())
    e->acceptProposedAction();
}

void WerkstattWindow::dropEvent(QDropEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile())
    return;
  e->acceptProposedAction();
  const QString path = urls.front().toLocalFile();
  // The drop's event loop ends first, so that a question box may follow.
  QTimer::singleShot(0, this, [this, path] { open_file(path); });
}

}  // namespace werkstatt
