// The Werkstatt's window: the picture with its markers, the ten hotspot
// slots beside it, sound, start mode and kind, and the menus. It shows and
// edits a ShowModel; reading, checking and writing happen there, long work
// off the window's thread (BackgroundWork). Its members live in rooms by
// concern: werkstatt_window.cpp (layout, hotspot list, closing),
// window_menus.cpp (menus and actions), window_files.cpp (files, page,
// browser, rescue), window_sound.cpp (the sound panel), desktop_env.cpp.
#pragma once

#include <QMainWindow>
#include <QProcess>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "remembered.h"
#include "show_model.h"
#include "stubs.h"

class QAction;
class QKeySequence;
class QButtonGroup;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;
class QTimer;

namespace media {
struct WebTune;
}
namespace show {
struct WebPage;
}

namespace werkstatt {

class BackgroundWork;
class PictureView;
class SlotRow;

// What a save dialog saves.
enum class Saving { Show, Page };

// What the window asks the desktop; tests put in their own.
struct WindowEnv {
  const Stubs* stubs = nullptr;
  // A file to open (a picture for a new show, or a picture or show), a
  // sound, starting in `folder`; a path to save to (starting at
  // `proposal`); empty: cancelled.
  std::function<QString(bool picture_only, const QString& folder)> ask_open;
  std::function<QString(const QString& folder)> ask_sound;
  std::function<QString(const QString& proposal, Saving what)> ask_save_path;
  // "Änderungen speichern?": Save, Discard or Cancel.
  std::function<int()> ask_save_changes;
  // Whether to open the changes rescued at an earlier end (`question`
  // tells which) in place of the file asked for.
  std::function<bool(const QString& question)> ask_open_rescued;
  std::function<void(const QString& text)> error_box;
  // How a preview's show is run (the program is the show's file).
  std::function<void(QProcess& process, const QString& show)> start_preview;
  // Starts what opens a written web page in the desktop's browser; the
  // window watches the process (its failure is said).
  std::function<void(QProcess& process, const QString& page)> start_browser;
  // A question before something large is saved: true goes on.
  std::function<bool(const QString& question)> ask_go_on;
  // A note the maker reads before going on (an information box).
  std::function<void(const QString& text)> note_box;
  // Called on the reading thread after the first look at a picture is
  // shown, before the whole picture decodes (tests hold the reading there).
  std::function<void()> decoding_whole;
  // Where the last folder and files are kept; empty: nothing is kept.
  QString settings_file;
};

// Real dialogs and message boxes.
WindowEnv desktop_env(const Stubs& stubs);

class WerkstattWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit WerkstattWindow(WindowEnv env);
  ~WerkstattWindow() override;

  ShowModel& model() { return model_; }
  PictureView* view() const { return view_; }
  QPlainTextEdit* slot_text(int i) const;
  QAction* action(const QString& name) const;  // by object name
  QString show_path() const { return show_path_; }
  QString status_text() const;
  bool loading() const { return loader_ != nullptr; }
  // A long work (a tune, a page, a show, a sound) runs off the window's
  // thread; the window answers meanwhile.
  bool busy() const;
  // How often a page's tune was made: one kept is used again while the
  // sound and the SoundFont are the same.
  int tunes_made() const { return tunes_made_; }
  // The window's size at the start on a screen with `available` room.
  static QSize start_size(QSize available);

  // Opens a picture (a new show) or a show; the picture decodes in the
  // background and `loaded` follows. A large JPEG is shown at once from a
  // quick smaller decode (hotspots can be placed on it), the whole picture
  // replaces it when it is there. Asks about unsaved changes first.
  void open_file(const QString& path);
  // A file of "Zuletzt geöffnet": opened, or taken off the list with a
  // note when it is gone.
  void open_recent(const QString& path);
  const Remembered& remembered() const { return remembered_; }
  // A picture still decoding is waited for first.
  bool save();     // to the show's file, or asks for one
  bool save_as();  // asks for a new name
  void preview();
  bool save_page();     // asks for a name, writes the show as a web page
  void browser_view();  // the show as a web page in the desktop's browser
  void open_maker_page();  // the Werkstatt as one web page, in the desktop's browser
  void select(int i);
  // The menu of a right click on marker i: "Text bearbeiten", "Entfernen".
  QMenu* marker_menu(int i);

 signals:
  void loaded(bool ok);
  void previewFinished();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // Menus and actions (window_menus.cpp): one builder a menu.
  QAction* add_action(QMenu* menu, const char* name, const QString& text, const QList<QKeySequence>& keys,
                      const std::function<void()>& run);
  void build_menus();
  void build_file_menu();
  void build_edit_menu();
  void build_view_menu();
  void build_help_menu();
  void build_panel();
  bool maybe_save();  // false: the maker cancelled
  // A show with unsaved changes that an earlier end left beside `path`.
  struct Rescued {
    QString file;      // NAME.ungespeichert
    QString original;  // the show or picture they belong to
    bool of_show;      // `original` is a show (else a picture)
  };
  static std::optional<Rescued> rescued_for(const QString& path);
  void take_names(const Loaded& loaded, const QString& path);
  void start_load(const QString& path);
  void show_first_look(Loaded loaded, const QImage& look, const QString& path);
  void finish_load(Loaded loaded, QImage preview, const QString& path);
  void wait_for_load();  // the reading ended and its result taken in
  bool write_to(const QString& path);
  // The show as a web page, made off the window's thread with the kept
  // tune when there is one: the refusal (empty on success), nothing when
  // it was cancelled.
  std::optional<QString> make_page(show::WebPage& page);
  QString page_summary(const show::WebPage& page) const;  // "33,5 MB: breite Show, …"
  void start_browser(const QString& file, const QString& summary);
  void forget_browser();
  void on_reset();
  void on_slot(int i);
  void show_in_view(int i);
  void show_screen_parts();
  void on_sound();
  void on_mode();
  void update_title();
  void update_actions();
  void place_at(QPointF p);
  void remove_selected();
  void choose_sound();
  void listen();
  void stop_listening();
  void show_help();
  void show_about();
  void keep_unsaved();  // on an end nobody can be asked about
  void end_preview();
  void say(const QString& text);  // the status line
  QString dialog_folder() const;  // where the file dialogs open
  void used(const QString& path);  // opened or saved: remembered
  void show_recent();              // "Zuletzt geöffnet" as remembered

  WindowEnv env_;
  ShowModel model_;
  PictureView* view_;
  std::array<SlotRow*, kSlots> rows_{};
  QRadioButton* kind_wide_;
  QRadioButton* kind_tall_;
  QRadioButton* mode_k_;
  QRadioButton* mode_a_;
  QLabel* sound_name_;
  QPushButton* sound_listen_;
  QPushButton* sound_remove_;
  QLabel* status_;
  QProgressBar* progress_;
  QTimer* listen_timer_;
  QString show_path_;   // the show's file; empty until saved or opened
  QString name_;        // shown in the title
  QString picture_dir_; // where a new show is proposed
  int selected_ = -1;
  int arrow_run_ = 0;  // the run of arrow keys that moves the chosen hotspot
  QThread* loader_ = nullptr;
  bool first_look_ = false;  // a first look is shown while the picture decodes
  BackgroundWork* work_ = nullptr;
  bool close_after_work_ = false;  // a close came while a work ran
  bool resetting_ = false;         // the slots are shown anew for a new document
  // The tune last made for a page, with what it was made of.
  struct KeptTune {
    std::shared_ptr<const std::string> sound;
    QByteArray font;
    std::shared_ptr<const media::WebTune> tune;
  } kept_tune_;
  int tunes_made_ = 0;
  std::unique_ptr<QProcess> browser_;
  std::unique_ptr<QProcess> preview_;
  QString preview_dir_;
  QStringList page_dirs_;  // folders of pages shown in the browser
  QByteArray listen_file_;
  Remembered remembered_;
  QMenu* recent_menu_ = nullptr;
  std::optional<Rescued> rescuing_;  // being read in place of its original
  QString rescued_file_;  // the rescued changes open, removed once saved
};

}  // namespace werkstatt
