// The wide panorama viewer's window: two copies of the picture side by side
// above a tool bar along the bottom.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "form_support.h"
#include "hotspots.h"
#include "toolkit.h"

namespace viewer {

using form::system_env;
using form::ViewerEnv;

class frmViewer : public QWidget {
 public:
  explicit frmViewer(ViewerEnv env);
  ~frmViewer() override;

  // Start-up: reads the package and shows the window. Returns false when the
  // program ends instead (the window was closed without being shown).
  bool Form_Load();

  QString program_name() const { return program_name_; }

  // ---- controls, with their designer names --------------------------------
  tk::PictureBox* picHintergrund;  // the view, clips the copies
  tk::PictureBox* pic1Links;
  tk::PictureBox* pic2Rechts;
  tk::PictureBox* Picture5;  // unscaled picture, hidden
  tk::PictureBox* Picture4;  // tool bar, aligned to the bottom
  tk::PictureBox* Frame1;    // container of the tool bar's controls
  tk::Shape* Shape1;
  std::array<tk::Label*, 3> Label1;
  tk::ScrollBar* slider1;  // speed
  tk::ScrollBar* slider2;  // size in percent
  tk::Label* Label3;
  tk::PictureBox* Picture1;  // soft-pan strip
  tk::Label* Label5;
  tk::Button* Command3;  // H
  tk::Button* cmdPlay;   // sound
  tk::Button* Command4;  // ?
  tk::Button* Command6;  // mode
  tk::OptionGroup Option1;
  tk::Button* Command2;  // stop
  tk::Button* Command1;  // start
  // Hotspot markers "[1]".."[10]" and the info popup, on each copy.
  form::Markers lblHot{}, lblHotR{};
  tk::Shape* Shape2;
  tk::Shape* Shape2R;
  tk::Label* txtHot;
  tk::Label* txtHotR;
  tk::Timer Timer1{25, false};
  tk::Timer tmrSound{0, true};  // armed by start-up with its interval

  // ---- viewer state --------------------------------------------------------
  float drag_x = 0, drag_y = 0;
  bool size_first = false;
  bool scroll_on = false;
  float scroll_step = 0;
  std::int32_t alt_step = 0;
  bool alternating = false;
  std::int64_t pic_pixels = 0;
  form::PackageState package;  // start_mode, hotspots, hot_count

  // ---- methods and handlers ------------------------------------------------
  bool pic_read();
  bool pano_show();  // false when it closed the window
  void refresh2();
  void Form_Resize();
  void Form_Unload();
  void Command4_Click();

  // Background sound.
  void play_sound();
  void tmrSound_Timer();
  void cmdPlay_Click();

  // Automatic movement.
  void Timer1_Timer();
  void Command1_Click();  // start
  void Command2_Click();  // stop
  void Command6_Click();  // mode
  void Option1_Click(int Index);
  void slider1_Change();
  void slider1_Scroll();

  // Hotspots.
  void Command3_Click();
  void lblHot_MouseMove(int Index);
  void lblHotR_MouseMove(int Index);
  void txtHot_DblClick();
  void txtHotR_DblClick();

  // Size.
  void slider2_Change();
  void slider2_Scroll();
  void ref();

  // Dragging a copy (P pressed, Q its partner) and the soft-pan strip.
  void copy_MouseDown(tk::PictureBox* P, tk::PictureBox* Q, const tk::MouseArgs& a);
  void copy_MouseMove(tk::PictureBox* P, tk::PictureBox* Q, tk::Label* txt, tk::Shape* frame,
                      const tk::MouseArgs& a);
  void copy_MouseUp();
  void Picture1_MouseDown(const tk::MouseArgs& a);
  void Picture1_MouseMove(const tk::MouseArgs& a);
  void Picture1_MouseUp();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void build_toolbar();
  void build_hotspots();
  void connect_handlers();
  static void attach_partner(tk::PictureBox* P, tk::PictureBox* Q);
  QString size_label() const;
  QString temp_path(const char* suffix) const;
  void remove_temp(const char* suffix) const;

  ViewerEnv env_;
  QString program_name_;
  bool unloaded_ = false;
  bool soft_pan_yielding_ = false;
};

}  // namespace viewer
