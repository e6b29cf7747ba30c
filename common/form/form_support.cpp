// What both viewer windows share beyond the controls (see form_support.h).
#include "form_support.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>

#include "mci.h"
#include "payload.h"
#include "picture.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include "popup_place.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace form {

const QString kNoPanorama =
    QStringLiteral("Fehler: Es wurde kein Panorama gefunden, das Programm wird beendet!");

namespace {
void show_box(QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, tk::dialog_parent());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
}  // namespace

ViewerEnv system_env() {
  ViewerEnv env;
  env.own_file = payload::own_file();
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    // Sizes taken from the screen count in its own pixels.
    const double r = s->devicePixelRatio();
    env.screen_width = tk::to_device(s->geometry().width(), r);
    env.screen_height = tk::to_device(s->geometry().height(), r);
  }
  env.error_box = [](const QString& t, const QString& m) { show_box(QMessageBox::Critical, t, m); };
  env.info_box = [](const QString& t, const QString& m) {
    show_box(QMessageBox::Information, t, m);
  };
  return env;
}

namespace {
QtMessageHandler g_before_start = nullptr;

void fail_start_on_fatal(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (g_before_start)
      g_before_start(type, context, text);
    return;
  }
  // Qt's warnings before this say what failed; its own last words only
  // advise reinstalling.
  std::fprintf(stderr, "%s: Das Fenster kann nicht geöffnet werden (keine Anzeige erreichbar).\n",
               program_invocation_short_name);
  std::fflush(stderr);
  ::_exit(1);
}
}  // namespace

void guard_start() { g_before_start = qInstallMessageHandler(fail_start_on_fatal); }

void end_start_guard() { qInstallMessageHandler(g_before_start); }

void return_big_blocks() {
  // A fixed threshold also stops glibc from raising it after the first big
  // free, which would put the next pictures on the heap for good.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

void skip_unreachable_session_bus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address)
    return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0)
    return;
  // libdbus tries its own folder's dbus-launch, then the one on PATH.
  if (::access("/usr/bin/dbus-launch", X_OK) == 0 ||
      !QStandardPaths::findExecutable(QStringLiteral("dbus-launch")).isEmpty())
    return;
  // An address of no known kind: the library gives up at once and quietly.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

QString title_text(const QString& program_name, int width, int height) {
  return QStringLiteral("Zelvorin  - Panorama: ") + program_name + QStringLiteral("  Groesse: ") +
         QString::number(width) + u'x' + QString::number(height) + QStringLiteral(" Pixel");
}

void end_sound_and_files(tk::Timer& tmrSound, const QByteArray& program_name) {
  tmrSound.setEnabled(false);
  media::mci_stop();
  media::mci_close();
  for (const char* suffix :
       {payload::kMidiSuffix, payload::kOtherSoundSuffix, payload::kPictureSuffix})
    payload::remove_stale(payload::temp_file(program_name, suffix));
}

bool show_scaled(const picture::Unscaled& unscaled, int percent,
                 const std::vector<tk::PictureBox*>& boxes) {
  for (tk::PictureBox* box : boxes)
    box->setPicture({});
  const QPixmap scaled =
      unscaled.at(picture::copy_size(unscaled.size(), 0, 0, static_cast<float>(percent)));
  if (scaled.isNull())
    return false;
  for (tk::PictureBox* box : boxes)
    box->setPicture(scaled);
  return true;
}

tk::Label* new_marker(QWidget* parent, int i, MarkerStyle style) {
  const bool tall = style == MarkerStyle::Tall;
  const bool first = style == MarkerStyle::WideFirstCopy;
  const QString number = QString::number(i + 1);
  auto* m = new tk::Label(parent, tall ? u'(' + number + u')' : u'[' + number + u']');
  m->setFont(tall ? tk::sans_font(true) : tk::small_font());
  m->setAlignment(Qt::AlignCenter);
  m->setBackColor(kRed);
  m->setBackgroundRole(QPalette::Window);  // red on any parent, a scroll area's too
  m->setForeColor(Qt::black);
  m->setCursor(Qt::ArrowCursor);
  if (tall) {
    m->design(0, 0, i == 9 ? 345 : 240, 195);
  } else {
    const bool taller = first && i >= 4 && i <= 8;
    m->design(0, 0, i == 9 ? 285 : 195, taller ? 210 : 195);
  }
  if (tall || (first && i == 9))
    m->setAutoSize(true);
  m->hide();
  return m;
}

void stop_face(tk::Button* button) { button->setSquare(QColor(3, 3, 3), 9); }

QIcon program_icon() {
  QIcon icon;
  for (int side : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pm(side, side);
    pm.fill(QColor(40, 60, 110));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 32.0, side / 32.0);  // drawn on a 32 x 32 grid
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 200, 90));
    p.drawEllipse(QPointF(23, 9), 4, 4);
    p.setBrush(kOlive);
    p.drawPolygon(QPolygonF({QPointF(0, 32), QPointF(0, 22), QPointF(9, 12), QPointF(16, 20),
                             QPointF(22, 15), QPointF(32, 24), QPointF(32, 32)}));
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

bool pic_read(const ViewerEnv& env, const QByteArray& program_name, tk::Button* sound_button,
              tk::Button* h_button, const std::vector<Markers*>& marker_groups,
              PackageState& state) {
  QByteArray no_temp;
  const QByteArray temp_dir = payload::TempDir("/tmp", &no_temp);
  payload::PackageResult r = payload::read_package(env.own_file, temp_dir, program_name);
  if (temp_dir.isEmpty() && !no_temp.isEmpty())
    r.why = no_temp;
  if (r.have_start_mode)
    state.start_mode = QString(QChar(static_cast<unsigned char>(r.start_mode)));
  if (r.status == payload::ReadStatus::NoPicture) {
    env.error_box(payload::display_name(program_name), kNoPanorama);
    return false;
  }
  if (r.sound != payload::SoundKind::None)
    sound_button->setVisible(true);
  if (r.hotspot_text_present)
    h_button->setVisible(true);
  if (r.status != payload::ReadStatus::Ok) {
    // The start ends without a box, as the reader's steps say; one line
    // tells why.
    std::fprintf(stderr, "%s: %s\n", program_name.constData(), r.why.constData());
    return false;
  }
  state.hotspots = r.hotspots.entries;
  state.left = r.hotspots.left;
  state.top = r.hotspots.top;
  if (r.hotspot_text_present)
    for (Markers* g : marker_groups)
      for (size_t k = 0; k < g->size(); ++k)
        (*g)[k]->Move(r.hotspots.left[k], r.hotspots.top[k]);
  state.hot_count = r.hotspots.hot_count;
  tk::set_tooltip(h_button, payload::hotspot_count_tooltip(state.hot_count));
  return true;
}

void toggle_markers(const std::vector<Markers*>& groups, const payload::HotspotTable& hotspots,
                    int hot_count, tk::Button* button, const std::function<void()>& reset_size) {
  const Markers& first = **groups.begin();
  std::array<bool, payload::kHotspotSlots> show{};
  bool any = false;
  for (size_t i = 0; i < first.size(); ++i)
    any |= show[i] = first[i]->isHidden();
  if (any)
    reset_size();
  for (size_t i = 0; i < first.size(); ++i)
    for (Markers* g : groups)
      (*g)[i]->setVisible(show[i]);
  for (size_t k = 0; k < hotspots.size(); ++k)
    if (hotspots[k].info().isEmpty())
      for (Markers* g : groups)
        (*g)[k]->hide();
  const QString hide_tip = QStringLiteral("Hotspots verbergen");
  tk::set_tooltip(button, button->toolTip() == hide_tip ? payload::hotspot_count_tooltip(hot_count)
                                                        : hide_tip);
}

void hide_markers(const std::vector<Markers*>& groups) {
  for (Markers* g : groups)
    for (tk::Label* m : *g)
      m->hide();
}

namespace {

// The popup text's own width (its design width), kept on the label: a
// text too tall for the screen is wrapped wider than that for a while.
constexpr const char* kDesignWidth = "tormelinDesignWidth";

tk::Label* make_popup_text(QWidget* parent, int width_twips) {
  auto* text = new tk::Label(parent);
  text->setBackColor(kLightYellow);
  text->setForeColor(QColor(0, 0, 255));
  text->setFont(tk::sans_font(false));
  text->setCursor(Qt::ArrowCursor);
  text->design(0, 0, width_twips, 195);
  text->setProperty(kDesignWidth, text->Width());
  text->setWordWrap(true);
  text->setAutoSize(true);
  return text;
}

// The text wrapped to its own width when it fits `shown` (the frame's 4
// pixels on every side left out); else wider, by its own width at a time,
// up to the width shown: a text that fits nowhere else is read best there.
// Still too tall, it is as tall as what is shown and scrolls.
void fit_popup_text(tk::Label* text, QSizeF shown) {
  const float own = text->property(kDesignWidth).toFloat();
  const float most_wide = std::max(own, static_cast<float>(shown.width()) - 8);
  const float most_high = std::max(static_cast<float>(text->fontMetrics().lineSpacing()),
                                   static_cast<float>(shown.height()) - 8);
  float width = own;
  text->wrapTo(width);
  while (text->Height() > most_high && width < most_wide) {
    width = std::min(most_wide, width + own);
    text->wrapTo(width);
  }
  if (text->Height() > most_high)
    text->wrapTo(width, most_high);
}

// The part of `box` that can be seen, in the box's own logical pixels: what
// its parents up to the window leave of it, and on a shown window not what
// controls in front of it cover across (the viewers' tool bar).
QRect shown_part(const QWidget* box) {
  QRect part = box->rect();
  for (const QWidget* w = box; !w->isWindow() && w->parentWidget();) {
    w = w->parentWidget();
    part &= QRect(box->mapFrom(w, QPoint(0, 0)), w->size());
  }
  if (const QRect uncovered = box->visibleRegion().boundingRect(); !uncovered.isEmpty())
    part &= uncovered;
  return part;
}

}  // namespace

void build_popup(tk::PictureBox* box, int text_width_twips, tk::Label*& text, tk::Shape*& frame) {
  frame = new tk::Shape(box);
  frame->setFill(kLightYellow);
  frame->setBorder(kOlive, 5);
  frame->hide();
  text = make_popup_text(box, text_width_twips);
  text->hide();
}

void open_popup(const tk::PictureBox* box, const tk::Label* marker, tk::Label* text,
                tk::Shape* frame, const payload::HotspotEntry& slot) {
  if (!frame->isHidden())
    return;  // an open popup keeps its text and place
  if (slot.fields.size() > 3)
    text->setCaption(slot.info());
  // The popup is a control: placed in logical pixels of the box, whose own
  // places and size count in device pixels. It stays inside the part of
  // the box that the window shows.
  const QRect part = shown_part(box);
  fit_popup_text(text, part.size());
  const tk::PopupArea shown{static_cast<float>(part.x()), static_cast<float>(part.y()),
                            static_cast<float>(part.width()), static_cast<float>(part.height())};
  const float r = static_cast<float>(tk::ratio(box));
  const tk::PopupPlace p =
      tk::popup_place(marker->Left() / r, marker->Top() / r, text->Width(), text->Height(),
                      box->Width() / r, box->Height() / r, part.isEmpty() ? nullptr : &shown);
  frame->place(p.frame_left * r, p.frame_top * r, p.frame_width, p.frame_height);
  text->Move(p.text_left * r, p.text_top * r);
  text->show();
  frame->show();
}

PopupFit popup_fit(const QString& text, QSize shown) {
  const std::unique_ptr<tk::Label> label(make_popup_text(nullptr, kPopupWidthTwips));
  label->setCaption(text);
  fit_popup_text(label.get(), shown);
  if (label->scrolls())
    return PopupFit::Scrolls;
  return label->Width() > label->property(kDesignWidth).toFloat() ? PopupFit::Wider : PopupFit::AsDesigned;
}

void close_popup(tk::Label* text, tk::Shape* frame) {
  text->hide();
  frame->hide();
}

}  // namespace form
