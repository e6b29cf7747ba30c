// The window's file operations: opening (the picture decodes off the
// window's thread), saving a show, the preview, the web page and the
// browser, and the rescue of unsaved changes at an end nobody can be asked
// about. Long writes go through the window's BackgroundWork.
#include "werkstatt_window.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "background_work.h"
#include "payload.h"
#include "band_scale.h"
#include "picture_view.h"
#include "show_io.h"
#include "sound_font.h"
#include "web_show.h"
#include "web_tune.h"
#include "window_parts.h"

namespace werkstatt {
namespace {

// Sets the least size for the scaled copy that start_load draws from. The side used is the largest
// of this and the screen's width and height in device pixels. On a 3840 × 2160 screen the side is
// 3840, so an 8000 × 4000 picture gets a 3840 × 1920 copy. A 2000 × 1500 picture gets no copy at
// all.
constexpr int kPreviewSide = 2560;  // the drawn copy's longest side at most, pixels,
                                    // or the screen's longest side in device pixels

}  // namespace

// ---- opening ----------------------------------------------------------------------

QString WerkstattWindow::dialog_folder() const {
  const QString folder = remembered_.folder();
  // The folder kept in Remembered comes first; only when it is empty do the dialogs open where the
  // current picture lies.
  return folder.isEmpty() ? picture_dir_ : folder;
}

void WerkstattWindow::used(const QString& path) {
  // The path is recorded first and the menu rebuilt after, so the new entry shows at once.
  remembered_.used(path);
  show_recent();
}

void WerkstattWindow::show_recent() {
  // The menu is built again from nothing each time, so old entries and the clearing action are not
  // doubled.
  recent_menu_->clear();
  const QStringList& recent = remembered_.recent();
  for (qsizetype i = 0; i < recent.size(); ++i) {
    const QFileInfo info(recent[i]);
    // The number is the menu's key; an & of the name stays an &.
    QString name = QStringLiteral("%1   (%2)").arg(info.fileName(), info.path());
    // Qt reads a single & as the sign of a shortcut letter, so a name such as "A&B" must become
    // "A&&B" to show its & as it is.
    name.replace(u'&', QStringLiteral("&&"));
    // The & before the number makes its first digit the entry's key: the first entry reads "&1 "
    // and opens with the key 1.
    QAction* a = recent_menu_->addAction(QStringLiteral("&%1 ").arg(i + 1) + name);
    // These object names ("recent1", "recent2", …) are how action() finds the entries by name.
    a->setObjectName(QStringLiteral("recent%1").arg(i + 1));
    a->setStatusTip(recent[i]);
    // The path is captured by value, so each entry opens its own file even after the list is
    // rebuilt.
    connect(a, &QAction::triggered, this, [this, path = recent[i]] { open_recent(path); });
  }
  recent_menu_->addSeparator();
  QAction* clear = recent_menu_->addAction(QStringLiteral("Liste &leeren"));
  clear->setObjectName(QStringLiteral("recentClear"));
  connect(clear, &QAction::triggered, this, [this] {
    // Empties the kept list, then rebuilds the menu so that only the separator and this action
    // remain.
    remembered_.forget_all();
    show_recent();
  });
  // An empty list greys out the whole submenu, and with it "Liste leeren".
  recent_menu_->setEnabled(!recent.isEmpty());
}

void WerkstattWindow::open_recent(const QString& path) {
  // Only a path that still exists is opened; any other path is taken off the list, and the maker
  // is told in the status line and in a note box.
  if (QFileInfo::exists(path)) {
    open_file(path);
    return;
  }
  remembered_.forget(path);
  show_recent();
  const QString note = QStringLiteral("„%1“ ist nicht mehr da (verschoben, umbenannt oder gelöscht) "
                                      "und wurde aus der Liste genommen.")
                           .arg(QFileInfo(path).fileName());
  say(note);
  env_.note_box(note);
}

void WerkstattWindow::open_file(const QString& path) {
  // Nothing happens while a picture is read or a background work runs, or when the maker cancels
  // the question about unsaved changes.
  if (loader_ || busy() || !maybe_save())
    return;
  // A rescued file newer than `path` is offered in its place. The question names the rescued file
  // and its date and time of change.
  rescuing_ = rescued_for(path);
  if (rescuing_) {
    const QFileInfo rescued(rescuing_->file);
    const QString question =
        QStringLiteral("Von „%1“ gibt es ungespeicherte Änderungen aus einer früheren Sitzung, "
                       "gesichert am %2 um %3 Uhr in „%4“.\n\nSollen diese geöffnet werden?")
            .arg(QFileInfo(path).fileName(),
                 rescued.lastModified().toString(QStringLiteral("dd.MM.yyyy")),
                 rescued.lastModified().toString(QStringLiteral("HH:mm")), rescued.fileName());
    // Without an asker the answer counts as no, so `path` itself is read.
    if (!env_.ask_open_rescued || !env_.ask_open_rescued(question))
      rescuing_.reset();
  }
  // When the maker accepts, the rescued file is read, but rescuing_ keeps the original for the
  // names and the recent list.
  start_load(rescuing_ ? rescuing_->file : path);
}

std::optional<WerkstattWindow::Rescued> WerkstattWindow::rescued_for(const QString& path) {
  const QFileInfo info(path);
  // A path that is itself a rescued file is never offered another rescue.
  if (info.fileName().contains(QStringLiteral(".ungespeichert")))
    return std::nullopt;
  // A show's changes are kept as SHOW.ungespeichert, a new show's beside
  // its picture without the picture's suffix; numbered when taken.
  std::optional<Rescued> newest;
  // Only rescues newer than the file asked for count, so changes older than its last save are
  // passed over; the newest of them wins.
  QDateTime newest_time = info.lastModified();
  const QString show_base = info.absoluteFilePath();
  // For "/a/x.show" the bases are "/a/x.show" and "/a/x". That finds "/a/x.show.ungespeichert",
  // "…-2" and so on up to kKeptNames, and the same names after "/a/x".
  const QString picture_base = QDir(info.absolutePath()).filePath(info.completeBaseName());
  for (const QString& base : {show_base, picture_base}) {
    for (int n = 1; n <= kKeptNames; ++n) {
      const QFileInfo kept(base + QStringLiteral(".ungespeichert") +
                           (n > 1 ? QStringLiteral("-%1").arg(n) : QString()));
      if (kept.isFile() && kept.lastModified() > newest_time) {
        newest_time = kept.lastModified();
        // The original is always the path asked for. of_show stays false here and is set below,
        // once for the winner.
        newest = Rescued{kept.absoluteFilePath(), show_base, false};
      }
    }
    // A name without a suffix gives equal bases, as with "/a/x" and "/a/x", so the second pass
    // would only look at the same files again.
    if (picture_base == show_base)
      break;
  }
  if (newest)
    newest->of_show = payload::carries_package(payload::OwnFile::at(QFile::encodeName(show_base)));
  return newest;
}

void WerkstattWindow::take_names(const Loaded& loaded, const QString& path) {
  // Cleared on every load, so an earlier rescued file is never removed by a later save.
  rescued_file_.clear();
  if (rescuing_) {
    // The rescued changes stand for their show or picture: saving writes
    // the show, or asks for a name beside the picture.
    const QFileInfo original(rescuing_->original);
    // A rescued show saves back to its show. A rescued picture has no show path, so save() goes to
    // save_as().
    show_path_ = rescuing_->of_show ? original.absoluteFilePath() : QString();
    // For "/p/Strand.jpg" the name is "Strand" and the folder "/p", so save_as proposes
    // "/p/Strand".
    name_ = rescuing_->of_show ? original.fileName() : original.completeBaseName();
    picture_dir_ = original.absolutePath();
    return;
  }
  const QFileInfo info(path);
  show_path_ = loaded.is_show ? info.absoluteFilePath() : QString();
  name_ = loaded.is_show ? info.fileName() : info.completeBaseName();
  picture_dir_ = info.absolutePath();
}

void WerkstattWindow::start_load(const QString& path) {
  // The sound is stopped before the model is replaced.
  stop_listening();
  // The result is shared between the thread and the finished handler. The thread fills it, and the
  // handler reads it only after the thread has ended.
  auto result = std::make_shared<std::pair<Loaded, QImage>>();
  const Stubs* stubs = env_.stubs;
  // Copied so that the reading thread never touches env_.
  const std::function<void()> decoding_whole = env_.decoding_whole;
  // Both the view box and the screen are read here on the window's thread, in device pixels. No
  // screen gives an empty size, and the side is then kPreviewSide.
  const QSize box = view_->viewport()->size() * view_->devicePixelRatioF();
  const QScreen* on = view_->screen();
  const QSize screen = on ? on->geometry().size() * view_->devicePixelRatioF() : QSize();
  const int side = std::max({kPreviewSide, screen.width(), screen.height()});
  loader_ = QThread::create([this, path, result, stubs, box, side, decoding_whole] {
    // A show's kind from its own viewer where that is one of ours.
    const StubKind stub_kind = [stubs](std::string_view stub) {
      return stubs ? stubs->kind_of(stub) : std::nullopt;
    };
    Loaded l = read_file(path, stub_kind, Decode::JpegLater);
    // A first look is only made when first_look returns an image. It is handed to the window's
    // thread as a queued call carrying its own copy of the Loaded.
    if (const QImage look = first_look(l.picture, box); !look.isNull()) {
      QMetaObject::invokeMethod(
          this, [this, l, look, path] { show_first_look(l, look, path); }, Qt::QueuedConnection);
      // The test hook runs after the first look has been posted, so a test holding it here sees
      // the window with the first look.
      if (decoding_whole)
        decoding_whole();
    }
    // Fills in the whole picture, or an error, in the same Loaded.
    decode_whole(l, path);
    QImage preview;
    // The scaled copy is made only for a picture that read without error and has a side beyond
    // `side`.
    if (l.error.isEmpty()) {
      const QSize own = l.picture.image.size();
      if (own.width() > side || own.height() > side)
        preview = picture::scaled_copy(l.picture.image, own.scaled(side, side, Qt::KeepAspectRatio));
    }
    result->first = std::move(l);
    result->second = std::move(preview);
  });
  // The window is the context, so this handler runs on the window's thread after the thread has
  // ended.
  connect(loader_, &QThread::finished, this, [this, result, path] {
    if (!loader_)
      return;  // taken in already
    // The thread object sent this signal, so it is deleted later and not here.
    loader_->deleteLater();
    loader_ = nullptr;
    progress_->hide();
    // The result is moved out, which ends its use by this load.
    finish_load(std::move(result->first), std::move(result->second), path);
  });
  // Parenting the thread to the window ties its lifetime to the window.
  loader_->setParent(this);
  progress_->show();
  say(QStringLiteral("„%1“ wird gelesen…").arg(QFileInfo(path).fileName()));
  // loader_ is already set, so loading() is true when the actions are updated.
  update_actions();
  loader_->start();
}

void WerkstattWindow::wait_for_load() {
  if (!loader_)
    return;
  // Blocks the window's thread, showing a wait cursor, until the reading thread has ended.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  loader_->wait();
  QApplication::restoreOverrideCursor();
  // The first look and the end of the reading, in the order they came.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void WerkstattWindow::show_first_look(Loaded loaded, const QImage& look, const QString& path) {
  // The first look counts only while its read is still running.
  if (!loader_)
    return;
  take_names(loaded, path);
  const QSize size = loaded.picture.info.size;
  // The model holds the Loaded without its pixels. The view gets the picture's size and the look
  // as its drawn copy, so hotspots can be placed in real coordinates.
  model_.load(std::move(loaded));
  view_->set_picture(size, QImage(), look);
  first_look_ = true;
  update_actions();
  say(QStringLiteral("%1 × %2 Pixel, das Bild wird noch vollständig gelesen. Ein Klick ins Bild setzt "
                     "den nächsten Hotspot.")
          .arg(size.width())
          .arg(size.height()));
}

void WerkstattWindow::finish_load(Loaded loaded, QImage preview, const QString& path) {
  // Reads and clears the flag in one step, so the next load starts without it.
  const bool looked = std::exchange(first_look_, false);
  if (!loaded.error.isEmpty()) {
    // After a first look, the names, model and view are emptied, so nothing is left of a picture
    // that could not be read.
    if (looked) {
      // The first look was of a picture that does not decode after all.
      show_path_.clear();
      name_.clear();
      model_.load(Loaded{});
      view_->set_picture({}, {}, {});
    }
    // A failed rescue leaves no rescue pending, and loaded(false) follows the error box.
    rescuing_.reset();
    say(loaded.error);
    update_actions();
    env_.error_box(loaded.error);
    emit this->loaded(false);
    return;
  }
  // The recent list gets the original, never the rescued file.
  used(rescuing_ ? rescuing_->original : path);
  const QImage image = loaded.picture.image;
  if (looked) {
    // After a first look only the pixels are added, so hotspots placed on the first look stay; a
    // read without one loads everything at once.
    model_.set_decoded(loaded.picture);
    view_->set_pixels(image, preview);
  } else {
    take_names(loaded, path);
    model_.load(std::move(loaded));
    view_->set_picture(image.size(), image, preview);
  }
  update_actions();
  const QSize size = image.size();
  say(QStringLiteral("%1 × %2 Pixel. Ein Klick ins Bild setzt den nächsten Hotspot.")
          .arg(size.width())
          .arg(size.height()));
  if (rescuing_) {
    // The rescued file is remembered for removal on the next save. Marking the model unsaved makes
    // closing ask about it, although it was just read.
    rescued_file_ = std::exchange(rescuing_, std::nullopt)->file;
    model_.mark_unsaved();
    update_title();
    say(QStringLiteral("Die gesicherten Änderungen aus „%1“ sind geöffnet; gespeichert werden sie als "
                       "„%2“.")
            .arg(QFileInfo(rescued_file_).fileName(), name_));
  }
  emit this->loaded(true);
}

// ---- saving ------------------------------------------------------------------------

bool WerkstattWindow::save() {
  // A save waits for a picture still decoding, so the whole picture is written.
  wait_for_load();
  if (!model_.has_picture() || busy())
    return false;
  // A show without its own file asks for one.
  if (show_path_.isEmpty())
    return save_as();
  return write_to(show_path_);
}

bool WerkstattWindow::save_as() {
  wait_for_load();
  if (!model_.has_picture() || busy())
    return false;
  // A new show is proposed as the picture's folder plus the show's name; a show with a file
  // proposes that file.
  const QString proposal = show_path_.isEmpty() ? QDir(picture_dir_).filePath(name_) : show_path_;
  const QString path = env_.ask_save_path(proposal, Saving::Show);
  if (path.isEmpty())
    return false;
  // The show's path and name change only after a write that worked; a cancelled or failed write
  // keeps the old ones.
  if (!write_to(path))
    return false;
  show_path_ = QFileInfo(path).absoluteFilePath();
  name_ = QFileInfo(path).fileName();
  update_title();
  return true;
}

bool WerkstattWindow::write_to(const QString& path) {
  // A stub that cannot be read gives its error and nothing is written.
  const StubRead stub = env_.stubs->read(model_.kind());
  QString error = stub.error;
  bool wrote = false;
  if (error.isEmpty()) {
    // The write itself is whole or nothing: asked to stop in it, it ends.
    const bool went_on = work_->run(QStringLiteral("Die Show wird gespeichert…"), [&](BackgroundWork::Job& job) {
      if (job.stopped())
        return;
      error = model_.write_show(path, stub.bytes);
      wrote = error.isEmpty();
    });
    // A stop that came after a finished write counts as saved; only a stop with nothing written
    // ends here.
    if (!went_on && !wrote) {
      say(QStringLiteral("Abgebrochen: die Show wurde nicht gespeichert."));
      return false;
    }
  }
  if (!error.isEmpty()) {
    const QString text = QStringLiteral("Die Show wurde nicht gespeichert:\n") + error;
    say(text);
    env_.error_box(text);
    return false;
  }
  model_.mark_saved();
  QString note;
  // Textless slots are named from 1: slots {0, 3} give "Hotspot 1, 4".
  for (int i : model_.textless())
    note += (note.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(i + 1);
  if (!note.isEmpty())
    note = QStringLiteral(" – ohne Text und in der Show nicht zu sehen: Hotspot ") + note;
  // The rescued changes are saved now: their file goes, as an editor's
  // backup does.
  if (!rescued_file_.isEmpty() && QFile::remove(rescued_file_))
    note += QStringLiteral(" – „%1“ ist entfernt").arg(QFileInfo(rescued_file_).fileName());
  // Cleared whether the removal worked or not, so a later save never tries again.
  rescued_file_.clear();
  say(QStringLiteral("Gespeichert: %1").arg(path) + note);
  used(path);
  return true;
}

bool WerkstattWindow::maybe_save() {
  if (!model_.modified())
    return true;
  // Save answers with save()'s own result, so a cancelled or failed save also stops the caller.
  // Any answer other than Save or Discard cancels.
  switch (env_.ask_save_changes()) {
    case QMessageBox::Save:
      return save();
    case QMessageBox::Discard:
      return true;
    default:
      return false;
  }
}

// ---- preview -----------------------------------------------------------------------

void WerkstattWindow::preview() {
  wait_for_load();
  // Only one preview runs at a time.
  if (!model_.has_picture() || preview_ || busy())
    return;
  preview_dir_ = private_folder("tormelin-vorschau-");
  if (preview_dir_.isEmpty()) {
    env_.error_box(QStringLiteral("Für die Vorschau gibt es keinen temporären Ordner."));
    return;
  }
  // The show is written as the show's name in a private temporary folder, or as "Vorschau" when
  // there is no name.
  const QString file = QDir(preview_dir_).filePath(name_.isEmpty() ? QStringLiteral("Vorschau") : name_);
  const StubRead stub = env_.stubs->read(model_.kind());
  QString error = stub.error;
  // A stopped work leaves no folder behind.
  if (error.isEmpty() && !work_->run(QStringLiteral("Die Vorschau wird vorbereitet…"), [&](BackgroundWork::Job&) {
        error = model_.write_show(file, stub.bytes);
      })) {
    QDir(preview_dir_).removeRecursively();
    say(QStringLiteral("Abgebrochen: keine Vorschau."));
    return;
  }
  if (!error.isEmpty()) {
    QDir(preview_dir_).removeRecursively();
    const QString text = QStringLiteral("Die Vorschau kann nicht gezeigt werden:\n") + error;
    say(text);
    env_.error_box(text);
    return;
  }
  preview_ = std::make_unique<QProcess>();
  // The preview's output goes to the Werkstatt's own output channels.
  preview_->setProcessChannelMode(QProcess::ForwardedChannels);
  // How it ended: said in the status line, a start that failed in a box too.
  const auto done = [this](const QString& how) {
    QDir(preview_dir_).removeRecursively();
    preview_.release()->deleteLater();
    update_actions();
    say(how);
    emit previewFinished();
  };
  // A crash, a status other than 0 and a normal end each get their own line.
  connect(preview_.get(), &QProcess::finished, this, [done](int code, QProcess::ExitStatus status) {
    done(status == QProcess::CrashExit ? QStringLiteral("Die Vorschau ist abgestürzt.")
         : code != 0                   ? QStringLiteral("Die Vorschau endete mit dem Status %1.").arg(code)
                                       : QStringLiteral("Vorschau beendet."));
  });
  connect(preview_.get(), &QProcess::errorOccurred, this, [this, done](QProcess::ProcessError e) {
    // Only a failed start ends the preview here; after other errors of a started process, finished
    // still follows.
    if (e != QProcess::FailedToStart)
      return;
    const QString text =
        QStringLiteral("Die Vorschau konnte nicht gestartet werden: %1").arg(preview_->errorString());
    done(text);
    env_.error_box(text);
  });
  env_.start_preview(*preview_, file);
  // A start that failed at once may already have run `done`, which leaves preview_ null. "läuft"
  // is then not said.
  if (preview_)
    say(QStringLiteral("Vorschau läuft…"));
  update_actions();
}
// ---- web page ----------------------------------------------------------------------

namespace {

// Pages above this size are said before they are saved.
constexpr double kLargePage = 20.0 * 1024 * 1024;
// How long "Im Browser ansehen" waits for the browser's starter to end
// before the browser counts as started (xdg-open may wait for the browser).
constexpr int kBrowserStartMs = 3000;
// How long a starter still running is waited for when it is let go of.
constexpr int kBrowserLetGoMs = 200;

QString how_made(const std::string& made) {
  // Turns the report's word for how the tune was made into the summary's German; any other word
  // reads "unverändert".
  if (made == "rendered")
    return QStringLiteral("mit dem SoundFont gespielt");
  if (made == "encoded again")
    return QStringLiteral("neu kodiert");
  return QStringLiteral("unverändert");
}

}  // namespace

std::optional<QString> WerkstattWindow::make_page(show::WebPage& page) {
  const QByteArray font = media::sound_font();
  const std::optional<Sound>& sound = model_.sound();
  std::shared_ptr<const media::WebTune> tune;
  // The kept tune is used again only with a sound, the same SoundFont bytes, and the same sound,
  // either the same shared bytes or equal ones. The cheap pointer test comes first.
  if (sound && kept_tune_.tune && kept_tune_.font == font &&
      (kept_tune_.sound == sound->bytes || *kept_tune_.sound == *sound->bytes))
    tune = kept_tune_.tune;
  // The thread gets its own shared reference to the sound bytes.
  const std::shared_ptr<const std::string> sound_bytes = sound ? sound->bytes : nullptr;
  const bool midi = sound && sound->midi();
  std::shared_ptr<media::WebTune> made;
  QString error;
  const bool went_on = work_->run(QStringLiteral("Die Webseite wird gemacht…"), [&](BackgroundWork::Job& job) {
    // A tune is made only for a sound that has no kept tune. Its progress callback returns false
    // to stop the making once the maker stops.
    if (sound_bytes && !tune) {
      job.step(midi ? QStringLiteral("Die Melodie wird für die Webseite gespielt…")
                    : QStringLiteral("Der Klang wird für die Webseite kodiert…"));
      made = std::make_shared<media::WebTune>(media::web_tune(*sound_bytes, font, [&job](double done) {
        job.progress(done);
        return !job.stopped();
      }));
      // A stop during the tune ends the job before the page is made.
      if (job.stopped())
        return;
    }
    job.step(QStringLiteral("Die Webseite wird gemacht…"));
    job.progress(-1);
    // The page gets the new tune, the kept one, or none when there is no sound.
    error = model_.make_page(font, made ? made.get() : tune.get(), page);
  });
  // A tune made without error is kept and counted even when the page itself failed or was stopped.
  if (made && !made->error) {
    kept_tune_ = {sound_bytes, font, made};
    ++tunes_made_;
  }
  // No value means stopped; otherwise the refusal, which is empty on success.
  if (!went_on)
    return std::nullopt;
  return error;
}

QString WerkstattWindow::page_summary(const show::WebPage& page) const {
  const show::WebReport& r = page.report;
  QString s = size_text(static_cast<double>(r.total)) + QStringLiteral(": ") +
              (model_.kind() == Kind::Tall ? QStringLiteral("hohe Show") : QStringLiteral("breite Show")) +
              QStringLiteral(", Bild %1 × %2").arg(r.page_picture.size.width()).arg(r.page_picture.size.height());
  // A shrunk picture shows both sizes. A picture of its own size that was not taken "as it is"
  // reads "neu geschrieben".
  if (r.page_picture.size != r.picture.size)
    s += QStringLiteral(" (verkleinert von %1 × %2)").arg(r.picture.size.width()).arg(r.picture.size.height());
  else if (r.page_picture.how != "as it is")
    s += QStringLiteral(" (neu geschrieben)");
  int spots = 0;
  for (int i = 0; i < kSlots; ++i)
    spots += model_.slot(i).used && !model_.slot(i).text.isEmpty();
  s += spots == 0 ? QStringLiteral(", keine Hotspots")
       : spots == 1 ? QStringLiteral(", 1 Hotspot")
                    : QStringLiteral(", %1 Hotspots").arg(spots);
  if (const std::optional<Sound>& sound = model_.sound())
    s += QStringLiteral(", Melodie: %1 %2, als MP3 %3 (%4)")
             .arg(sound->midi() ? QStringLiteral("MIDI") : QStringLiteral("MP3"),
                  length_text(r.tune_seconds), size_text(static_cast<double>(r.tune_bytes)),
                  how_made(r.tune_made));
  return s;
}

bool WerkstattWindow::save_page() {
  wait_for_load();
  if (!model_.has_picture() || busy())
    return false;
  // The note about the picture's size comes before the save dialog.
  if (const QString note = page_size_note(model_.picture().info.size); !note.isEmpty())
    env_.note_box(note);
  const QString base = show_path_.isEmpty() ? QDir(picture_dir_).filePath(name_) : show_path_;
  // The proposal adds ".html" to the full name: "/a/x.show" becomes "/a/x.show.html".
  QString path = env_.ask_save_path(base + QStringLiteral(".html"), Saving::Page);
  if (path.isEmpty())
    return false;
  // Case does not matter: "Seite" becomes "Seite.html", while "S.HTM" stays as it is.
  if (!path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive) &&
      !path.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive))
    path += QStringLiteral(".html");
  const auto failed = [this](const QString& error) {
    const QString text = QStringLiteral("Die Webseite wurde nicht gespeichert:\n") + error;
    say(text);
    env_.error_box(text);
    return false;
  };
  show::WebPage page;
  const std::optional<QString> made = make_page(page);
  if (!made) {
    say(QStringLiteral("Abgebrochen: die Webseite wurde nicht gespeichert."));
    return false;
  }
  if (!made->isEmpty())
    return failed(*made);
  const show::WebReport& r = page.report;
  // Above 20 MiB the maker is asked first. The tune is named as the cause when it is more than
  // half: 18 MB of 30 MB names the tune.
  if (static_cast<double>(r.total) > kLargePage) {
    const bool tune_makes_it = r.tune_bytes * 2 > r.total;
    const QString why =
        tune_makes_it
            ? QStringLiteral("weil die Melodie %1 lang ist und als MP3 %2 einnimmt")
                  .arg(length_text(r.tune_seconds), size_text(static_cast<double>(r.tune_bytes)))
            : QStringLiteral("weil das Bild so viel Platz einnimmt");
    const QString question =
        QStringLiteral("Die Webseite wird %1 groß, %2. So große Seiten laden langsam, besonders aus dem "
                       "Netz.\n\nTrotzdem speichern?")
            .arg(size_text(static_cast<double>(r.total)), why);
    if (!env_.ask_go_on(question)) {
      say(QStringLiteral("Nicht gespeichert: die Webseite wäre %1 groß geworden.")
              .arg(size_text(static_cast<double>(r.total))));
      return false;
    }
  }
  QString error;
  bool wrote = false;
  // As in write_to, a stop that came after a finished write counts as written.
  const bool went_on = work_->run(QStringLiteral("Die Webseite wird geschrieben…"), [&](BackgroundWork::Job& job) {
    if (job.stopped())
      return;
    error = show::write_web_page(path, page, true).de;
    wrote = error.isEmpty();
  });
  if (!went_on && !wrote) {
    say(QStringLiteral("Abgebrochen: die Webseite wurde nicht gespeichert."));
    return false;
  }
  if (!error.isEmpty())
    return failed(error);
  say(QStringLiteral("Als Webseite gespeichert: %1 – ").arg(path) + page_summary(page));
  used(path);
  return true;
}

void WerkstattWindow::browser_view() {
  wait_for_load();
  if (!model_.has_picture() || busy())
    return;
  const auto failed = [this](const QString& error) {
    const QString text = QStringLiteral("Die Webseite kann nicht gezeigt werden:\n") + error;
    say(text);
    env_.error_box(text);
  };
  show::WebPage page;
  const std::optional<QString> made = make_page(page);
  if (!made) {
    say(QStringLiteral("Abgebrochen: die Webseite wird nicht gezeigt."));
    return;
  }
  if (!made->isEmpty())
    return failed(*made);
  // The page is made before a folder is taken, so a refused or stopped page leaves no folder.
  const QString dir = private_folder("tormelin-webseite-");
  if (dir.isEmpty())
    return failed(QStringLiteral("Es gibt keinen temporären Ordner für sie."));
  // The browser reads the page after xdg-open has returned: the folder
  // stays until the Werkstatt ends.
  page_dirs_ << dir;
  const QString file =
      QDir(dir).filePath((name_.isEmpty() ? QStringLiteral("Vorschau") : name_) + QStringLiteral(".html"));
  if (const show::Said error = show::write_web_page(file, page, false); !error.empty())
    return failed(error.de);
  // The browser is started only after the page is fully written.
  start_browser(file, page_summary(page));
}

void WerkstattWindow::open_maker_page() {
  const QString page = maker_page();
  // Without the page the maker gets a note, and no browser is started.
  if (page.isEmpty()) {
    const QString text = QStringLiteral(
        "Die Werkstatt als Webseite liegt dieser Fassung nicht bei. Es gibt sie in jeder Ausgabe "
        "von Tormelin als Datei Tormelin-Werkstatt.html und im Debian-Paket unter "
        "/usr/share/tormelin/Tormelin-Werkstatt.html: eine Datei, die in jedem Browser auf jedem "
        "Computer Shows macht, ohne Installation und ohne Verbindung ins Netz.");
    say(text);
    env_.note_box(text);
    return;
  }
  start_browser(page, QStringLiteral("die Werkstatt als Webseite. Die Datei %1 macht in jedem Browser "
                                     "auf jedem Computer Shows; sie lässt sich kopieren und weitergeben.")
                          .arg(page));
}

void WerkstattWindow::start_browser(const QString& file, const QString& summary) {
  // Only the last browser process is watched; an earlier one is let go of first.
  forget_browser();
  browser_ = std::make_unique<QProcess>();
  QProcess* p = browser_.get();
  const auto failed = [this](const QString& why) {
    const QString text = QStringLiteral("Der Browser konnte nicht gestartet werden: ") + why;
    say(text);
    env_.error_box(text);
  };
  // What the starter wrote last, for the maker: its last line.
  const auto last_words = [p] {
    const QStringList lines =
        QString::fromLocal8Bit(p->readAllStandardError()).trimmed().split(u'\n', Qt::SkipEmptyParts);
    // Takes the last non-empty line the starter wrote on its error channel, cut to 300 characters
    // and put in brackets; with no output it adds nothing.
    return lines.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(lines.last().trimmed().left(300));
  };
  const QString opened = QStringLiteral("Die Webseite ist im Browser geöffnet – ") + summary;
  // A crash or a status other than 0 is shown as a failure with the starter's last line; status 0
  // counts as opened.
  connect(p, &QProcess::finished, this, [this, p, failed, last_words, opened](int code, QProcess::ExitStatus status) {
    if (status == QProcess::CrashExit)
      failed(QStringLiteral("„%1“ ist abgestürzt").arg(p->program()) + last_words());
    else if (code != 0)
      failed(QStringLiteral("„%1“ endete mit dem Status %2").arg(p->program()).arg(code) + last_words());
    else
      say(opened);
  });
  // Only a failed start is reported here; a started process reports through finished.
  connect(p, &QProcess::errorOccurred, this, [p, failed](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart)
      failed(QStringLiteral("„%1“ startet nicht: %2").arg(p->program(), p->errorString()));
  });
  say(QStringLiteral("Die Webseite wird im Browser geöffnet…"));
  env_.start_browser(*p, file);
  // A starter that waits for the browser: the browser is there.
  QTimer::singleShot(kBrowserStartMs, this, [this, p, opened] {
    if (browser_.get() == p && p->state() == QProcess::Running)
      say(opened);
  });
}

// A browser still running when the Werkstatt ends or opens the next page
// is the maker's: its process is let go of, not ended.
void WerkstattWindow::forget_browser() {
  if (!browser_)
    return;
  // Disconnected first, so a let-go process no longer writes to the status line or opens boxes.
  browser_->disconnect(this);
  if (browser_->state() != QProcess::NotRunning)
    browser_->waitForFinished(kBrowserLetGoMs);
  // Deleting a running QProcess would kill it: it is kept, never deleted.
  static auto* const let_go = new std::vector<QProcess*>;
  if (browser_->state() != QProcess::NotRunning)
    let_go->push_back(browser_.release());
  // Deletes a process that has ended; one moved to the list above has already been released.
  browser_.reset();
}

// ---- rescue and end ----------------------------------------------------------------

// The show with its unsaved changes goes to a new file beside it, as an
// editor keeps what it cannot ask about; the show's own file stays as it
// was last saved.
void WerkstattWindow::keep_unsaved() {
  // A picture being read came after the question about the last one,
  // unless its first look is being worked on: then it is read to the end.
  if (!model_.modified() || (loader_ && !first_look_))
    return;
  // In the first-look case the rest of the picture is read now, so the copy has the whole picture.
  wait_for_load();
  if (!model_.modified() || !model_.has_picture())
    return;
  // The base is the one save_as proposes, so the names tried match those rescued_for looks for.
  const QString base = show_path_.isEmpty() ? QDir(picture_dir_).filePath(name_) : show_path_;
  const StubRead stub = env_.stubs->read(model_.kind());
  QString error = stub.error;
  // The first free name of NAME.ungespeichert, "-2" up to kKeptNames is taken. A name already
  // there is passed over, never overwritten.
  for (int n = 1; error.isEmpty() && n <= kKeptNames; ++n) {
    const QString path =
        base + QStringLiteral(".ungespeichert") + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
    if (show::path_exists(path))
      continue;
    error = model_.save_copy(path, stub.bytes);
    if (error.isEmpty()) {
      // At this end no dialog can be shown, so the result goes to the error output.
      std::fprintf(stderr, "%s: beendet; die ungespeicherten Änderungen stehen in %s\n", kProgram,
                   QFile::encodeName(path).constData());
      return;
    }
  }
  // An empty error after the loop means every name was taken.
  if (error.isEmpty())
    error = QStringLiteral("alle Namen sind belegt");
  std::fprintf(stderr, "%s: beendet; die ungespeicherten Änderungen sind verloren: %s\n", kProgram,
               error.toUtf8().constData());
}

// A running preview ends as a desktop ends it, so that it removes its own
// files; its folder goes too.
void WerkstattWindow::end_preview() {
  if (!preview_)
    return;
  QProcess* p = preview_.get();
  // terminate asks the preview to end, so it can remove its own files.
  p->terminate();
  // Its end removes the folder and lets go of the process (see preview()).
  if (!p->waitForFinished(kPreviewEndMs) && preview_) {
    p->kill();
    p->waitForFinished(kPreviewEndMs);
  }
  // A preview_ still set means `done` never ran, so its cleaning is done here without the signal.
  if (preview_) {
    preview_->disconnect(this);
    preview_.reset();
    QDir(preview_dir_).removeRecursively();
  }
}


}  // namespace werkstatt
