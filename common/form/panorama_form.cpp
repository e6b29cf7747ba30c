// The base of both viewer windows: shared controls, state and handlers.
#include "panorama_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>

#include <sys/stat.h>

#include <atomic>
#include <string_view>
#include <thread>
#include <utility>

#include "background_sound.h"
#include "band_scale.h"
#include "payload.h"
#include "jpeg_decode.h"
#include "picture.h"

namespace form {

PanoramaForm::PanoramaForm(ViewerEnv env, QString about)
    : env_(std::move(env)), about_(std::move(about)) {
  program_name_ = payload::program_name(env_.own_file.path);
  display_name_ = payload::display_name(program_name_);
  setWindowTitle(QStringLiteral("Zelvorin  "));
  setWindowIcon(program_icon());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);

  picHintergrund = new tk::PictureBox(this);
  picHintergrund->setDevicePixels(true);
  picHintergrund->setBackColor(QColor(128, 128, 128));
  picHintergrund->hide();
  pic1Links = new_copy();
  Picture5 = new tk::PictureBox(this);
  Picture5->setAutoSize(true);
  Picture5->hide();
  keys_ = new KeyDispatch(this);
}

PanoramaForm::~PanoramaForm() { size_job_.reset(); }

tk::PictureBox* PanoramaForm::new_copy() {
  auto* box = new tk::PictureBox(picHintergrund);
  box->setDevicePixels(true);
  box->setBackColor(Qt::black);
  box->setAutoSize(true);
  box->setCursor(Qt::SizeAllCursor);
  box->hide();
  return box;
}

void PanoramaForm::connect_shared_handlers() {
  tmrSound.onTimer = [this] { tmrSound_Timer(); };
  cmdPlay->onClick = [this] { cmdPlay_Click(); };
  Command4->onClick = [this] { Command4_Click(); };
  slider2->onChange = [this] { slider2_Change(); };
  slider2->onScroll = [this] { slider2_Scroll(); };
  for (size_t i = 0; i < lblHot.size(); ++i)
    lblHot[i]->onMouseMove = [this, i](const tk::MouseArgs&) {
      lblHot_MouseMove(static_cast<int>(i));
    };
  txtHot->onDblClick = [this] { txtHot_DblClick(); };
}

void PanoramaForm::bind_keys(tk::ScrollBar* speed, std::vector<KeyBinding> own) {
  using A = QAbstractSlider::SliderAction;
  const auto size_step = [this](A a) { return [this, a] { step(slider2, a); }; };
  const auto speed_step = [speed](A a) { return [speed, a] { step(speed, a); }; };
  std::vector<KeyBinding> keys = {
      {Qt::Key_Space, false, [this] { start_stop(); }},
      {Qt::Key_Plus, false, size_step(A::SliderPageStepAdd), true},
      {Qt::Key_Minus, false, size_step(A::SliderPageStepSub), true},
      {Qt::Key_0, false, [this] {
         if (usable(slider2))
           slider2->setValue(100);  // refused outside the range
       }},
      {Qt::Key_BracketLeft, false, speed_step(A::SliderSingleStepSub), true},
      {Qt::Key_BracketRight, false, speed_step(A::SliderSingleStepAdd), true},
      {Qt::Key_H, false, [this] { press(h_button()); }},
      {Qt::Key_M, false, [this] { press(cmdPlay); }},
      {Qt::Key_F1, false, [this] { press(Command4); }},
      {Qt::Key_Q, true, [this] { close(); }, false, true},
      {Qt::Key_W, true, [this] { close(); }, false, true},
  };
  keys.insert(keys.end(), own.begin(), own.end());
  keys_->setKeys(std::move(keys));
  // Over a bar the wheel goes its way; over the picture, up makes it larger.
  keys_->setWheel(
      {{speed, speed, false}, {slider2, slider2, false}, {picHintergrund, slider2, true}});
}

void PanoramaForm::start_stop() { press(Timer1.Enabled() ? Command2 : Command1); }

QByteArray PanoramaForm::temp_path(const char* suffix) const {
  return payload::temp_file(program_name_, suffix);
}

bool PanoramaForm::fail_start() {
  start_failed_ = true;
  close();
  return false;
}

bool PanoramaForm::pic_read() {
  return form::pic_read(env_, program_name_, cmdPlay, h_button(), marker_groups(), package);
}

bool PanoramaForm::show_picture_file() {
  Timer1.setEnabled(false);
  const QByteArray path = temp_path(payload::kPictureSuffix);
  struct stat st {};
  if (path.isEmpty() || ::stat(path.constData(), &st) != 0) {
    env_.error_box(display_name_, kNoPanorama);
    return fail_start();
  }
  picHintergrund->hide();
  const std::vector<tk::PictureBox*> boxes = copies();
  for (tk::PictureBox* copy : boxes) {
    copy->hide();
    copy->setWidth(0);
    copy->setHeight(0);
  }
  // One picture object for every box, read straight at the size the bar
  // will start at; what other sizes need is kept only for a picture that
  // may be resized.
  picture::PictureRead read;
  QRect part;
  if (!read_early(path, read, part))
    read = read_picture_file(path);
  take_picture(std::move(read), part);
  return true;
}

picture::PictureRead PanoramaForm::read_picture_file(const QByteArray& path) const {
  return picture::read_picture(path, kMaxScaledPixels, [this](QSize own) {
    return picture::copy_size(own, 0, 0, static_cast<float>(size_range_for(own).value));
  });
}

void PanoramaForm::take_picture(picture::PictureRead read, QRect part) {
  unscaled = std::move(read.unscaled);
  const QSize own = unscaled.size().isValid() ? unscaled.size() : QSize(0, 0);
  if (read.picture.isNull() && !own.isEmpty())
    read.picture = unscaled.at(own);
  shown_percent_ = read.picture.size() == own || read.picture.isNull() || !part.isNull()
                       ? 100
                       : size_range_for(own).value;
  pic_pixels = pixel_count(own.width(), own.height());
  slider2->setEnabled(pic_pixels <= kMaxScaledPixels);
  for (tk::PictureBox* copy : copies()) {
    if (part.isNull())
      copy->setPicture(read.picture);
    else
      copy->setPart(read.picture, part.topLeft(), own);
  }
  place_markers();
  setWindowTitle(title_text(display_name_, own.width(), own.height()));
}

namespace {

// Pictures that may be resized keep what other sizes are made from.
bool resizable(QSize own) { return pixel_count(own.width(), own.height()) <= kMaxScaledPixels; }

}  // namespace

bool PanoramaForm::read_early(const QByteArray& path, picture::PictureRead& read, QRect& part) {
  const std::shared_ptr<EarlyPicture> early = std::exchange(env_.early, nullptr);
  if (!early)
    return false;
  // Only a JPEG the decoder takes whole, shown at its own size (a shorter
  // one is decoded straight to the size it starts at), and only the one in
  // the file.
  picture::JpegHeader header;
  const std::string_view bytes = early->holds(path) ? early->bytes() : std::string_view();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const QSize own = picture::read_jpeg_header(data, bytes.size(), header) ? header.size : QSize();
  if (own.isEmpty() || pixel_count(own.width(), own.height()) > picture::kMaxPicturePixels ||
      picture::copy_size(own, 0, 0, static_cast<float>(size_range_for(own).value)) != own) {
    early->stop();
    return false;
  }
  // The window manager maps the window while the picture is taken in; it
  // has its title from the start.
  setWindowTitle(title_text(display_name_, own.width(), own.height()));
  show_window();
  read.unscaled = picture::Unscaled::of_jpeg(own, QByteArray());
  const QRect view = early->done() ? QRect() : first_view(own) & QRect(QPoint(), own);
  if (!view.isEmpty()) {
    QImage first;
    QRect at;
    const int rows = view.bottom() + 1;
    const double rows_to_come = rows - early->progress() * own.height();
    if (early->rows_in_place() && rows_to_come * 2 <= own.height()) {
      // The view's rows, once the decoding has put them in their place,
      // shown from the decoding's own pixels.
      first = early->first_rows(rows);
      at = QRect(0, 0, own.width(), rows);
    } else if (early->progress() < 0.5 &&
               pixel_count(view.width(), view.height()) * 2 <= pixel_count(own.width(), own.height())) {
      // Otherwise a part, where it is less than half of the work: first,
      // with a processor of its own (the other one maps the window), then
      // the whole goes on.
      early->pause();
      first = picture::first_look(data, bytes.size(), own, view);
      early->resume();
      at = view;
    }
    if (!first.isNull()) {
      // Until the whole is in, other sizes are made from the file's bytes.
      if (resizable(own))
        read.unscaled = picture::Unscaled::of_jpeg(
            own, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
      read.picture = QPixmap::fromImage(std::move(first));
      part = at;
      early_ = early;
      early_part_ = true;
      early->when_done([self = QPointer<PanoramaForm>(this)] {
        QMetaObject::invokeMethod(self, [self] { if (self) self->whole_in(); }, Qt::QueuedConnection);
      });
      return true;
    }
  }
  QImage whole = early->take();
  if (whole.isNull() || whole.size() != own)
    return false;  // read as ever: it ends as it always did
  read.picture = QPixmap::fromImage(std::move(whole));
  if (resizable(own))
    read.unscaled.keep_pixels(read.picture);
  return true;
}

void PanoramaForm::drop_picture_file() {
  if (!early_)
    payload::remove_stale(temp_path(payload::kPictureSuffix));
}

void PanoramaForm::whole_in() {
  const std::shared_ptr<EarlyPicture> early = std::move(early_);
  if (!early)
    return;
  QImage whole = early->take();
  const std::vector<tk::PictureBox*> boxes = copies();
  // A size chosen meanwhile has replaced the part.
  if (!unloaded_ && !boxes.empty() && std::exchange(early_part_, false)) {
    if (!whole.isNull() && whole.size() == unscaled.size()) {
      const QPixmap pm = QPixmap::fromImage(std::move(whole));
      for (tk::PictureBox* box : boxes)
        box->setPicture(pm);
      if (resizable(unscaled.size()))
        unscaled.keep_pixels(pm);
    } else {
      // Not decoded after all: read as a start without the early picture
      // does, and shown as that start would show it (or not, as it fails).
      take_picture(read_picture_file(temp_path(payload::kPictureSuffix)), QRect());
      set_size_range(size_range_for(unscaled.size()));
      refresh2();
    }
  }
  drop_picture_file();
}

// ---- shutdown -------------------------------------------------------------------

void PanoramaForm::closeEvent(QCloseEvent* e) {
  Form_Unload();
  e->accept();
}

void PanoramaForm::Form_Unload() {
  if (unloaded_)
    return;
  unloaded_ = true;
  Timer1.setEnabled(false);
  end_sound_and_files(tmrSound, program_name_);
}

void PanoramaForm::Command4_Click() {
  env_.info_box(display_name_, about_);
  // Window managers need not give the keyboard back to a borderless window
  // once the box is gone.
  if (isVisible())
    activateWindow();
}

// ---- background sound -------------------------------------------------------------

void PanoramaForm::play_sound() {
  media::sound_play(cmdPlay, tmrSound, program_name_);
  // Opening the medium lets events through: a close there has ended the
  // sound already, and the play after it must not arm the timer again.
  if (unloaded_)
    tmrSound.setEnabled(false);
}

void PanoramaForm::tmrSound_Timer() { media::sound_tick(); }

void PanoramaForm::cmdPlay_Click() { media::sound_click(tmrSound); }

// ---- size -------------------------------------------------------------------------

void PanoramaForm::set_size_range(const SizeRange& r) {
  const auto on_change = std::exchange(slider2->onChange, nullptr);
  slider2->setMin(r.min);
  slider2->setMax(r.max);
  slider2->setValue(r.value);
  slider2->onChange = on_change;
  if (slider2->Value() != shown_percent_)
    slider2_Change();
  else if (slider2->Value() != 100)
    Label3->setCaption(size_label());  // read at this size already
}

// A size of the picture made on a thread of its own.
struct PanoramaForm::SizeJob {
  std::atomic<bool> stop{false};
  std::thread thread;
  ~SizeJob() {
    stop.store(true);
    if (thread.joinable())
      thread.join();
  }
};

bool PanoramaForm::show_size(int percent) {
  size_job_.reset();  // a size asked for before is not wanted any more
  early_part_ = false;
  // Always from the unscaled picture, so repeated changes lose nothing.
  if (show_size_by_parts(percent))
    return true;
  if (!show_scaled(unscaled, percent, copies()))
    return false;
  shown_percent_ = percent;
  place_markers();
  return true;
}

bool PanoramaForm::show_size_by_parts(int percent) {
  const QSize size = picture::copy_size(unscaled.size(), 0, 0, static_cast<float>(percent));
  if (!unscaled.has_pixels() || size.isEmpty() || size == unscaled.size())
    return false;
  const QRect view = first_view(size) & QRect(QPoint(), size);
  if (view.isEmpty() ||
      pixel_count(view.width(), view.height()) * 2 > pixel_count(size.width(), size.height()))
    return false;  // the part would be most of the work
  const std::vector<tk::PictureBox*> boxes = copies();
  for (tk::PictureBox* box : boxes)
    box->setPicture({});  // the size shown before goes first
  QImage part = unscaled.part_at(size, view);
  if (part.isNull())
    return false;
  const QPixmap shown = QPixmap::fromImage(std::move(part));
  for (tk::PictureBox* box : boxes)
    box->setPart(shown, view.topLeft(), size);
  shown_percent_ = percent;
  place_markers();
  // The whole on the other processor, taken in when it is done.
  auto job = std::make_unique<SizeJob>();
  const int generation = ++size_generation_;
  job->thread = std::thread([this, j = job.get(), pixels = unscaled.pixels(), size, generation] {
    QImage whole = picture::scaled_copy(pixels, size, [j] { return !j->stop.load(); });
    if (j->stop.load())
      return;
    QMetaObject::invokeMethod(
        this, [this, generation, whole = std::move(whole)]() mutable { size_in(generation, std::move(whole)); },
        Qt::QueuedConnection);
  });
  size_job_ = std::move(job);
  return true;
}

void PanoramaForm::size_in(int generation, QImage whole) {
  const std::vector<tk::PictureBox*> boxes = copies();
  if (generation != size_generation_ || unloaded_ || boxes.empty() || !boxes.front()->showsPart())
    return;
  size_job_.reset();
  if (whole.isNull()) {
    // No memory for it beside the part: made as a size always was, which
    // leaves the copies empty where that fails too.
    show_scaled(unscaled, shown_percent_, boxes);
    return;
  }
  const QPixmap pm = QPixmap::fromImage(std::move(whole));
  for (tk::PictureBox* box : boxes)
    box->setPicture(pm);
}

void PanoramaForm::place_markers() {
  const QSize own = unscaled.size();
  if (own.isEmpty())
    return;
  const double sx = pic1Links->Width() / static_cast<double>(own.width());
  const double sy = pic1Links->Height() / static_cast<double>(own.height());
  for (Markers* g : marker_groups())
    for (size_t k = 0; k < g->size(); ++k)
      (*g)[k]->Move(marker_place(package.left[k], sx), marker_place(package.top[k], sy));
}

void PanoramaForm::slider2_Change() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool was_on = scroll_on;
  Command2->setValue(true);
  const std::vector<tk::PictureBox*> boxes = copies();
  if (pic_pixels <= kMaxScaledPixels && slider2->Value() != shown_percent_ &&
      !show_size(slider2->Value())) {
    // No memory for that size: back to the size that was shown, so that
    // the bar and its label tell what is on screen.
    const auto on_change = std::exchange(slider2->onChange, nullptr);
    slider2->setValue(shown_percent_);
    slider2->onChange = on_change;
    show_size(shown_percent_);
  }
  for (int i = 0; i < 15; ++i) {
    tk::yield();
    refresh2();
  }
  for (tk::PictureBox* box : boxes)
    box->update();
  // A close that came in while events ran has ended the window already.
  if (was_on && !unloaded_)
    Command1->setValue(true);
  Label3->setCaption(size_label());
  if (slider2->Value() != 100) {
    hide_markers(marker_groups());
    tk::set_tooltip(h_button(), QStringLiteral("Hotspots anzeigen"));
  }
  QApplication::restoreOverrideCursor();
}

void PanoramaForm::slider2_Scroll() {
  tk::yield();
  ref();
  Label3->update();
}

void PanoramaForm::ref() {
  tk::yield();
  Label3->setCaption(size_label());
  Label3->update();
  update();
}

void PanoramaForm::size_to_100() { slider2->setValue(slider2->Min() > 100 ? slider2->Min() : 100); }

// ---- hotspots ---------------------------------------------------------------------

void PanoramaForm::toggle_hotspots() {
  // Markers sit at the picture's own size (or the smallest one offered).
  toggle_markers(marker_groups(), package.hotspots, package.hot_count, h_button(),
                 [this] { size_to_100(); });
}

void PanoramaForm::lblHot_MouseMove(int Index) {
  const size_t i = static_cast<size_t>(Index);
  open_popup(pic1Links, lblHot[i], txtHot, Shape2, package.hotspots[i]);
}

void PanoramaForm::txtHot_DblClick() { close_popup(txtHot, Shape2); }

}  // namespace form
