// What both viewer windows share beyond the controls: the system they run
// on, the title, the window's end, showing a size of the picture, reading
// the package with its markers, the marker toggle and the info popup.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "early_picture.h"
#include "hotspots.h"
#include "payload.h"
#include "picture_file.h"
#include "toolkit.h"

namespace form {

// What a window takes from the system; tests put in their own.
struct ViewerEnv {
  payload::OwnFile own_file;  // the file carrying the package
  int screen_width = 0;    // device pixels
  int screen_height = 0;   // device pixels
  // Message boxes: title, text. Critical (the error) and information (about).
  std::function<void(const QString&, const QString&)> error_box;
  std::function<void(const QString&, const QString&)> info_box;
  // The package picture already being decoded since the program started
  // (the programs start it before the toolkit); none in tests.
  std::shared_ptr<EarlyPicture> early;
};

// The running program, the primary screen, real message boxes.
ViewerEnv system_env();

// Makes large blocks (pictures) come from their own mappings, so that memory
// freed after a size change goes back to the system at once. Call first.
void return_big_blocks();

// Where no session bus can be reached (no address given, no bus in the
// user's runtime folder, no dbus-launch to start one), tells the D-Bus
// library so. The toolkit asks for the session bus while the window is made
// (for accessibility), and the library would otherwise copy this whole
// process to try dbus-launch, holding the first frame for 10 ms and more.
// Call first, before any thread is started.
void skip_unreachable_session_bus();

// While the application is made: a fatal error of Qt's there (no display to
// connect to) ends the start with a line on standard error and status 1
// rather than an abort. guard_start() before making it, end_start_guard()
// after.
void guard_start();
void end_start_guard();

// The one error message of a start without a panorama.
extern const QString kNoPanorama;

// Colours of the forms.
inline const QColor kOlive{128, 128, 0};
inline const QColor kRed{255, 0, 0};
inline const QColor kLightYellow{255, 255, 128};

// "Zelvorin  - Panorama: <name>  Groesse: <W>x<H> Pixel"
QString title_text(const QString& program_name, int width, int height);

// A window's end: the sound timer off, the medium stopped and closed (so it
// lets go of its file), then the program's temporary files deleted: the
// sounds and a picture a failed start may have left behind.
void end_sound_and_files(tk::Timer& tmrSound, const QByteArray& program_name);

// Shows `percent` % of the unscaled picture in every box, one picture made
// smoothly from the unscaled one and shared by all boxes. The boxes' old
// pictures go first, so that only the new one needs memory. False, the
// boxes left empty, when it cannot be made.
bool show_scaled(const picture::Unscaled& unscaled, int percent,
                 const std::vector<tk::PictureBox*>& boxes);

// The stop button's face: a 9 x 9 nearly black square.
void stop_face(tk::Button* button);

// The program icon: a small mountain panorama, drawn at every size a desktop
// asks for.
QIcon program_icon();

// The ten markers of one picture copy.
using Markers = std::array<tk::Label*, payload::kHotspotSlots>;

// A marker's place on the picture shown at `scale` times its own size: its
// point's coordinate scaled, a float as far as it goes (never infinite).
inline float marker_place(float point, double scale) {
  const double v = static_cast<double>(point) * scale;
  constexpr double most = std::numeric_limits<float>::max();
  return static_cast<float>(v > most ? most : v < -most ? -most : v);
}

// Hotspot marker `index` (0..9) as a viewer draws it, hidden, on `parent`:
// the wide viewer's "[n]" in the small font (`first_copy`: the markers of
// its first picture copy), or the tall viewer's bold "(n)".
enum class MarkerStyle { Wide, WideFirstCopy, Tall };
tk::Label* new_marker(QWidget* parent, int index, MarkerStyle style);

// What a window keeps of its package.
struct PackageState {
  QString start_mode;  // the last byte, as one character
  payload::HotspotTable hotspots;
  std::int32_t hot_count = 0;
  // The markers' points, pixels of the unscaled picture.
  std::array<float, payload::kHotspotSlots> left{}, top{};
};

// Reads the window's package (env.own_file) into the temporary
// files and `state`: shows the one error message when there is no picture,
// shows the sound button when a sound was written and the H button when there
// is hotspot text, places the markers of every group and sets the H button's
// tool tip. Returns false when the program must end.
bool pic_read(const ViewerEnv& env, const QByteArray& program_name, tk::Button* sound_button,
              tk::Button* h_button, const std::vector<Markers*>& marker_groups,
              PackageState& state);

// The H button: marker i of every group follows marker i of the first. A
// hidden marker is shown, a shown one hidden; when any is shown, the size is
// reset first (`reset_size`, whose size change may hide every marker), so
// all of them show at the size they end up at. Markers without info text
// end hidden.
// The button's tool tip then alternates between "Hotspots verbergen" and the
// count.
void toggle_markers(const std::vector<Markers*>& groups, const payload::HotspotTable& hotspots,
                    int hot_count, tk::Button* button, const std::function<void()>& reset_size);

// Hides every marker of the groups.
void hide_markers(const std::vector<Markers*>& groups);

// The info text's width on the first picture copy, twips.
inline constexpr int kPopupWidthTwips = 2160;

// The info text and its frame on one picture copy, in front of its markers.
void build_popup(tk::PictureBox* box, int text_width_twips, tk::Label*& text, tk::Shape*& frame);

// Opens the info popup of `marker` on `box` with the slot's text, unless the
// popup is open already. It never leaves the part of the box that the
// window shows: a text too tall for it is wrapped wider, and where that is
// not enough it scrolls with the wheel.
void open_popup(const tk::PictureBox* box, const tk::Label* marker, tk::Label* text,
                tk::Shape* frame, const payload::HotspotEntry& slot);

// How the popup shows an info text where `shown` logical pixels of the
// picture are shown.
enum class PopupFit { AsDesigned, Wider, Scrolls };
PopupFit popup_fit(const QString& text, QSize shown);

// The same box's popup closed.
void close_popup(tk::Label* text, tk::Shape* frame);

}  // namespace form
