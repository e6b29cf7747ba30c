/*
 * Shows a wide panorama as two copies of the picture laid edge to edge above a bottom tool bar
 * with speed and size sliders, start, stop, mode and direction buttons and a soft-pan strip. The
 * constructor builds the controls and wires keys, timers and mouse handlers to them. Form_Load
 * reads the picture, then pano_show enables the controls and lays out the copies, checking after
 * each event pass whether a close has ended start-up. From then on, each Timer1 tick moves the
 * copies, either together with wrap-around (continuous) or by swinging the first copy alone
 * (alternating). Dragging, the soft-pan strip and the start, stop and mode buttons all feed the
 * shared scroll_step, alternating, alt_step and drag_x/drag_y state.
 */
#include "frmViewer.h"

#include <QBitmap>
#include <QPainter>

#include <algorithm>

#include "payload.h"
#include "scroll_tick.h"
#include "size_range.h"
#include "viewer_layout.h"

namespace viewer {
namespace {

using form::kOlive;
using form::kRed;

// Help text handed to the shared form; of the keys it lists, only the arrows, A, F11 and Esc are
// bound in connect_handlers.
const QString kAbout = QStringLiteral(
    "Tormelin - Panorama-Betrachter: ziehen Sie das Bild mit der Maus, Tempo und Größe "
    "stellen Sie mit den Schiebereglern ein.\n\n"
    "Tasten:\n"
    "Leertaste\tBildlauf starten / stoppen\n"
    "\u2190 \u2192\tBildlauf links / rechts\n"
    "A\talternierender / kontinuierlicher Bildlauf\n"
    "+ \u2212\tGröße (auch Mausrad über dem Bild)\n"
    "0\tGröße 100 %\n"
    "[ ]\tTempo langsamer / schneller\n"
    "H\tHotspots anzeigen / verbergen\n"
    "M\tSound Start/Stop\n"
    "F11\tVollbild an / aus (Esc: aus)\n"
    "Strg+Q\tbeenden (auch Strg+W)\n"
    "F1\tdiese Hilfe");

// Design sizes in twips.
constexpr int kToolbarHeight = 615;
// Every tool-bar button and both direction options share this top and size; their left edges step
// by 480 twips, from 9180 to 12540.
constexpr int kButtonTop = 130, kButtonW = 375, kButtonH = 285;

// The soft-pan strip's pointer: a double arrow pointing left and right,
// 32 x 32 logical pixels, its hot spot in the middle; drawn from its outline
// at the screen's resolution (X cursors count in device pixels).
QCursor pan_cursor(double ratio) {
  // The logical 32-pixel side is converted to device pixels because the bitmaps are drawn at the
  // screen's resolution.
  const int side = tk::to_device(32, ratio);
  // Both bitmaps start cleared, so every pixel the arrow does not cover stays transparent.
  QBitmap shape(side, side), mask(side, side);
  shape.fill(Qt::color0);
  mask.fill(Qt::color0);
  // The outline in the logical 32 x 32 square: the tips are at x 2 and 28, and the shaft is
  // centred on y 15.
  const QPolygonF arrow({QPointF(2, 15), QPointF(9, 8), QPointF(9, 13), QPointF(21, 13),
                         QPointF(21, 8), QPointF(28, 15), QPointF(21, 22), QPointF(21, 17),
                         QPointF(9, 17), QPointF(9, 22)});
  {
    // The 3-wide pen makes the mask reach beyond the filled arrow; where the mask is set but the
    // shape is not, the cursor shows white. The painters end with this block, before the bitmaps
    // go to QCursor.
    QPainter m(&mask);  // white outline around the black arrow
    m.scale(ratio, ratio);
    m.setPen(QPen(Qt::color1, 3));
    m.setBrush(Qt::color1);
    m.drawPolygon(arrow);
    QPainter p(&shape);
    p.scale(ratio, ratio);
    p.setPen(Qt::color1);
    p.setBrush(Qt::color1);
    p.drawPolygon(arrow);
  }
  // The hot spot sits on the arrow's centre line at logical (15, 15) and is converted like the
  // side.
  const int hot = tk::to_device(15, ratio);
  return QCursor(shape, mask, hot, hot);
}

}  // namespace

// Order matters: pic2Rechts must exist before build_hotspots puts markers and a popup on it, and
// every control must exist before connect_handlers assigns handlers to it.
frmViewer::frmViewer(ViewerEnv env) : PanoramaForm(std::move(env), kAbout) {
  // Restored place and size; the window opens maximised.
  setGeometry(tk::round_i32(tk::twips(1515)), tk::round_i32(tk::twips(990)),
              tk::round_i32(tk::twips(13860)), tk::round_i32(tk::twips(8280)));

  pic2Rechts = new_copy();
  Picture5->design(7980, 180, 435, 255);

  build_toolbar();
  build_hotspots();
  connect_handlers();
}

// One marker per hotspot slot on each copy. The two popups differ in width: the first copy's uses
// the shared width, the second's 2055 twips.
void frmViewer::build_hotspots() {
  // Created back to front: markers, then the frame, then the text.
  for (int i = 0; i < payload::kHotspotSlots; ++i) {
    const auto k = static_cast<size_t>(i);
    lblHot[k] = form::new_marker(pic1Links, i, form::MarkerStyle::WideFirstCopy);
    lblHotR[k] = form::new_marker(pic2Rechts, i, form::MarkerStyle::Wide);
  }
  form::build_popup(pic1Links, form::kPopupWidthTwips, txtHot, Shape2);
  form::build_popup(pic2Rechts, 2055, txtHotR, Shape2R);
}

frmViewer::~frmViewer() = default;

void frmViewer::connect_handlers() {
  connect_shared_handlers();
  // Arrow keys and A act through the direction options and the mode button, so they follow the
  // same path as a click.
  bind_keys(slider1, {
      {Qt::Key_Left, false, [this] { form::press(Option1[0]); }},
      {Qt::Key_Right, false, [this] { form::press(Option1[1]); }},
      {Qt::Key_A, false, [this] { form::press(Command6); }},
      {Qt::Key_F11, false, [this] { full_screen(!isFullScreen()); }},
      {Qt::Key_Escape, false, [this] { full_screen(false); }},
  });
  Timer1.onTimer = [this] { Timer1_Timer(); };
  Command1->onClick = [this] { Command1_Click(); };
  Command2->onClick = [this] { Command2_Click(); };
  Command6->onClick = [this] { Command6_Click(); };
  Option1.onClick = [this](int i) { Option1_Click(i); };
  slider1->onChange = [this] { slider1_Change(); };
  slider1->onScroll = [this] { slider1_Scroll(); };
  // Both copies share one set of drag handlers, with roles swapped: the pressed copy comes first,
  // its partner second.
  pic1Links->onMouseDown = [this](const tk::MouseArgs& a) { copy_MouseDown(pic1Links, pic2Rechts, a); };
  pic2Rechts->onMouseDown = [this](const tk::MouseArgs& a) { copy_MouseDown(pic2Rechts, pic1Links, a); };
  pic1Links->onMouseMove = [this](const tk::MouseArgs& a) {
    copy_MouseMove(pic1Links, pic2Rechts, txtHot, Shape2, a);
  };
  pic2Rechts->onMouseMove = [this](const tk::MouseArgs& a) {
    copy_MouseMove(pic2Rechts, pic1Links, txtHotR, Shape2R, a);
  };
  Command3->onClick = [this] { Command3_Click(); };
  for (int i = 0; i < payload::kHotspotSlots; ++i)
    lblHotR[static_cast<size_t>(i)]->onMouseMove = [this, i](const tk::MouseArgs&) { lblHotR_MouseMove(i); };
  txtHotR->onDblClick = [this] { txtHotR_DblClick(); };
  // Releasing either copy resumes the automatic movement that copy_MouseDown stopped.
  pic1Links->onMouseUp = [this](const tk::MouseArgs&) { copy_MouseUp(); };
  pic2Rechts->onMouseUp = [this](const tk::MouseArgs&) { copy_MouseUp(); };
  Picture1->onMouseDown = [this](const tk::MouseArgs& a) { Picture1_MouseDown(a); };
  Picture1->onMouseMove = [this](const tk::MouseArgs& a) { Picture1_MouseMove(a); };
  Picture1->onMouseUp = [this](const tk::MouseArgs&) { Picture1_MouseUp(); };
}

// Picture4 is placed along the bottom by resizeEvent; Frame1 inside it is centred horizontally by
// Form_Resize.
void frmViewer::build_toolbar() {
  Picture4 = new tk::PictureBox(this);
  Picture4->setBackColor(Qt::black);
  Picture4->setHeight(tk::twips(kToolbarHeight));

  Frame1 = new tk::PictureBox(Picture4);
  Frame1->setBackColor(Qt::black);
  Frame1->design(0, 0, 13155, 495);

  Shape1 = new tk::Shape(Frame1);
  Shape1->design(120, 60, 12915, 435);
  Shape1->setBorder(kOlive, 1);

  auto label = [this](const QString& text, int l, int t, int w, int h, const QFont& font) {
    auto* lb = new tk::Label(Frame1, text);
    lb->design(l, t, w, h);
    lb->setFont(font);
    lb->setForeColor(kOlive);
    lb->setAutoSize(true);
    return lb;
  };
  // The speed caption matches slider1's start value of 75; slider1_Change rewrites it.
  Label1[1] = label(QStringLiteral("Speed: 75"), 180, 225, 600, 165, tk::small_font());
  Label1[2] = label(QStringLiteral("-"), 845, 180, 45, 195, tk::sans_font(false));
  // Speed runs 1 to 100 and size 25 to 200, starting at 75 and 100. Both sliders stay disabled
  // until pano_show enables them.
  slider1 = new tk::ScrollBar(Frame1, Qt::Horizontal, 1, 100, 5, 75);
  slider1->design(960, 190, 1875, 195);
  slider1->setEnabled(false);
  Label1[0] = label(QStringLiteral("+"), 2850, 180, 90, 195, tk::sans_font(false));
  slider2 = new tk::ScrollBar(Frame1, Qt::Horizontal, 25, 200, 5, 100);
  slider2->design(3000, 190, 2355, 195);
  slider2->setEnabled(false);
  Label3 = label(QStringLiteral("Size: 100%"), 5400, 225, 615, 165, tk::small_font());

  Picture1 = new tk::PictureBox(Frame1);
  Picture1->design(6120, 180, 2955, 225);
  Picture1->setBackColor(kOlive);
  Picture1->setFont(tk::small_font());
  // The cursor is built for the window's current ratio.
  Picture1->setCursor(pan_cursor(ratio()));
  tk::set_tooltip(Picture1, QStringLiteral("Mit gedrückter linker Maustaste lässt sich das "
                                           "Panorama \"weich\" schwenken (DodaZav)."));

  // Label5 takes the soft-pan strip's place in alternating mode; Command6_Click swaps the two.
  Label5 = label(QStringLiteral("Modus \"Alternierender Bildlauf\""), 6600, 225, 1995, 165,
                 tk::small_font());
  Label5->setAlignment(Qt::AlignCenter);
  Label5->hide();

  // Buttons start disabled; pano_show enables the ones it lists.
  auto button = [this](const QString& caption, int left, const QFont& font, const QString& tip) {
    auto* b = new tk::Button(Frame1, caption);
    b->design(left, kButtonTop, kButtonW, kButtonH);
    b->setFont(font);
    b->setBackColor(kOlive);
    if (!tip.isEmpty())
      tk::set_tooltip(b, tip);
    b->setEnabled(false);
    return b;
  };
  Command3 = button(QStringLiteral("H"), 9180, tk::sans_font(false),
                    QStringLiteral("HotSpots anzeigen"));
  // Created hidden but enabled, so they respond as soon as something shows them.
  Command3->setEnabled(true);
  Command3->hide();
  cmdPlay = button(QStringLiteral("\u266B"), 9660, tk::symbol_font(),
                   QStringLiteral("Sound Start/Stop"));
  cmdPlay->setEnabled(true);
  cmdPlay->hide();
  Command4 = button(QStringLiteral("?"), 10140, tk::sans_font(true), {});
  Command6 = button(QStringLiteral("A"), 10620, tk::sans_font(true),
                    QStringLiteral("Umschaltung A->alternierender Bildlauf (links <-> rechts),  "
                                   "K-> kontinuierlicher Bildlauf"));
  // Index 0 is left and index 1 is right, matching the direction Timer1_Timer derives from
  // Option1.
  const QStringList arrows = {QStringLiteral("\u2B05"), QStringLiteral("\u27A1")};
  const QStringList arrow_tips = {QStringLiteral("Kontinuierlicher Bildlauf links"),
                                  QStringLiteral("Kontinuierlicher Bildlauf rechts")};
  for (int i = 0; i < 2; ++i) {
    auto* o = new tk::OptionButton(Frame1, &Option1, i, arrows[i]);
    o->design(11100 + 480 * i, kButtonTop, kButtonW, kButtonH);
    o->setFont(tk::symbol_font());
    o->setBackColor(kOlive);
    tk::set_tooltip(o, arrow_tips[i]);
    o->setEnabled(false);
  }
  Option1[0]->setChecked(true);
  // This button has no caption; stop_face draws its face.
  Command2 = button({}, 12060, tk::sans_font(false), QStringLiteral(" Bildlauf stoppen"));
  form::stop_face(Command2);
  Command1 = button(QStringLiteral("\u25B6"), 12540, tk::symbol_font(),
                    QStringLiteral(" Bildlauf starten"));
}

bool frmViewer::Form_Load() {
  // The second copy starts at the first copy's right edge, on the same row.
  pic2Rechts->Move(pic1Links->Left() + pic1Links->Width(), pic1Links->Top());
  picHintergrund->setBackColor(Qt::black);
  // tk::yield lets pending events run, including a close, which is why unloaded() is checked right
  // after.
  tk::yield();
  // Wherever events ran, a close may have ended the program already.
  if (unloaded())
    return false;
  // Continuous mode with a step of 1 is set before pano_show starts Timer1.
  scroll_step = 1;
  alternating = false;
  Picture1->setForeColor(Qt::white);
  Picture1->print(20, 0, QStringLiteral("<< Panorama Schwenkfläche >>"));

  // Only a failed read counts as a start failure; run_viewer turns it into exit status 1.
  if (!pic_read())
    return fail_start();
  if (!pano_show())
    return false;
  if (!isVisible())  // shown early when the picture came early
    show_window();
  update();
  play_sound();
  // play_sound is followed by another close check, as at every other point where events may have
  // run.
  if (unloaded())
    return false;
  update();
  tmrSound.setInterval(100);
  return true;
}

bool frmViewer::pano_show() {
  // Enables the controls that build_toolbar created disabled.
  for (QWidget* w : {static_cast<QWidget*>(Command4), static_cast<QWidget*>(Command1),
                     static_cast<QWidget*>(Command2), static_cast<QWidget*>(Command6),
                     static_cast<QWidget*>(slider1), static_cast<QWidget*>(slider2),
                     static_cast<QWidget*>(Option1[0]), static_cast<QWidget*>(Option1[1])})
    w->setEnabled(true);
  if (!show_picture_file())
    return false;
  // The unscaled width is clamped at 0 and drives the mode decisions below.
  const float w = static_cast<float>(std::max(0, unscaled.size().width()));
  Timer1.setEnabled(true);
  picHintergrund->update();
  update();
  pic1Links->show();
  picHintergrund->show();
  pic2Rechts->show();
  // 1500 passes of refresh2 each yield twice, re-laying out the copies while events run. A close
  // during any pass ends start-up.
  for (int i = 0; i < 1500; ++i) {
    refresh2();
    if (unloaded())
      return false;
  }
  picHintergrund->update();
  pic1Links->update();
  pic2Rechts->update();

  // A start-mode "A" swings a picture wider than the screen. The picture
  // then starts at the size the bar shows.
  const float screen_w = static_cast<float>(env_.screen_width);
  // A picture exactly as wide as the screen neither triggers mode A nor disables the mode button.
  if (w > screen_w && package.start_mode == u"A")
    Command6->setValue(true);
  set_size_range(size_range_for(unscaled.size()));
  if (w < screen_w)
    Command6->setEnabled(false);
  if (unloaded())
    return false;

  Timer1.setEnabled(true);
  Option1[0]->setValue(true);
  scroll_on = true;
  Timer1.setEnabled(true);
  // The picture file is dropped only after everything above has succeeded.
  drop_picture_file();
  return true;
}

form::SizeRange frmViewer::size_range_for(QSize own) const {
  // The size range is measured on the picture's width against the screen width.
  return form::size_range(own.width(), own.height(), static_cast<float>(own.width()),
                          static_cast<float>(env_.screen_width));
}

QRect frmViewer::first_view(QSize own) const {
  // The window starts maximised with the picture's left end at its left
  // edge, moving to the left: the screen's width and what the first
  // seconds of movement bring in, the rows around the picture's middle.
  const int w = env_.screen_width, h = env_.screen_height;
  if (w <= 0 || h <= 0)
    return QRect(QPoint(), own);
  // Example: a 1920 x 1080 screen and a picture 2000 rows high give a region starting at row 460
  // less the margin. A screen size that is not positive falls back to the whole picture.
  return QRect(0, (own.height() - h) / 2 - form::kFirstViewMargin, w + form::kFirstViewAhead,
               h + 2 * form::kFirstViewMargin);
}

// Picture4 counts in logical units and the copies in device pixels, so the height is converted
// here.
float frmViewer::toolbar_height() const { return device(Picture4->Height()); }

void frmViewer::refresh2() {
  tk::yield();
  pic1Links->setLeft(0);
  // Example: view 1000, picture 700 and tool bar 41 give round(259) / 2 = 129.
  pic1Links->setTop(static_cast<float>(
      centred_top(picHintergrund->ScaleHeight(), pic1Links->Height(), toolbar_height())));
  pic2Rechts->setTop(pic1Links->Top());
  pic2Rechts->setLeft(pic1Links->Width() + pic1Links->Left());
  tk::yield();
}

void frmViewer::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The tool bar is aligned to the bottom: it follows before the handler runs.
  Picture4->place(0, static_cast<float>(height()) - Picture4->Height(),
                  static_cast<float>(width()), Picture4->Height());
  Form_Resize();
}

void frmViewer::Form_Resize() {
  // The view and the copies in device pixels, the tool bar in logical ones.
  const float inner_w = device(static_cast<float>(width()));
  const float inner_h = device(static_cast<float>(height()));
  picHintergrund->place(0, 0, inner_w, inner_h);
  // Unlike refresh2, this centring is left unrounded.
  pic1Links->setTop((picHintergrund->ScaleHeight() - pic1Links->Height() - toolbar_height()) / 2);
  pic2Rechts->setTop(pic1Links->Top());
  Frame1->setLeft((static_cast<float>(width()) - Frame1->Width()) / 2);
  // The mode button is enabled only when the picture is more than 20 device pixels wider than the
  // window. At 1920, a 1930-wide picture leaves it disabled.
  Command6->setEnabled(inner_w + 20.0f < pic1Links->Width());
}

void frmViewer::full_screen(bool on) {
  // Leaving it returns to the state before (maximised, as a rule); the
  // Resize handler lays the window out either way, the movement goes on.
  if (on != isFullScreen())
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

// ---- automatic movement ----------------------------------------------------

void frmViewer::Timer1_Timer() {
  float l1 = pic1Links->Left();
  if (!alternating) {
    float l2 = pic2Rechts->Left();
    // With neither option checked, the direction is None and the copies stay where they are.
    const Direction dir = Option1[0]->Value()   ? Direction::Left
                          : Option1[1]->Value() ? Direction::Right
                                                : Direction::None;
    // The step is scroll_step scaled to device pixels. Example: moving left with l1 0, l2 1000,
    // width 1000 and step 1 gives l2 999 and l1 -1, then l2 is reset from l1 to 999.
    tick_continuous(l1, l2, pic1Links->Width(), pic2Rechts->Width(),
                    tk::snap(static_cast<double>(scroll_step) * ratio()), dir);
    pic2Rechts->setLeft(l2);
  } else {
    // In alternating mode only the first copy moves, swinging inside the background's width.
    tick_alternating(l1, alt_step, pic1Links->Width(), picHintergrund->Width(), step_px());
  }
  pic1Links->setLeft(l1);
}

void frmViewer::Command1_Click() {
  scroll_on = true;
  // Resetting the step to 1 ends any speed the soft-pan strip left behind.
  scroll_step = 1.0f;
  Timer1.setEnabled(true);
}

void frmViewer::Command2_Click() {
  scroll_on = false;
  Timer1.setEnabled(false);
}

void frmViewer::Command6_Click() {
  const QString caption = Command6->Caption();
  // The caption holds the mode; any caption other than A or K is ignored.
  if (caption == u"A") {
    Command6->setCaption(QStringLiteral("K"));
    tk::set_tooltip(Command6, QStringLiteral("Umschalten auf \"Kontinuierlichen Bildlauf\". "
                                             "[z.Z. aktiv \"Alternierender Bildlauf\"]"));
    alternating = true;
    pic2Rechts->hide();
    // A value above the bar's maximum is refused and the switch goes on.
    size_to_100();
    pic1Links->setTop((picHintergrund->ScaleHeight() - pic1Links->Height() - toolbar_height()) / 2);
    pic2Rechts->setTop(pic1Links->Top());
    Picture1->hide();
    Label5->show();
    Option1[0]->hide();
    Option1[1]->hide();
    pic1Links->setLeft(0);
    // With scroll_step 1, alt_step is 1. From left 0, the first tick moves the copy to px > 0,
    // which flips the step to -1, so the swing starts leftward.
    alt_step = tk::round_i32(scroll_step);
  } else if (caption == u"K") {
    Command6->setCaption(QStringLiteral("A"));
    tk::set_tooltip(Command6, QStringLiteral("Umschalten auf \"Alternierenden Bildlauf\". "
                                             "[z.Z. aktiv \"Kontinuierlicher  Bildlauf\"]"));
    alternating = false;
    pic2Rechts->show();
    Option1[0]->show();
    Option1[1]->show();
    pic1Links->setLeft(0);
    Picture1->show();
    Label5->hide();
  }
}

void frmViewer::Option1_Click(int) {
  Timer1.setEnabled(true);
  Picture4->setFocus();
}

void frmViewer::slider1_Change() {
  // Higher slider values shorten the interval: 75 gives 26, 100 gives 1 and 1 gives 100.
  Timer1.setInterval(101 - slider1->Value());
  Label1[1]->setCaption(QStringLiteral("Speed: ") + QString::number(slider1->Value()));
}

void frmViewer::slider1_Scroll() { slider1_Change(); }

// ---- dragging and soft panning --------------------------------------------

void frmViewer::attach_partner(tk::PictureBox* P, tk::PictureBox* Q) {
  const float w = P->Width();
  // The partner goes to the left of a copy whose left edge is 0 or more, otherwise to its right.
  // Example: P at -300, width 2000, puts Q at 1700. P's width is used for both copies.
  Q->setLeft(P->Left() >= 0 ? P->Left() - w : P->Left() + w);
  Q->setTop(P->Top());
}

void frmViewer::copy_MouseDown(tk::PictureBox* P, tk::PictureBox* Q, const tk::MouseArgs& a) {
  if (alternating)
    Command6->setValue(true);
  Timer1.setEnabled(false);
  // The press point is in P's own coordinates; since P moves with the pointer, each later move
  // yields only the new offset.
  drag_x = a.x;
  drag_y = a.y;
  P->raise();
  attach_partner(P, Q);
}

void frmViewer::copy_MouseMove(tk::PictureBox* P, tk::PictureBox* Q, tk::Label* txt,
                               tk::Shape* frame, const tk::MouseArgs& a) {
  // Any move over a copy closes its popup; only a move with button 1 drags.
  form::close_popup(txt, frame);
  if (a.button != 1)
    return;
  P->Move(P->Left() + a.x - drag_x, P->Top() + a.y - drag_y);
  attach_partner(P, Q);
}

void frmViewer::copy_MouseUp() { Timer1.setEnabled(true); }

void frmViewer::Picture1_MouseDown(const tk::MouseArgs& a) {
  // Pressing the strip sets the start button, so the movement runs while panning.
  Command1->setValue(true);
  drag_x = a.x;
  drag_y = a.y;
}

void frmViewer::Picture1_MouseMove(const tk::MouseArgs& a) {
  if (a.button != 1)
    return;
  // Speed follows the pointer's offset from the press point: 40 pixels to the right gives a step
  // of 40.
  scroll_step = a.x - drag_x;
  // Let ticks and painting run; a move that arrives meanwhile does not
  // yield again inside this one.
  if (soft_pan_yielding_)
    return;
  // The flag keeps a move that arrives during tk::yield from yielding again inside it.
  soft_pan_yielding_ = true;
  tk::yield();
  soft_pan_yielding_ = false;
}

// Releasing the strip returns to the normal step of 1.
void frmViewer::Picture1_MouseUp() { scroll_step = 1.0f; }

// ---- size -------------------------------------------------------------------

QString frmViewer::size_label() const {
  return QStringLiteral("Size: ") + QString::number(slider2->Value()) + QStringLiteral(" %");
}

// ---- hotspots ---------------------------------------------------------------

void frmViewer::Command3_Click() { toggle_hotspots(); }

void frmViewer::lblHotR_MouseMove(int Index) {
  const size_t i = static_cast<size_t>(Index);
  // Marker Index opens the popup with package hotspot Index on the second copy.
  form::open_popup(pic2Rechts, lblHotR[i], txtHotR, Shape2R, package.hotspots[i]);
}

void frmViewer::txtHotR_DblClick() { form::close_popup(txtHotR, Shape2R); }

}  // namespace viewer
