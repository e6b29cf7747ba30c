// The Werkstatt's document: a picture, ten hotspot slots, a sound, the
// start mode and the kind of show, with an undo stack over every change.
// No widgets: the window only shows and edits this model.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QUndoStack>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hotspots.h"
#include "show_checks.h"
#include "web_show.h"

namespace werkstatt {

inline constexpr int kSlots = payload::kHotspotSlots;

// Which viewer runs the show (or how its web page behaves).
using show::Kind;

// The kind a picture of `size` asks for: taller than wide is a tall show.
Kind kind_for(QSize size);

struct Slot {
  bool used = false;
  float x = 0, y = 0;  // the marker's point, pixels of the picture
  QString text;
  bool operator==(const Slot&) const = default;
};
using Slots = std::array<Slot, kSlots>;

// A picture as a show carries it: its file's bytes and what they decode to.
// Until `decoded`, only the header was read (`image` is null, `info` tells
// the size); the whole picture still has to decode with the viewers' reader.
struct Picture {
  std::shared_ptr<const std::string> bytes;
  QImage image;
  show::PictureInfo info;
  bool decoded = false;
  bool valid() const { return bytes && info.readable; }
};

struct Sound {
  std::shared_ptr<const std::string> bytes;
  QString name;  // the file it came from, or where else, for display
  bool from_file = true;  // `name` is a file's name
  double seconds = 0;     // how long it plays (tune_seconds); 0: not known
  bool midi() const { return bytes && bytes->rfind("MThd", 0) == 0; }
};

// How long a sound plays, seconds, as the viewers play it (a MIDI tune to
// its end of track, an MP3 as its decoder plays it); 0 when not known.
// An MP3 is decoded for this: not on the window's thread.
double tune_seconds(std::string_view bytes);

// A picture or a show read from a file (any thread).
struct Loaded {
  QString error;  // in German, for the maker; empty on success
  Picture picture;
  bool is_show = false;
  Slots spots;
  std::optional<Sound> sound;
  char start_mode = show::kDefaultStartMode;
  std::optional<Kind> kind;  // a show's kind when its stub tells
};

// Tells the kind of show from the viewer in front of its package.
using StubKind = std::function<std::optional<Kind>(std::string_view stub)>;
// How much of the picture read_file decodes.
enum class Decode {
  Whole,     // all of it
  JpegLater  // a JPEG only from its header: decode_whole follows
};

// A show's file, or a picture file, which starts a new show. A picture is
// refused as the viewers and the packer refuse it.
Loaded read_file(const QString& path, const StubKind& stub_kind = {},
                 Decode decode = Decode::Whole);
// A show from a whole file's bytes.
Loaded read_show_bytes(std::shared_ptr<const std::string> file, const StubKind& stub_kind,
                       Decode decode = Decode::Whole);
// Decodes the picture of what read_file read from `path` when it is not
// decoded yet; refused as read_file refuses it (`error` set).
void decode_whole(Loaded& loaded, const QString& path);

// A first look at a JPEG not decoded yet: the picture fitted into `box`.
// The decoder scales by eighths itself, so this costs a fraction of the
// whole decode. Null when the picture fits `box` as it is or no such look
// can be made.
QImage first_look(const Picture& picture, QSize box);

// Why `text` cannot be a hotspot's text (German), or empty.
QString text_refusal(const QString& text);

// A sound file, refused when no viewer can play it.
std::optional<Sound> read_sound_file(const QString& path, QString& error);

class ShowModel : public QObject {
  Q_OBJECT

 public:
  ShowModel();
  ~ShowModel() override;

  QUndoStack* undo_stack() { return &undo_; }
  bool has_picture() const { return picture_.valid(); }
  const Picture& picture() const { return picture_; }
  const Slot& slot(int i) const { return slots_[static_cast<size_t>(i)]; }
  const std::optional<Sound>& sound() const { return sound_; }
  char start_mode() const { return start_mode_; }
  Kind kind() const { return kind_; }
  bool modified() const { return !undo_.isClean(); }

  // A new document from what was read; nothing to undo, nothing unsaved.
  void load(Loaded loaded);
  // The document counts as unsaved until it is saved (changes rescued
  // from an earlier end, opened for the show they belong to).
  void mark_unsaved() { undo_.resetClean(); }
  // The whole picture, decoded, for the one loaded from its header only:
  // slots, undo and unsaved changes stay as they are.
  void set_decoded(const Picture& picture);

  // The first free slot, -1 when all ten are used.
  int next_free() const;
  // Puts the next free slot's marker at `point` (rounded down to the pixel
  // under it, kept inside the picture); its index, -1 when none is free.
  int place(QPointF point);
  void move(int i, QPointF point);
  // Moves slot i's marker by `by` picture pixels (kept inside the picture);
  // the moves of one `run` are one undo step.
  void step(int i, QPoint by, int run);
  void remove(int i);
  // Changes slot i's text; consecutive changes of one slot are one undo
  // step. Refused text changes nothing: the reason (German) comes back.
  QString set_text(int i, const QString& text);
  void set_sound(std::optional<Sound> sound);
  void set_start_mode(char mode);
  void set_kind(Kind kind);

  // Where a marker may stand: inside the picture, on whole pixels.
  QPointF clamp_point(QPointF point) const;

  // The package's hotspot text: ten records, empty when no slot is used.
  std::string hotspot_text() const;
  // The placed slots without text: the viewers show no marker for them.
  QList<int> textless() const;
  // Every part of the show on `stub`, named for messages.
  show::Parts parts(std::string_view stub, const std::string& text) const;
  // Checks and writes the show with `stub` to `path`; the reason of a
  // refusal, empty on success (the document is then saved).
  QString save(const QString& path, std::string_view stub, bool mark_saved = true);
  // The same to a new file `path` (one that is there is left alone); the
  // document stays unsaved.
  QString save_copy(const QString& path, std::string_view stub) const;
  // Checks and writes the show with `stub` to `path` (replacing what is
  // there) and leaves the saved state alone: for a writer off the window's
  // thread, which marks it saved (mark_saved) when that is back.
  QString write_show(const QString& path, std::string_view stub) const { return write(path, stub, true); }
  void mark_saved() { undo_.setClean(); }
  // Makes the show as a web page in memory; MIDI is played with the
  // SoundFont at `font`, unless `tune` is the sound's tune made already.
  // The refusal, empty on success. A page leaves the document's saved
  // state alone: it is a second form.
  QString make_page(const QByteArray& font, const media::WebTune* tune, show::WebPage& page) const;

  // Changes straight to the state (the undo commands' work).
  void apply_slot(int i, const Slot& s);
  void apply_sound(const std::optional<Sound>& s);
  void apply_mode(char mode);
  void apply_kind(Kind kind);

 signals:
  void reset();                // a new document
  void slotChanged(int i);
  void soundChanged();
  void modeChanged();
  void kindChanged();
  void modifiedChanged(bool modified);

 private:
  QString write(const QString& path, std::string_view stub, bool replace) const;
  // Slot i's marker to `point`; the moves of one `run` of keys are one
  // undo step, a run below 0 is a step of its own.
  void move_marker(int i, QPointF point, int run);

  QUndoStack undo_;
  Picture picture_;
  Slots slots_;
  std::optional<Sound> sound_;
  char start_mode_ = show::kDefaultStartMode;
  Kind kind_ = Kind::Wide;
};

}  // namespace werkstatt
