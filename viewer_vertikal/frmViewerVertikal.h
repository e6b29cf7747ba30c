// The tall panorama viewer's window: one copy of the picture moving up and
// down in a borderless window, with a side menu that hides itself.
#pragma once

#include <QString>

#include <array>
#include <vector>

#include "panorama_form.h"
#include "toolkit.h"

namespace vertikal {

class frmViewerVertikal : public form::PanoramaForm {
 public:
  explicit frmViewerVertikal(form::ViewerEnv env);
  ~frmViewerVertikal() override;

  // Start-up: reads the package and shows the window. Returns false when the
  // program ends instead: the package could not be shown (start_failed()),
  // or the window was closed while start-up let events through.
  bool Form_Load();

  // ---- controls, with their designer names (the rest are shared) ----------
  // picHintergrund is the display area, pic1Links the one picture.
  tk::PictureBox* Picture1;        // black strip along the bottom
  tk::PictureBox* Picture4;        // the side strip along the right edge
  tk::Label* lblShow;              // glyph left when the menu hides
  tk::PictureBox* Frame1;          // the side menu
  tk::Shape* Shape1;
  std::array<tk::Label*, 3> Label1;
  tk::ScrollBar* slider1;  // speed
  tk::Label* Label2;
  tk::Button* Command5;  // H
  tk::Button* Command3;  // quit
  tk::Timer tmrMenue{10000, true};

  // ---- methods and handlers ------------------------------------------------
  bool pano_show();  // false when it closed the window
  void refresh2() override;
  void Form_Resize();
  void Command3_Click();  // quit
  void tmrMenue_Timer();
  void Picture4_MouseMove();

  void Timer1_Timer();
  void Command1_Click();
  void Command2_Click();
  void slider1_Change();
  void pic1Links_MouseDown(const tk::MouseArgs& a);
  void pic1Links_MouseMove(const tk::MouseArgs& a);
  void pic1Links_MouseUp();

  void Command5_Click();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  QString size_label() const override;
  std::vector<tk::PictureBox*> copies() const override { return {pic1Links}; }
  std::vector<form::Markers*> marker_groups() override { return {&lblHot}; }
  tk::Button* h_button() const override { return Command5; }
  form::SizeRange size_range_for(QSize own) const override;
  QRect first_view(QSize own) const override;
  void show_window() override;

 private:
  void build_menu();
  void build_hotspots();
  void connect_handlers();
};

}  // namespace vertikal
