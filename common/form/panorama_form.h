// What both viewer windows have in common: the controls and the state that
// their shared handlers work on, the background sound, the size step, the
// info popup of the first picture copy, and the window's end. Each window
// derives from it and adds what only it has.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "form_support.h"
#include "key_dispatch.h"
#include "picture_file.h"
#include "size_range.h"
#include "toolkit.h"

namespace form {

// What a window's first view (first_view) takes in beyond the screen, in
// device pixels: ahead in the direction of movement (several seconds at the
// starting speed), and on the other sides.
inline constexpr int kFirstViewAhead = 512;
inline constexpr int kFirstViewMargin = 64;

class PanoramaForm : public QWidget {
 public:
  ~PanoramaForm() override;

  // The program's name as the file system has it, and as it is shown.
  QByteArray program_name() const { return program_name_; }
  QString display_name() const { return display_name_; }
  // The window was closed (its Unload ran), also while start-up still ran.
  bool unloaded() const { return unloaded_; }
  // Start-up ended the program because the package could not be shown.
  bool start_failed() const { return start_failed_; }

  // ---- controls of both windows, with their designer names ----------------
  tk::PictureBox* picHintergrund;  // the view, clips the picture
  tk::PictureBox* pic1Links;       // the (first) copy of the picture
  tk::PictureBox* Picture5;        // the unscaled picture's box, hidden (see `unscaled`)
  tk::ScrollBar* slider2 = nullptr;  // size in percent
  tk::Label* Label3 = nullptr;       // the size as text
  tk::Button* cmdPlay = nullptr;     // sound
  tk::Button* Command4 = nullptr;    // ?
  tk::Button* Command2 = nullptr;    // stop
  tk::Button* Command1 = nullptr;    // start
  // Hotspot markers and the info popup on the first copy.
  Markers lblHot{};
  tk::Shape* Shape2 = nullptr;
  tk::Label* txtHot = nullptr;
  tk::Timer Timer1{25, false};
  tk::Timer tmrSound{0, true};  // armed by start-up with its interval

  // ---- viewer state --------------------------------------------------------
  float drag_x = 0, drag_y = 0;
  bool scroll_on = false;
  float scroll_step = 0;
  std::int32_t alt_step = 0;
  std::int64_t pic_pixels = 0;
  PackageState package;  // start_mode, hotspots, hot_count
  // The unscaled picture from which every size is made (what Picture5
  // holds in the original design), kept so that making a size never needs
  // a second full-size picture in memory.
  picture::Unscaled unscaled;

  // ---- handlers that are the same in both windows --------------------------
  virtual void refresh2() = 0;
  void Form_Unload();
  void Command4_Click();  // about

  // Background sound.
  void play_sound();
  void tmrSound_Timer();
  void cmdPlay_Click();

  // Size.
  void slider2_Change();
  void slider2_Scroll();
  void ref();

  // Hotspots on the first copy.
  void lblHot_MouseMove(int Index);
  void txtHot_DblClick();

 protected:
  // A black window titled "Zelvorin  " with the view and the hidden unscaled
  // picture box; `about` is the ? button's message.
  PanoramaForm(ViewerEnv env, QString about);

  // Where the windows differ: the size label, the copies showing the
  // picture, the marker groups (the first copy's first) and the H button.
  virtual QString size_label() const = 0;
  virtual std::vector<tk::PictureBox*> copies() const = 0;
  virtual std::vector<Markers*> marker_groups() = 0;
  virtual tk::Button* h_button() const = 0;
  // The size bar's range for a picture of `own` size.
  virtual SizeRange size_range_for(QSize own) const = 0;
  // The part of a picture of `own` size (at that size) that the window
  // shows in its first seconds, generously: decoded first when the early
  // picture is not done yet. All of it: nothing is shown before the whole.
  virtual QRect first_view(QSize own) const { return QRect(QPoint(), own); }
  // Shows the window as the start does (maximised). The start shows it once
  // the picture is in place; with an early picture as soon as that is known
  // to be the picture shown, so that the window manager's work on the new
  // window runs beside the rest of the start.
  virtual void show_window() { showMaximized(); }

  // Device pixels per logical pixel: the view and the copies count in
  // device pixels, the controls in logical ones.
  double ratio() const { return tk::ratio(this); }
  // A control's length in whole device pixels.
  float device(float logical) const { return static_cast<float>(tk::to_device(logical, ratio())); }
  // Device pixels the picture moves for `step` pixels of movement: a step
  // keeps its length on the screen at any ratio.
  float step_px() const { return tk::snap(ratio()); }

  // A copy of the picture in the view: black, sized by its picture, hidden.
  tk::PictureBox* new_copy();
  // Connects the handlers above to their controls, once all are built.
  void connect_shared_handlers();
  // The keys and the wheel: those of both windows (the speed bar is the
  // window's own) and the window's `own` keys.
  void bind_keys(tk::ScrollBar* speed, std::vector<KeyBinding> own);

  bool pic_read();  // the package into the temporary files and `package`
  // The timer stopped, then the picture file written by pic_read into every
  // copy (hidden, sized by it) and the unscaled box, the size bar enabled
  // for a picture it may scale, and the title. Without the file: the error
  // message, the window closed, false.
  bool show_picture_file();
  // The picture file written by pic_read removed once it is read (kept
  // while the whole picture is still to come, for reading it as ever
  // should the early decoding not make it).
  void drop_picture_file();
  // The size bar's range set without running its change handler, then the
  // picture brought to the bar's value when that is not its own size.
  void set_size_range(const SizeRange& r);
  // The copies at `percent` % with their markers on their points; false
  // (the copies empty) when the picture cannot be made. A large size is
  // shown by parts: the part the window shows at once, made alone, then
  // the whole, made on the other processor (size_in).
  bool show_size(int percent);
  // The markers placed on their points of the picture as it is shown.
  void place_markers();
  // The H button's click: markers shown at the picture's own size, or hidden.
  void toggle_hotspots();
  // The size back to 100 %, or to the smallest size offered when that is more.
  void size_to_100();
  QByteArray temp_path(const char* suffix) const;
  // A start that cannot show its package: the window closed, the program
  // ends with a failure. Returns false for Form_Load to pass on.
  bool fail_start();

  void closeEvent(QCloseEvent* e) override;

  ViewerEnv env_;
  QByteArray program_name_;
  QString display_name_;

 private:
  void start_stop();  // the start button, or the stop button while moving
  // The picture from the early decoding when it is the one in `path` and
  // shown at its own size: the whole when it is done, else the first view's
  // part (`part` then tells where it lies) and the whole later
  // (whole_in). False: the picture is to be read as ever.
  bool read_early(const QByteArray& path, picture::PictureRead& read, QRect& part);
  void whole_in();
  bool show_size_by_parts(int percent);
  void size_in(int generation, QImage whole);
  // The picture file read as the start reads it without an early picture.
  picture::PictureRead read_picture_file(const QByteArray& path) const;
  // The picture read into every copy, the size state and the title.
  void take_picture(picture::PictureRead read, QRect part);

  QString about_;
  bool unloaded_ = false;
  bool start_failed_ = false;
  KeyDispatch* keys_;
  std::shared_ptr<EarlyPicture> early_;  // until the whole is in
  bool early_part_ = false;              // the copies show its first part
  struct SizeJob;
  std::unique_ptr<SizeJob> size_job_;  // a size being made
  int size_generation_ = 0;            // of the size asked for last
  int shown_percent_ = 100;  // the size on screen
};

}  // namespace form
