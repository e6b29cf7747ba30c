// The Werkstatt's window: its layout, the hotspot list beside the picture,
// the kind and start mode, the title, and what closing does. The menus,
// the file operations and the sound panel have files of their own
// (window_menus.cpp, window_files.cpp, window_sound.cpp), the long work
// background_work.cpp.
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

#include "background_work.h"
#include "band_scale.h"
#include "end_signals.h"
#include "form_support.h"
#include "launcher_env.h"
#include "mci.h"
#include "payload.h"
#include "picture_view.h"
#include "show_io.h"
#include "sound_font.h"
#include "slot_row.h"
#include "web_show.h"
#include "window_parts.h"

namespace werkstatt {
namespace {

constexpr int kListenPollMs = 250;       // how often the end of a played sound is looked for
constexpr QSize kWindowSize(1200, 760);  // the window's size at the start at least, pixels
constexpr double kScreenShare = 0.8;     // of a large screen the window takes at the start
constexpr int kTitleBar = 40;            // what a title bar may take of the screen's height, pixels

}  // namespace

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
  auto* work_bar = new QProgressBar(this);
  work_bar->setObjectName(QStringLiteral("workProgress"));
  work_bar->setMaximumWidth(180);
  auto* work_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  work_cancel->setObjectName(QStringLiteral("workCancel"));
  statusBar()->addWidget(status_, 1);
  statusBar()->addPermanentWidget(progress_);
  statusBar()->addPermanentWidget(work_bar);
  statusBar()->addPermanentWidget(work_cancel);
  work_ = new BackgroundWork(status_, work_bar, work_cancel, this);
  connect(work_, &BackgroundWork::busyChanged, this, [this](bool busy) {
    // The document stays as it is while it is written; menus, help and
    // closing answer. A close asked for meanwhile follows the work's end.
    centralWidget()->setEnabled(!busy);
    update_actions();
    if (!busy && std::exchange(close_after_work_, false))
      QTimer::singleShot(0, this, &QWidget::close);
  });
  listen_timer_ = new QTimer(this);
  listen_timer_->setInterval(kListenPollMs);
  connect(listen_timer_, &QTimer::timeout, this, [this] {
    if (media::mci_length() > 0 && media::mci_position() >= media::mci_length())
      stop_listening();
  });

  build_menus();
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
  resize(start_size(screen() ? screen()->availableGeometry().size() : QSize()));
  // The hotspot list takes a quarter of a wide window: long texts wrap less.
  const int panel = std::max(split->widget(1)->minimumWidth(), width() / 4);
  split->setSizes({width() - panel, panel});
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
  forget_browser();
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

QPlainTextEdit* WerkstattWindow::slot_text(int i) const { return rows_[static_cast<size_t>(i)]->text; }

QAction* WerkstattWindow::action(const QString& name) const { return findChild<QAction*>(name); }

QString WerkstattWindow::status_text() const { return status_->text(); }

void WerkstattWindow::say(const QString& text) { status_->setText(text); }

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
  if (!busy() && selected_ >= 0 && model_.slot(selected_).used)
    model_.remove(selected_);
}

void WerkstattWindow::on_slot(int i) {
  const Slot& s = model_.slot(i);
  SlotRow* row = rows_[static_cast<size_t>(i)];
  row->show_slot(s, resetting_);
  row->show_fit(s.used && !s.text.isEmpty()
                    ? form::popup_fit(s.text, small_screen_part(model_.picture().info.size, model_.kind()))
                    : form::PopupFit::AsDesigned);
  view_->set_marker(i, s.used, QPointF(s.x, s.y), s.text);
  show_in_view(i);
  update_actions();
}

// Whether slot i's hotspot shows at the start size on the screens a show
// is made for.
void WerkstattWindow::show_in_view(int i) {
  const Slot& s = model_.slot(i);
  const QSize size = model_.picture().info.size;
  const auto on = [&](QSize screen) {
    return !s.used || start_view(size, model_.kind(), screen).contains(QPoint(int(s.x), int(s.y)));
  };
  rows_[static_cast<size_t>(i)]->show_in_view(on(kSmallScreen), on(kLargeScreen));
}

// The parts of the picture the screens a show is made for show at the
// start size, outlined in the picture.
void WerkstattWindow::show_screen_parts() {
  const QSize size = model_.picture().info.size;
  std::vector<PictureView::Outline> outlines;
  if (model_.has_picture())
    for (QSize screen : {kSmallScreen, kLargeScreen})
      outlines.push_back({start_view(size, model_.kind(), screen),
                          QStringLiteral("%1 × %2").arg(screen.width()).arg(screen.height())});
  view_->set_outlines(outlines);
  for (int i = 0; i < kSlots; ++i)
    show_in_view(i);
}

void WerkstattWindow::on_reset() {
  // Texts read anew show their beginning.
  resetting_ = true;
  for (int i = 0; i < kSlots; ++i)
    on_slot(i);
  resetting_ = false;
  select(-1);
  on_sound();
  on_mode();
  update_title();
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
  show_screen_parts();
  update_actions();
}
void WerkstattWindow::update_title() {
  setWindowTitle((name_.isEmpty() ? QStringLiteral("Keine Show") : name_) +
                 QStringLiteral("[*] – Tormelin-Werkstatt"));
  setWindowModified(model_.modified());
}

void WerkstattWindow::update_actions() {
  // A first look is worked on as the picture itself (saving it waits for
  // the whole picture).
  const bool pic = model_.has_picture() && (!loader_ || first_look_);
  // While a work runs, nothing changes the document or starts another.
  const bool idle = !busy();
  for (const char* name : {"save", "saveAs", "savePage", "browserView"})
    action(QString::fromLatin1(name))->setEnabled(pic && idle);
  for (const char* name : {"zoomIn", "zoomOut", "fit", "actualSize"})
    action(QString::fromLatin1(name))->setEnabled(pic);
  for (const char* name : {"new", "open"})
    action(QString::fromLatin1(name))->setEnabled(idle);
  recent_menu_->setEnabled(idle && !remembered_.recent().isEmpty());
  action(QStringLiteral("preview"))->setEnabled(pic && !preview_ && idle);
  action(QStringLiteral("remove"))->setEnabled(idle && selected_ >= 0 && model_.slot(selected_).used);
  for (QRadioButton* b : {kind_wide_, kind_tall_, mode_k_, mode_a_})
    b->setEnabled(pic);
  sound_listen_->setEnabled(model_.sound().has_value());
  sound_remove_->setEnabled(model_.sound().has_value());
}


bool WerkstattWindow::busy() const { return work_ && work_->busy(); }

QSize WerkstattWindow::start_size(QSize available) {
  // About 80 % of a large screen; on a small one, no larger than it leaves
  // room for with the title bar.
  QSize size = kWindowSize;
  if (available.isEmpty())
    return size;
  size = size.expandedTo(available * kScreenShare);
  return size.boundedTo(available - QSize(0, kTitleBar));
}

void WerkstattWindow::closeEvent(QCloseEvent* e) {
  // A work is stopped first (it leaves nothing half-written); the close
  // follows its end.
  if (busy()) {
    close_after_work_ = true;
    work_->cancel();
    e->ignore();
    return;
  }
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
