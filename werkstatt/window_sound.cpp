// The sound panel: the chosen sound with its kind and length, choosing,
// listening (and why nothing sounds) and stopping.
#include "werkstatt_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "background_work.h"
#include "mci.h"
#include "payload.h"
#include "window_parts.h"

namespace werkstatt {

// The label follows the model's sound. The length part appears only when seconds > 0, so a tune
// without a length reads "tune.mid (MIDI, 89 KB)". Any sound that is not MIDI is labelled MP3.
// With no sound, any playback stops.
void WerkstattWindow::on_sound() {
  const auto& s = model_.sound();
  // "tune.mid (MIDI, 20:00 min, 89 KB)"
  sound_name_->setText(s ? QStringLiteral("%1 (%2%3, %4)")
                               .arg(s->name, s->midi() ? QStringLiteral("MIDI") : QStringLiteral("MP3"),
                                    s->seconds > 0 ? QStringLiteral(", ") + length_text(s->seconds) : QString(),
                                    size_text(static_cast<double>(s->bytes->size())))
                         : QStringLiteral("kein Klang"));
  if (!s)
    stop_listening();
  update_actions();
}

void WerkstattWindow::choose_sound() {
  const QString path = env_.ask_sound(dialog_folder());
  if (path.isEmpty())
    return;
  QString error;
  std::optional<Sound> sound;
  // An MP3 is decoded to the end for its length.
  if (!work_->run(QStringLiteral("Der Klang wird gelesen…"),
                  [&](BackgroundWork::Job&) { sound = read_sound_file(path, error); })) {
    say(QStringLiteral("Abgebrochen: der Klang bleibt, wie er war."));
    return;
  }
  if (!sound) {
    say(error);
    env_.error_box(error);
    return;
  }
  // The old sound stops playing before the new one replaces it.
  stop_listening();
  model_.set_sound(std::move(sound));
}

void WerkstattWindow::listen() {
  // A non-empty listen_file_ means a sound is playing, so the same button stops it.
  if (!listen_file_.isEmpty()) {
    stop_listening();
    return;
  }
  const auto& s = model_.sound();
  if (!s)
    return;
  const QByteArray file =
      payload::temp_file(kProgram, s->midi() ? payload::kMidiSuffix : payload::kOtherSoundSuffix);
  // The bytes go to a new temporary file with a MIDI or other suffix. Any failure to make, clear
  // or write that file is reported as a missing temporary folder.
  if (file.isEmpty() || !payload::remove_stale(file) || !payload::write_exclusive(file, *s->bytes)) {
    const QString text = QStringLiteral("Der Klang kann nicht abgespielt werden: kein temporärer Ordner.");
    say(text);
    env_.error_box(text);
    return;
  }
  // listen_file_ is set before the checks below, so stop_listening() on failure also closes and
  // removes the file.
  listen_file_ = file;
  media::mci_open(file);
  // Nothing sounds: the window says why, and the button stays as it was.
  QString why;
  // An empty problem text gives just "es gibt kein Audiogerät". A length of zero or less means
  // playback could not open the file.
  if (const std::optional<QString> problem = media::mci_output_problem())
    why = QStringLiteral("es gibt kein Audiogerät") +
          (problem->isEmpty() ? QString() : QStringLiteral(" (%1)").arg(*problem));
  else if (media::mci_length() <= 0)
    why = QStringLiteral("die Wiedergabe kann ihn nicht öffnen");
  if (!why.isEmpty()) {
    stop_listening();
    const QString text = QStringLiteral("Der Klang kann nicht abgespielt werden: ") + why + u'.';
    say(text);
    env_.error_box(text);
    return;
  }
  media::mci_play_from(0);
  sound_listen_->setText(QStringLiteral("■ Stopp"));
  say(QStringLiteral("Der Klang spielt (%1).").arg(length_text(s->seconds)));
  listen_timer_->start();
}

void WerkstattWindow::stop_listening() {
  // With nothing playing this does nothing. Otherwise it stops, closes and releases the output
  // before deleting the file, then resets the button if it exists.
  if (listen_file_.isEmpty())
    return;
  listen_timer_->stop();
  media::mci_stop();
  media::mci_close();
  media::mci_release_output();
  payload::remove_stale(listen_file_);
  listen_file_.clear();
  if (sound_listen_)
    sound_listen_->setText(QStringLiteral("▶ Anhören"));
}


}  // namespace werkstatt
