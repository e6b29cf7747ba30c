// The tall panorama viewer's window: one copy of the picture moving up and
// down in a borderless window, with a side menu that hides itself.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

#include "form_support.h"
#include "hotspots.h"
#include "toolkit.h"

namespace vertikal {

class frmViewerVertikal : public QWidget {
 public:
  explicit frmViewerVertikal(form::ViewerEnv env);
  ~frmViewerVertikal() override;

  // Start-up: reads the package and shows the window. Returns false when the
  // program ends instead (the window was closed without being shown).
  bool Form_Load();

  QString program_name() const { return program_name_; }

  // ---- controls, with their designer names --------------------------------
  tk::PictureBox* picHintergrund;  // the display area
  tk::PictureBox* pic1Links;       // the picture
  tk::PictureBox* Picture5;        // unscaled picture, hidden
  tk::PictureBox* Picture1;        // black strip along the bottom
  tk::PictureBox* Picture4;        // the side strip along the right edge
  tk::Label* lblShow;              // glyph left when the menu hides
  tk::PictureBox* Frame1;          // the side menu
  tk::Shape* Shape1;
  std::array<tk::Label*, 3> Label1;
  tk::ScrollBar* slider1;  // speed
  tk::Label* Label2;
  tk::ScrollBar* slider2;  // size in percent
  tk::Label* Label3;
  tk::Button* Command5;  // H
  tk::Button* cmdPlay;   // sound
  tk::Button* Command4;  // ?
  tk::Button* Command2;  // stop
  tk::Button* Command1;  // start
  tk::Button* Command3;  // quit
  form::Markers lblHot{};
  tk::Shape* Shape2;
  tk::Label* txtHot;
  tk::Timer tmrMenue{10000, true};
  tk::Timer tmrSound{0, true};  // armed by start-up with its interval
  tk::Timer Timer1{25, false};

  // ---- viewer state --------------------------------------------------------
  float drag_x = 0, drag_y = 0;
  bool size_first = false;
  bool scroll_on = false;
  float scroll_step = 0;
  std::int32_t alt_step = 0;
  std::int64_t pic_pixels = 0;
  form::PackageState package;  // start_mode, hotspots, hot_count

  // ---- methods and handlers ------------------------------------------------
  bool pano_show();  // false when it closed the window
  void refresh2();
  void Form_Resize();
  void Form_Unload();
  void Command3_Click();  // quit
  void Command4_Click();  // about
  void play_sound();
  void tmrSound_Timer();
  void cmdPlay_Click();
  void tmrMenue_Timer();
  void Picture4_MouseMove();

  void Timer1_Timer();
  void Command1_Click();
  void Command2_Click();
  void slider1_Change();
  void slider2_Change();
  void slider2_Scroll();
  void ref();
  void pic1Links_MouseDown(const tk::MouseArgs& a);
  void pic1Links_MouseMove(const tk::MouseArgs& a);
  void pic1Links_MouseUp();

  void Command5_Click();
  void lblHot_MouseMove(int Index);
  void txtHot_DblClick();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void build_menu();
  void build_hotspots();
  void connect_handlers();
  QString temp_path(const char* suffix) const;
  QString size_label() const;

  form::ViewerEnv env_;
  QString program_name_;
  bool unloaded_ = false;
};

}  // namespace vertikal
