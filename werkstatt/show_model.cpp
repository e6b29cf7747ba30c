/*
 * Reads pictures, packaged shows, web pages and sound files into Loaded values, and holds the open
 * document in ShowModel. read_file picks its path by content; a JPEG may be read from its header
 * only, and decode_whole and set_decoded later bring in the whole picture. Each edit is a
 * QUndoCommand pushed onto `undo_`, whose redo and undo call the apply_ methods that change the
 * state and emit the signals. The stack's clean state is the saved state. Writing a show or a page
 * builds the hotspot text and the Parts from the current state.
 */
#include "show_model.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "jpeg_decode.h"
#include "midi_length.h"
#include "sound_check.h"
#include "web_tune.h"
#include "payload.h"
#include "picture_file.h"
#include "show_io.h"

namespace werkstatt {
namespace {

// One shared, read-only buffer, so a Picture, a Sound and the Loaded values handed on hold the
// same bytes.
std::shared_ptr<const std::string> shared_bytes(std::string bytes) {
  return std::make_shared<const std::string>(std::move(bytes));
}

// Only the file's name, between German low and high quotation marks, for messages.
QString quoted(const QString& path) { return u'\u201E' + QFileInfo(path).fileName() + u'\u201C'; }

// A sound as the subject of the checks' sentences.
show::Said sound_part_name(const Sound& s) {
  // A sound not from a file is named by its own name; one from a file is the word for sound
  // followed by its quoted file name.
  if (!s.from_file)
    return {s.name.toStdString(), QStringLiteral("Der ") + s.name};
  return show::Said{"sound ", QStringLiteral("Der Klang ")} + show::quoted(s.name.toStdString());
}

// A number as the viewer parses it, as short as it goes ("512", "10.5").
std::string number(float v) {
  // to_chars without a format gives the shortest text that reads back as the same float; should it
  // fail, "0" is written.
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// The picture in `bytes`; a JPEG with `Decode::JpegLater` only from its
// header, and only when the header does not already refuse it.
Picture decode_picture(std::shared_ptr<const std::string> bytes, Decode decode = Decode::Whole) {
  Picture p;
  // With JpegLater only the header is probed. A readable JPEG within the pixel limit keeps its
  // bytes undecoded (image null, decoded false). Any other result falls through to the whole
  // decode, so a refusal always comes from the full check.
  if (decode == Decode::JpegLater) {
    p.info = show::probe_picture(*bytes, show::PictureCheck::Header);
    const QSize size = p.info.size;
    // The product is taken in 64 bits because two int sizes can overflow int: 50000 × 50000 is
    // 2.5e9.
    if (p.info.readable && p.info.format == "jpeg" &&
        std::int64_t{size.width()} * size.height() <= picture::kMaxPicturePixels) {
      p.bytes = std::move(bytes);
      return p;
    }
  }
  p.info = show::probe_picture(*bytes, show::PictureCheck::Decode, &p.image);
  // Set even when the picture proves unreadable; valid() then fails on info.readable.
  p.decoded = true;
  p.bytes = std::move(bytes);
  return p;
}

// Why a picture is refused, said of `subject` (its file's name, or "Das
// Bild dieser Show"); `none` when no more is known.
QString refusal_of(const QString& subject, show::PictureProblem problem, const QString& none) {
  // With no known problem, `none` completes the sentence. Otherwise the problem's German text is
  // added with a period, and a picture cut short also gets a request to fetch it whole again.
  if (problem == show::PictureProblem::None)
    return subject + none;
  QString why = subject + show::picture_problem_text(problem).de + u'.';
  if (problem == show::PictureProblem::CutShort)
    why += QStringLiteral(" Bitte das ganze Bild noch einmal holen.");
  return why;
}

QString show_picture_refusal(show::PictureProblem problem) {
  return refusal_of(QStringLiteral("Das Bild dieser Show"), problem,
                    QStringLiteral(" kann nicht gelesen werden."));
}

QString picture_refusal(const QString& path, show::PictureProblem problem) {
  return refusal_of(quoted(path), problem,
                    QStringLiteral(" ist weder ein Bild, das die Viewer zeigen können (JPEG, PNG, "
                                   "GIF oder BMP bis 250 Megapixel), noch eine Show."));
}

// A placed slot without text is written with one more, empty field after
// its text. The viewers read no field after the text and show no marker
// without text; a free slot is written, by the packer too, as "n#0#0#", so
// without that field a marker placed at 0,0 would come back as a free slot.
constexpr int kPlacedFields = 5;

// Slots from a show's hotspot text; a slot counts as used when it has a
// text, the field that marks a placed one, or a marker anywhere but at 0,0
// (shows written before that field).
Slots slots_from(const payload::HotspotParse& parse) {
  Slots spots;
  for (size_t k = 0; k < spots.size(); ++k) {
    Slot& s = spots[k];
    s.x = parse.left[k];
    s.y = parse.top[k];
    s.text = parse.entries[k].info();
    // A free slot's record "n#0#0#" has four fields, and a placed one without text has a fifth,
    // empty field. So a marker at 0,0 still counts as used through that field, while older shows
    // count only by text or by a point other than 0,0.
    s.used = !s.text.isEmpty() || parse.entries[k].fields.size() >= kPlacedFields || s.x != 0 ||
             s.y != 0;
    // A free slot is reset to the default, so stray values in a free record are dropped.
    if (!s.used)
      s = Slot{};
  }
  return spots;
}

// How changes of one slot in a row become one step.
enum class Run {
  // Used as QUndoCommand ids: -1 is never merged by QUndoStack, and Typing and Keys differ, so a
  // text change never merges with a key move.
  None = -1,   // every change is a step
  Typing = 1,  // typing into its text
  Keys = 2,    // moving it with keys, in one run of them
};

// One change of a slot.
class SlotCommand : public QUndoCommand {
 public:
  SlotCommand(ShowModel* m, int i, Slot before, Slot after, const QString& name, Run run,
              int run_number = 0)
      : QUndoCommand(name), m_(m), i_(i), before_(std::move(before)), after_(std::move(after)),
        run_(run), run_number_(run_number) {}
  void redo() override { m_->apply_slot(i_, after_); }
  void undo() override { m_->apply_slot(i_, before_); }
  // QUndoStack calls mergeWith only when this id equals the top command's id and is not -1, which
  // is why the cast in mergeWith can assume a SlotCommand.
  int id() const override { return static_cast<int>(run_); }
  bool mergeWith(const QUndoCommand* other) override {
    const auto* c = static_cast<const SlotCommand*>(other);
    // Only the same slot in the same run merges. The step keeps its first `before_` and takes the
    // newest `after_`, so one undo returns to the state before the whole run. Typing always
    // carries run number 0, so text changes of one slot merge until another command lands between
    // them.
    if (c->i_ != i_ || c->run_number_ != run_number_)
      return false;
    after_ = c->after_;
    return true;
  }

 private:
  ShowModel* m_;
  int i_;
  Slot before_, after_;
  Run run_;
  int run_number_;
};

// One change of a whole value (sound, start mode, kind).
template <class T>
class ValueCommand : public QUndoCommand {
 public:
  // `apply` gets the old or the new value; with the default id these steps never merge.
  ValueCommand(const QString& name, T before, T after, std::function<void(const T&)> apply)
      : QUndoCommand(name), before_(std::move(before)), after_(std::move(after)),
        apply_(std::move(apply)) {}
  void redo() override { apply_(after_); }
  void undo() override { apply_(before_); }

 private:
  T before_, after_;
  std::function<void(const T&)> apply_;
};

}  // namespace

// For example, 800×1200 gives Tall, while a square picture gives Wide.
Kind kind_for(QSize size) { return size.height() > size.width() ? Kind::Tall : Kind::Wide; }

// The characters | and # are checked before the package markers. An empty result means the text is
// accepted.
QString text_refusal(const QString& text) {
  const std::string bytes = text.toStdString();
  if (!show::check_info_text(bytes).empty())
    return QStringLiteral("Die Zeichen | und # kann eine Show nicht tragen: sie trennen die "
                          "Hotspots im Paket.");
  if (const std::string m = show::find_any_marker(bytes); !m.empty())
    return QStringLiteral("Der Text %1 ist eine Marke des Pakets und kann nicht Teil eines "
                          "Hotspots sein.")
        .arg(QString::fromStdString(m));
  return {};
}

Loaded read_show_bytes(std::shared_ptr<const std::string> file, const StubKind& stub_kind,
                       Decode decode) {
  Loaded r;
  const payload::PackageParts parts = payload::split_package(*file);
  // A package that is missing, incomplete, or whose non-empty hotspot text fails to parse is
  // refused before the picture is touched; empty text leaves every slot free.
  if (!parts.has_package) {
    r.error = QStringLiteral("Diese Datei ist weder ein Bild noch eine Show.");
    return r;
  }
  r.is_show = true;
  const auto text = parts.complete ? payload::parse_hotspots(parts.text) : std::nullopt;
  if (!parts.complete || (!parts.text.empty() && !text)) {
    r.error = QStringLiteral("Diese Show ist beschädigt: ihr Paket ist unvollständig.");
    return r;
  }
  r.picture = decode_picture(shared_bytes(std::string(parts.picture)), decode);
  if (!r.picture.valid()) {
    r.error = show_picture_refusal(r.picture.info.problem);
    return r;
  }
  if (text)
    r.spots = slots_from(*text);
  if (parts.has_sound)
    r.sound = Sound{shared_bytes(std::string(parts.sound)), QStringLiteral("Klang der Show"), false,
                    tune_seconds(parts.sound)};
  // Any start mode other than 'A' is read as 'K'.
  r.start_mode = parts.start_mode == 'A' ? 'A' : 'K';
  // The viewer stub ends where the picture's marker begins, that is, the picture's offset within
  // the file minus the marker's length; this needs parts.picture to point into `*file`. Without
  // stub_kind, `kind` stays unset and load falls back to kind_for.
  const size_t stub_end = static_cast<size_t>(parts.picture.data() - file->data()) -
                          payload::marker_pano().size();
  if (stub_kind)
    r.kind = stub_kind(std::string_view(*file).substr(0, stub_end));
  return r;
}

namespace {

// A web page of ours: its parts, as a show's.
Loaded read_page_bytes(std::string_view page, Decode decode) {
  Loaded r;
  show::WebShowRead read = show::read_web_show(page);
  if (!read.error.empty()) {
    r.error = QStringLiteral("Diese Webseite ist keine Show der Tormelin-Werkstatt.");
    return r;
  }
  r.is_show = true;
  r.picture = decode_picture(shared_bytes(std::move(read.picture)), decode);
  if (!r.picture.valid()) {
    r.error = show_picture_refusal(r.picture.info.problem);
    return r;
  }
  // Unlike a packaged show, a page whose hotspot text does not parse is not refused: its slots
  // simply stay free.
  if (const auto text = payload::parse_hotspots(read.hotspots))
    r.spots = slots_from(*text);
  if (read.sound) {
    const double seconds = tune_seconds(*read.sound);
    r.sound = Sound{shared_bytes(std::move(*read.sound)), QStringLiteral("Klang der Webseite (MP3)"), false,
                    seconds};
  }
  r.start_mode = read.start_mode;
  r.kind = read.kind;
  return r;
}

}  // namespace

// The checks run in order: read error, web page, package, plain picture. Errors from a page or a
// show get the file's quoted name in front.
Loaded read_file(const QString& path, const StubKind& stub_kind, Decode decode) {
  show::FileRead file = show::read_regular_file(path);
  if (!file.error.empty()) {
    Loaded r;
    r.error = quoted(path) + QStringLiteral(" kann nicht gelesen werden: ") + file.error.de;
    return r;
  }
  auto bytes = shared_bytes(std::move(file.bytes));
  if (show::is_web_page(*bytes)) {
    Loaded r = read_page_bytes(*bytes, decode);
    if (!r.error.isEmpty())
      r.error = quoted(path) + QStringLiteral(": ") + r.error;
    return r;
  }
  if (payload::split_package(*bytes).has_package) {
    Loaded r = read_show_bytes(bytes, stub_kind, decode);
    if (!r.error.isEmpty())
      r.error = quoted(path) + QStringLiteral(": ") + r.error;
    return r;
  }
  // A plain picture starts a new show: free slots, no sound, the default start mode, and no kind,
  // which load then takes from the picture's shape.
  Loaded r;
  // A package marker inside the picture would end the picture early in the
  // show: refused now, not after the work on it.
  if (const std::string m = show::find_any_marker(*bytes); !m.empty()) {
    r.error = quoted(path) +
              QStringLiteral(" enthält den Text %1, eine Marke des Pakets: eine Show kann dieses "
                             "Bild nicht tragen.")
                  .arg(QString::fromStdString(m));
    return r;
  }
  r.picture = decode_picture(bytes, decode);
  if (!r.picture.valid())
    r.error = picture_refusal(path, r.picture.info.problem);
  return r;
}

void decode_whole(Loaded& loaded, const QString& path) {
  // Nothing is done after an error, without bytes, or once decoded. A refusal is worded as
  // read_file words it: with the file's name in front for a show, and through picture_refusal for
  // a plain picture.
  if (!loaded.error.isEmpty() || !loaded.picture.bytes || loaded.picture.decoded)
    return;
  loaded.picture = decode_picture(loaded.picture.bytes);
  if (!loaded.picture.valid()) {
    const show::PictureProblem problem = loaded.picture.info.problem;
    loaded.error = loaded.is_show ? quoted(path) + QStringLiteral(": ") + show_picture_refusal(problem)
                                  : picture_refusal(path, problem);
  }
}

QImage first_look(const Picture& picture, QSize box) {
  const QSize size = picture.info.size;
  // Null unless an undecoded JPEG is larger than `box` in width or height.
  if (picture.decoded || !picture.bytes || picture.info.format != "jpeg" || size.isEmpty() ||
      box.isEmpty() || (size.width() <= box.width() && size.height() <= box.height()))
    return {};
  // For example, 6000×4000 into 800×600 gives 800×533, and at least 1×1 for a very thin picture.
  const QSize fitted = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
  const std::string& bytes = *picture.bytes;
  return picture::first_look(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             fitted, QRect(QPoint(), fitted));
}

std::optional<Sound> read_sound_file(const QString& path, QString& error) {
  show::FileRead file = show::read_regular_file(path);
  if (!file.error.empty()) {
    error = quoted(path) + QStringLiteral(" kann nicht gelesen werden: ") + file.error.de;
    return std::nullopt;
  }
  // The bytes stay null here: only the name is needed to name the sound in the checks' sentences,
  // and the Part carries the file's bytes.
  Sound sound{nullptr, QFileInfo(path).fileName()};
  const show::Part part{sound_part_name(sound), file.bytes};
  // The first failing check sets `error`: empty, not playable by a viewer, then a package marker
  // inside the sound.
  if (file.bytes.empty()) {
    error = quoted(path) + QStringLiteral(" ist leer.");
  } else if (const show::Said why = show::check_sound(part); !why.empty()) {
    error = why.de + u'.';
  } else if (const std::string m = show::find_any_marker(file.bytes); !m.empty()) {
    error = quoted(path) + QStringLiteral(" enthält %1, eine Marke des Pakets: eine Show kann "
                                          "diesen Klang nicht tragen.")
                               .arg(QString::fromStdString(m));
  }
  if (!error.isEmpty())
    return std::nullopt;
  sound.seconds = tune_seconds(file.bytes);
  sound.bytes = shared_bytes(std::move(file.bytes));
  return sound;
}

double tune_seconds(std::string_view bytes) {
  // A MIDI tune is recognised by its "MThd" header; its length is given in milliseconds, and an
  // unknown length becomes 0.
  if (bytes.substr(0, 4) == "MThd") {
    const std::optional<double> ms = media::midi_length_ms(bytes);
    return ms ? *ms / 1000 : 0;
  }
  // Decoded up to a little beyond the longest tune a page takes.
  return media::mpeg_playable_ms(bytes, (media::kMaxTuneSeconds + 60) * 1000) / 1000;
}

// ---- the model ----------------------------------------------------------------

ShowModel::ShowModel() {
  // The stack's clean state is reported inverted, as whether the document is modified.
  connect(&undo_, &QUndoStack::cleanChanged, this,
          [this](bool clean) { emit modifiedChanged(!clean); });
}

// The stack's own end says nothing to whoever listens.
ShowModel::~ShowModel() { undo_.disconnect(this); }

void ShowModel::load(Loaded loaded) {
  // The stack is cleared first so that no old command can apply to the new state.
  // modifiedChanged(false) is also emitted directly, because cleanChanged does not fire when the
  // stack was already clean.
  undo_.clear();
  picture_ = std::move(loaded.picture);
  slots_ = loaded.spots;
  sound_ = std::move(loaded.sound);
  start_mode_ = loaded.start_mode;
  kind_ = loaded.kind.value_or(kind_for(picture_.info.size));
  undo_.setClean();
  emit reset();
  emit modifiedChanged(false);
}

void ShowModel::set_decoded(const Picture& picture) {
  // Accepted only while the current picture is undecoded and for the very same byte buffer
  // (pointer compare), so a late decode for a file that has since been replaced is dropped.
  if (picture_.decoded || picture.bytes != picture_.bytes)
    return;
  picture_ = picture;
}

int ShowModel::next_free() const {
  for (int i = 0; i < kSlots; ++i)
    if (!slot(i).used)
      return i;
  return -1;
}

QPointF ShowModel::clamp_point(QPointF p) const {
  const QSize size = picture_.info.size;
  // Non-finite values become 0, others are floored and then clamped to [0, extent−1]. For a width
  // of 800: 812.7 → 799, −3.2 → 0, 10.9 → 10; an empty picture gives 0.
  const auto fit = [](double v, int extent) {
    if (!std::isfinite(v))
      return 0.0;
    return std::clamp(std::floor(v), 0.0, std::max(0.0, extent - 1.0));
  };
  return {fit(p.x(), size.width()), fit(p.y(), size.height())};
}

int ShowModel::place(QPointF point) {
  const int i = next_free();
  if (i < 0 || !has_picture())
    return -1;
  const QPointF p = clamp_point(point);
  // A placed marker starts without text, as its own undo step.
  Slot after{true, static_cast<float>(p.x()), static_cast<float>(p.y()), {}};
  undo_.push(new SlotCommand(this, i, slot(i), after,
                             QStringLiteral("Hotspot %1 setzen").arg(i + 1), Run::None));
  return i;
}

void ShowModel::move(int i, QPointF point) { move_marker(i, point, -1); }

void ShowModel::step(int i, QPoint by, int run) {
  if (i >= 0 && i < kSlots)
    move_marker(i, QPointF(slot(i).x, slot(i).y) + QPointF(by), run);
}

void ShowModel::move_marker(int i, QPointF point, int run) {
  if (i < 0 || i >= kSlots || !slot(i).used)
    return;
  const QPointF p = clamp_point(point);
  Slot after = slot(i);
  after.x = static_cast<float>(p.x());
  after.y = static_cast<float>(p.y());
  // A move that changes nothing, such as a step against the edge, pushes no command. Otherwise run
  // −1 is a step of its own, and a run of 0 or more merges with earlier moves of the same run.
  if (after == slot(i))
    return;
  undo_.push(new SlotCommand(this, i, slot(i), after, QStringLiteral("Hotspot %1 verschieben").arg(i + 1),
                             run < 0 ? Run::None : Run::Keys, run));
}

void ShowModel::remove(int i) {
  if (i < 0 || i >= kSlots || !slot(i).used)
    return;
  // Removal resets the slot to its default, undoably.
  undo_.push(new SlotCommand(this, i, slot(i), Slot{},
                             QStringLiteral("Hotspot %1 entfernen").arg(i + 1), Run::None));
}

QString ShowModel::set_text(int i, const QString& text) {
  // An unchanged text or an unused slot returns empty without a step; a refused text returns the
  // reason and pushes nothing.
  if (i < 0 || i >= kSlots || !slot(i).used || slot(i).text == text)
    return {};
  if (QString why = text_refusal(text); !why.isEmpty())
    return why;
  Slot after = slot(i);
  after.text = text;
  undo_.push(new SlotCommand(this, i, slot(i), after,
                             QStringLiteral("Text von Hotspot %1").arg(i + 1), Run::Typing));
  return {};
}

void ShowModel::set_sound(std::optional<Sound> s) {
  // The step is pushed even when the sound is unchanged; the label tells choosing from removing.
  undo_.push(new ValueCommand<std::optional<Sound>>(
      s ? QStringLiteral("Klang wählen") : QStringLiteral("Klang entfernen"), sound_, std::move(s),
      [this](const std::optional<Sound>& v) { apply_sound(v); }));
}

void ShowModel::set_start_mode(char mode) {
  if (mode == start_mode_)
    return;
  undo_.push(new ValueCommand<char>(QStringLiteral("Start ändern"), start_mode_, mode,
                                    [this](const char& v) { apply_mode(v); }));
}

void ShowModel::set_kind(Kind kind) {
  if (kind == kind_)
    return;
  undo_.push(new ValueCommand<Kind>(QStringLiteral("Art der Show ändern"), kind_, kind,
                                    [this](const Kind& v) { apply_kind(v); }));
}

void ShowModel::apply_slot(int i, const Slot& s) {
  slots_[static_cast<size_t>(i)] = s;
  emit slotChanged(i);
}

void ShowModel::apply_sound(const std::optional<Sound>& s) {
  sound_ = s;
  emit soundChanged();
}

void ShowModel::apply_mode(char mode) {
  start_mode_ = mode;
  emit modeChanged();
}

void ShowModel::apply_kind(Kind kind) {
  kind_ = kind;
  emit kindChanged();
}

std::string ShowModel::hotspot_text() const {
  // With no slot used the text is empty. Otherwise there is one record for every slot, numbered
  // from 1 and joined by '|': free slots are written as 0, 0 and empty text, and a placed slot
  // without text gets kPlacedFields − 4 = 1 extra '#' so it reads back as placed.
  if (std::none_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.used; }))
    return {};
  std::string text;
  for (int n = 1; n <= kSlots; ++n) {
    const Slot& s = slot(n - 1);
    if (n > 1)
      text += '|';
    if (!s.used) {
      text += show::hotspot_record(n, "0", "0", "");
      continue;
    }
    text += show::hotspot_record(n, number(s.x), number(s.y), s.text.toStdString());
    if (s.text.isEmpty())
      text.append(kPlacedFields - 4, '#');
  }
  return text;
}

QList<int> ShowModel::textless() const {
  QList<int> r;
  for (int i = 0; i < kSlots; ++i)
    if (slot(i).used && slot(i).text.isEmpty())
      r.push_back(i);
  return r;
}

show::Parts ShowModel::parts(std::string_view stub, const std::string& text) const {
  const bool tall = kind_ == Kind::Tall;
  // The viewer part is named after the kind. The picture's info goes along only once decoded;
  // before that the checks get none.
  show::Parts p{{{tall ? "viewer Tormelin-vertikal" : "viewer Tormelin",
                  tall ? QStringLiteral("Der Viewer Tormelin-vertikal") : QStringLiteral("Der Viewer Tormelin")},
                 stub},
                {{"picture", QStringLiteral("Das Bild")}, *picture_.bytes},
                {{"hotspot text", QStringLiteral("Der Hotspot-Text")}, text},
                std::nullopt,
                start_mode_,
                picture_.decoded ? std::optional(picture_.info) : std::nullopt};
  if (sound_)
    p.sound = show::Part{sound_part_name(*sound_), *sound_->bytes};
  return p;
}

QString ShowModel::write(const QString& path, std::string_view stub, bool replace) const {
  // `replace` decides whether a file already at `path` is overwritten; only the German text of the
  // result comes back.
  if (!has_picture())
    return QStringLiteral("Es ist kein Bild geöffnet.");
  const std::string text = hotspot_text();
  return show::write_show(path, parts(stub, text), replace).de;
}

QString ShowModel::make_page(const QByteArray& font, const media::WebTune* tune,
                             show::WebPage& page) const {
  if (!has_picture())
    return QStringLiteral("Es ist kein Bild geöffnet.");
  const std::string text = hotspot_text();
  return show::make_web_show(parts({}, text), kind_, font, page, tune).de;
}

QString ShowModel::save(const QString& path, std::string_view stub, bool mark_saved) {
  QString error = write(path, stub, true);
  // The document counts as saved only after a write without error, and only when asked to.
  if (error.isEmpty() && mark_saved)
    undo_.setClean();
  return error;
}

QString ShowModel::save_copy(const QString& path, std::string_view stub) const {
  // Never replaces an existing file and never touches the clean state.
  return write(path, stub, false);
}

}  // namespace werkstatt
