#include "frmViewerVertikal.h"

#include <algorithm>

#include "payload.h"
#include "size_range.h"
#include "vertical_layout.h"

namespace vertikal {
namespace {

const QString kAbout = QStringLiteral(
    "Tormelin-vertikal - Panorama-Betrachter für hohe Panoramen: ziehen Sie das Bild mit der "
    "Maus, Tempo und Größe stellen Sie im Seitenmenü ein.\n\n"
    "Tasten:\n"
    "Leertaste\tBildlauf starten / stoppen\n"
    "+ \u2212\tGröße (auch Mausrad über dem Bild)\n"
    "0\tGröße 100 %\n"
    "[ ]\tTempo langsamer / schneller\n"
    "H\tHotspots anzeigen / verbergen\n"
    "M\tSound Start/Stop\n"
    "Strg+Q\tbeenden (auch Strg+W)\n"
    "F1\tdiese Hilfe");

// Design sizes in twips.
constexpr int kStripWidth = 600;   // the side strip on the right
constexpr int kBottomHeight = 150;  // the strip along the bottom
constexpr int kMargin = 10;         // pixels left and above the display area
constexpr int kButtonLeft = 60, kButtonSize = 315;

}  // namespace

frmViewerVertikal::frmViewerVertikal(form::ViewerEnv env)
    : PanoramaForm(std::move(env), kAbout) {
  // No border, no title bar; the task bar entry is dropped once shown.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  Picture5->design(4320, 120, 435, 255);
  Picture1 = new tk::PictureBox(this);
  Picture1->setBackColor(Qt::black);
  Picture1->setHeight(tk::twips(kBottomHeight));

  build_menu();
  build_hotspots();
  connect_handlers();
}

frmViewerVertikal::~frmViewerVertikal() = default;

void frmViewerVertikal::build_menu() {
  Picture4 = new tk::PictureBox(this);
  Picture4->setBackColor(Qt::black);
  Picture4->setWidth(tk::twips(kStripWidth));

  lblShow = new tk::Label(Picture4, QStringLiteral("\u25C0"));
  lblShow->design(180, 240, 180, 345);
  QFont glyph = tk::symbol_font();
  glyph.setPixelSize(13);
  lblShow->setFont(glyph);
  lblShow->setForeColor(form::kOlive);
  lblShow->setAutoSize(true);

  Frame1 = new tk::PictureBox(Picture4);  // covers lblShow where they overlap
  Frame1->setBackColor(Qt::black);
  Frame1->design(120, 150, 495, 8475);

  Shape1 = new tk::Shape(Frame1);
  Shape1->design(0, 0, 435, 8415);
  Shape1->setBorder(form::kOlive, 1);

  auto label = [this](const QString& text, int l, int t, int w, int h, const QFont& font,
                      bool auto_size) {
    auto* lb = new tk::Label(Frame1, text);
    lb->design(l, t, w, h);
    lb->setFont(font);
    lb->setForeColor(form::kOlive);
    lb->setAutoSize(auto_size);
    return lb;
  };
  Label1[1] = label(QStringLiteral("V:75"), 60, 120, 270, 165, tk::small_font(), true);
  Label1[2] = label(QStringLiteral("-"), 180, 300, 45, 195, tk::sans_font(false), true);
  slider1 = new tk::ScrollBar(Frame1, Qt::Vertical, 1, 100, 1, 75);
  slider1->design(120, 540, 195, 2055);
  Label1[0] = label(QStringLiteral("+"), 180, 2640, 90, 195, tk::sans_font(false), true);
  Label2 = label(QStringLiteral("Size:"), 0, 3120, 375, 135, tk::small_font(), false);
  Label2->setAlignment(Qt::AlignCenter);
  slider2 = new tk::ScrollBar(Frame1, Qt::Vertical, 25, 200, 1, 100);
  slider2->design(120, 3360, 195, 1755);
  Label3 = label(QStringLiteral("100%"), 60, 5280, 300, 165, tk::small_font(), true);

  auto button = [this](const QString& caption, int top, const QFont& font, const QString& tip) {
    auto* b = new tk::Button(Frame1, caption);
    b->design(kButtonLeft, top, kButtonSize, kButtonSize);
    b->setFont(font);
    b->setBackColor(form::kOlive);
    if (!tip.isEmpty())
      tk::set_tooltip(b, tip);
    return b;
  };
  Command5 = button(QStringLiteral("H"), 5940, tk::sans_font(false),
                    QStringLiteral("HotSpots anzeigen"));
  Command5->hide();
  cmdPlay = button(QStringLiteral("\u266B"), 6345, tk::symbol_font(),
                   QStringLiteral("Sound Start/Stop"));
  cmdPlay->hide();
  Command4 = button(QStringLiteral("?"), 6750, tk::sans_font(true), {});
  Command2 = button({}, 7160, tk::sans_font(false), QStringLiteral(" Bildlauf stoppen"));
  form::stop_face(Command2);
  Command2->setEnabled(false);
  Command1 = button(QStringLiteral("\u25B6"), 7570, tk::symbol_font(),
                    QStringLiteral(" Bildlauf starten"));
  Command1->setEnabled(false);
  Command3 = button(QStringLiteral("\u2716"), 7980, tk::symbol_font(),
                    QStringLiteral("Programm beenden"));
}

void frmViewerVertikal::build_hotspots() {
  // Back to front: the markers, then the popup's frame and text.
  for (size_t i = 0; i < lblHot.size(); ++i)
    lblHot[i] = form::new_marker(pic1Links, static_cast<int>(i), form::MarkerStyle::Tall);
  form::build_popup(pic1Links, form::kPopupWidthTwips, txtHot, Shape2);
}

void frmViewerVertikal::connect_handlers() {
  connect_shared_handlers();
  bind_keys(slider1, {});  // the window is full screen already
  tmrMenue.onTimer = [this] { tmrMenue_Timer(); };
  Picture4->onMouseMove = [this](const tk::MouseArgs&) { Picture4_MouseMove(); };
  lblShow->onMouseMove = [](const tk::MouseArgs&) {};  // the glyph keeps its moves
  Timer1.onTimer = [this] { Timer1_Timer(); };
  Command1->onClick = [this] { Command1_Click(); };
  Command2->onClick = [this] { Command2_Click(); };
  Command3->onClick = [this] { Command3_Click(); };
  Command5->onClick = [this] { Command5_Click(); };
  slider1->onChange = [this] { slider1_Change(); };
  slider1->onScroll = [this] { slider1_Change(); };
  pic1Links->onMouseDown = [this](const tk::MouseArgs& a) { pic1Links_MouseDown(a); };
  pic1Links->onMouseMove = [this](const tk::MouseArgs& a) { pic1Links_MouseMove(a); };
  pic1Links->onMouseUp = [this](const tk::MouseArgs&) { pic1Links_MouseUp(); };
}

QString frmViewerVertikal::size_label() const {
  return QString::number(slider2->Value()) + QStringLiteral(" %");
}

// ---- start-up and shutdown -------------------------------------------------

bool frmViewerVertikal::Form_Load() {
  picHintergrund->setBackColor(Qt::black);
  tk::yield();
  // Wherever events ran, a close may have ended the program already.
  if (unloaded())
    return false;
  scroll_step = 1;
  if (!pic_read())
    return fail_start();
  if (!pano_show())
    return false;
  if (!isVisible())  // shown early when the picture came early
    show_window();
  update();
  pic1Links->show();
  picHintergrund->show();
  for (int i = 0; i < 1500; ++i) {
    refresh2();
    if (unloaded())
      return false;
  }
  picHintergrund->update();
  pic1Links->update();
  play_sound();
  if (unloaded())
    return false;
  update();
  tmrSound.setInterval(100);
  lblShow->setTop(10);
  return true;
}

bool frmViewerVertikal::pano_show() {
  for (QWidget* w : {static_cast<QWidget*>(Command4), static_cast<QWidget*>(Command1),
                     static_cast<QWidget*>(Command2), static_cast<QWidget*>(slider1),
                     static_cast<QWidget*>(slider2)})
    w->setEnabled(true);
  if (!show_picture_file())
    return false;
  // The picture starts at the size the bar shows.
  set_size_range(size_range_for(unscaled.size()));
  Label3->setCaption(size_label());

  scroll_on = true;
  Timer1.setEnabled(true);
  size_to_100();
  if (unloaded())
    return false;
  alt_step = tk::round_i32(scroll_step);
  drop_picture_file();
  return true;
}

void frmViewerVertikal::show_window() {
  showMaximized();
  tk::skip_taskbar(this);
}

QRect frmViewerVertikal::first_view(QSize own) const {
  // The picture starts at its top (at its bottom for the start mode A; for
  // other modes it stays where it is) and moves towards its other end,
  // centred across: the screen's height and what the first seconds of
  // movement bring in, the columns around the picture's middle.
  const int w = env_.screen_width, h = env_.screen_height + form::kFirstViewAhead;
  if (w <= 0 || h <= 0)
    return QRect(QPoint(), own);
  const int top = package.start_mode == u"A"   ? own.height() - h
                  : package.start_mode == u"K" ? 0
                                                : std::max(0, static_cast<int>(-pic1Links->Top()));
  return QRect((own.width() - w) / 2 - form::kFirstViewMargin, top, w + 2 * form::kFirstViewMargin, h);
}

form::SizeRange frmViewerVertikal::size_range_for(QSize own) const {
  // The display height in device pixels: the screen less the bottom strip
  // and the top margin.
  const int avail = tk::round_i32(static_cast<float>(env_.screen_height) -
                                  device(Picture1->Height()) - device(kMargin));
  return form::size_range(own.width(), own.height(), static_cast<float>(own.height()),
                          static_cast<float>(avail));
}

void frmViewerVertikal::refresh2() {
  tk::yield();
  if (package.start_mode == u"K")
    pic1Links->setTop(0);
  if (package.start_mode == u"A")
    pic1Links->setTop(picHintergrund->ScaleHeight() - pic1Links->Height());
  pic1Links->setLeft(
      static_cast<float>(centred_left(picHintergrund->Width(), pic1Links->Width())));
  tk::yield();
}

void frmViewerVertikal::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The strips are aligned to the bottom and to the right edge.
  const float w = static_cast<float>(width()), h = static_cast<float>(height());
  Picture1->place(0, h - Picture1->Height(), w, Picture1->Height());
  Picture4->place(w - Picture4->Width(), 0, Picture4->Width(), h);
  Form_Resize();
}

void frmViewerVertikal::Form_Resize() {
  // The display area in device pixels, between the strips and the margins.
  const float w = device(static_cast<float>(width())), h = device(static_cast<float>(height()));
  const float margin = device(kMargin);
  picHintergrund->setWidth(w - device(Picture4->Width()) - margin);
  picHintergrund->Move(margin, margin);
  picHintergrund->setHeight(h - margin - device(Picture1->Height()));
  // A window manager may size the window only after the start has placed the
  // picture (a busy desktop): keep it centred, wherever it stands vertically.
  pic1Links->setLeft(
      static_cast<float>(centred_left(picHintergrund->Width(), pic1Links->Width())));
}

void frmViewerVertikal::Command3_Click() { close(); }

// ---- side menu --------------------------------------------------------------

void frmViewerVertikal::tmrMenue_Timer() {
  Frame1->hide();
  tmrMenue.setEnabled(false);
  lblShow->show();
}

void frmViewerVertikal::Picture4_MouseMove() {
  Frame1->show();
  tmrMenue.setEnabled(true);
  lblShow->hide();
}

// ---- movement ----------------------------------------------------------------

void frmViewerVertikal::Timer1_Timer() {
  float top = pic1Links->Top();
  tick_vertical(top, alt_step, picHintergrund->Height(), pic1Links->Height(), scroll_step,
                step_px());
  pic1Links->setTop(top);
}

void frmViewerVertikal::Command1_Click() {
  scroll_on = true;
  scroll_step = 1;
  Timer1.setEnabled(true);
}

void frmViewerVertikal::Command2_Click() {
  scroll_on = false;
  Timer1.setEnabled(false);
}

void frmViewerVertikal::slider1_Change() {
  Timer1.setInterval(101 - slider1->Value());
  Label1[1]->setCaption(QStringLiteral("V: ") + QString::number(slider1->Value()));
}

void frmViewerVertikal::pic1Links_MouseDown(const tk::MouseArgs& a) {
  Timer1.setEnabled(false);
  drag_x = a.x;
  drag_y = a.y;
  pic1Links->raise();
}

void frmViewerVertikal::pic1Links_MouseMove(const tk::MouseArgs& a) {
  form::close_popup(txtHot, Shape2);
  if (a.button != 1)
    return;
  float top = pic1Links->Top();
  if (drag_at_end(top, picHintergrund->Height(), pic1Links->Height()))
    pic1Links->setTop(top);
  else
    pic1Links->Move(pic1Links->Left() + a.x - drag_x, top + a.y - drag_y);
}

void frmViewerVertikal::pic1Links_MouseUp() { Timer1.setEnabled(true); }

// ---- hotspots -----------------------------------------------------------------

void frmViewerVertikal::Command5_Click() { toggle_hotspots(); }

}  // namespace vertikal
