// The wide panorama viewer's window: two copies of the picture side by side
// above a tool bar along the bottom.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

#include "panorama_form.h"
#include "toolkit.h"

namespace viewer {

using form::system_env;
using form::ViewerEnv;

class frmViewer : public form::PanoramaForm {
 public:
  explicit frmViewer(ViewerEnv env);
  ~frmViewer() override;

  // Start-up: reads the package and shows the window. Returns false when the
  // program ends instead: the package could not be shown (start_failed()),
  // or the window was closed while start-up let events through.
  bool Form_Load();

  // ---- controls, with their designer names (the rest are shared) ----------
  tk::PictureBox* pic2Rechts;  // the second copy, right of pic1Links
  tk::PictureBox* Picture4;  // tool bar, aligned to the bottom
  tk::PictureBox* Frame1;    // container of the tool bar's controls
  tk::Shape* Shape1;
  std::array<tk::Label*, 3> Label1;
  tk::ScrollBar* slider1;  // speed
  tk::PictureBox* Picture1;  // soft-pan strip
  tk::Label* Label5;
  tk::Button* Command3;  // H
  tk::Button* Command6;  // mode
  tk::OptionGroup Option1;
  // Hotspot markers "[1]".."[10]" and the info popup on the second copy
  // (the first copy's are shared).
  form::Markers lblHotR{};
  tk::Shape* Shape2R;
  tk::Label* txtHotR;

  // ---- viewer state (the rest is shared) -----------------------------------
  bool alternating = false;

  // ---- methods and handlers ------------------------------------------------
  bool pano_show();  // false when it closed the window
  void refresh2() override;
  void Form_Resize();
  // Full screen on or off: no frame, the tool bar along the bottom.
  void full_screen(bool on);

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
  void lblHotR_MouseMove(int Index);
  void txtHotR_DblClick();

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
  QString size_label() const override;
  std::vector<tk::PictureBox*> copies() const override { return {pic2Rechts, pic1Links}; }
  std::vector<form::Markers*> marker_groups() override { return {&lblHot, &lblHotR}; }
  tk::Button* h_button() const override { return Command3; }
  form::SizeRange size_range_for(QSize own) const override;
  QRect first_view(QSize own) const override;

 private:
  void build_toolbar();
  void build_hotspots();
  void connect_handlers();
  static void attach_partner(tk::PictureBox* P, tk::PictureBox* Q);
  // The tool bar's height in device pixels, as the copies count.
  float toolbar_height() const;

  bool soft_pan_yielding_ = false;
};

}  // namespace viewer
