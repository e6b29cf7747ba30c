/*
 * Checks a show's parts and writes them as one executable file. check_parts runs the individual
 * checks in a fixed order and returns the first reason found, in both languages. probe_picture
 * tells what a picture is, through the viewers' own JPEG decoder for JPEGs and through
 * QImageReader for the rest. Pieces lays the parts out as views in file order, and write_show
 * passes them to write_executable only once check_parts finds nothing.
 */
#include "show_checks.h"

#include "jpeg_decode.h"
#include "picture_file.h"

#include "payload.h"
#include "show_io.h"
#include "sound_check.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <functional>

namespace show {
namespace {

// Only the stub (program form only) and a given sound are checked here; a null pointer in the list
// stands for a part that does not apply. An empty picture is left to check_picture, and empty
// hotspot text means no hotspots.
Said check_not_empty(const Parts& p, Form form) {
  for (const Part* part : {form == Form::Program ? &p.stub : nullptr, p.sound ? &*p.sound : nullptr})
    if (part && part->bytes.empty())
      return part->what + Said{" is empty", QStringLiteral(" ist leer")};
  return {};
}

// The stub is first searched for the picture marker alone, with a message of its own. Then the
// stub (program form only), the picture, the hotspot text and the sound are each searched for any
// of the three markers.
Said check_markers(const Parts& p, Form form) {
  if (form == Form::Program && p.stub.bytes.find(payload::marker_pano()) != std::string_view::npos)
    return p.stub.what + Said{" already holds a package", QStringLiteral(" trägt schon ein Paket")};
  const Part text{{"hotspot text", QStringLiteral("Der Hotspot-Text")}, p.hotspots.bytes};
  std::vector<const Part*> parts;
  if (form == Form::Program)
    parts.push_back(&p.stub);
  parts.insert(parts.end(), {&p.picture, &text});
  if (p.sound)
    parts.push_back(&*p.sound);
  for (const Part* part : parts)
    if (const std::string m = find_any_marker(part->bytes); !m.empty())
      return part->what + Said{" contains ", QStringLiteral(" enthält ")} + Said::same(m) +
             Said{", which would break the package",
                  QStringLiteral(", eine Marke des Pakets, an der es zerbräche")};
  return {};
}

// Refuses hotspot text the viewer would reject; empty text is no hotspots.
Said check_hotspot_text(const Part& text) {
  if (text.bytes.empty() || payload::parse_hotspots(text.bytes))
    return {};
  return text.what + Said{" is not accepted: it needs at least ten |-separated records of "
                          "#-separated fields with numbers in fields 1 and 2",
                          QStringLiteral(" wird nicht angenommen: nötig sind mindestens zehn mit | "
                                         "getrennte Einträge aus mit # getrennten Feldern, mit "
                                         "Zahlen in den Feldern 1 und 2")};
}

Said check_picture(const Part& picture, const std::optional<PictureInfo>& known, PictureInfo& info) {
  // Info known from an earlier full decode of these same bytes saves a second decode. Otherwise
  // the picture is decoded once in full here, so a cut-short or corrupt file is refused before
  // anything is written.
  info = known ? *known : probe_picture(picture.bytes, PictureCheck::Decode);
  if (info.readable)
    return {};
  return picture.what + picture_problem_text(info.problem);
}

Said check_mode(char mode) {
  if (mode != 'A' && mode != 'K')
    return {"start mode must be A or K, not '" + std::string(1, mode) + "'",
            QStringLiteral("Der Start muss A oder K sein, nicht „%1“").arg(QChar::fromLatin1(mode))};
  return {};
}

// What a kind of file is called in each language.
Said kind_name(const media::FileKind& kind, const Said& unknown) {
  // An unknown kind is named by the caller's wording. The German name is read as UTF-8 with its
  // length.
  if (!kind.known())
    return unknown;
  return {std::string(kind.en), QString::fromUtf8(kind.de.data(), static_cast<qsizetype>(kind.de.size()))};
}

}  // namespace

PictureInfo probe_picture(std::string_view bytes, PictureCheck check, QImage* out) {
  PictureInfo info;
  // The two bytes every JPEG starts with decide which reader is used; everything else goes to
  // QImageReader.
  if (bytes.substr(0, 2) == "\xFF\xD8") {
    // The viewers' own JPEG decoder, which reads every JPEG they show (the
    // size as the picture is seen) and needs no image plugin of Qt; one it
    // cannot decode is refused.
    info.format = "jpeg";
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    picture::JpegHeader header;
    // A header the decoder cannot read already counts as JpegUndecoded, before any pixels are
    // looked at.
    if (!picture::read_jpeg_header(data, bytes.size(), header)) {
      info.problem = PictureProblem::JpegUndecoded;
      return info;
    }
    info.size = header.size;
    if (check == PictureCheck::Header) {
      info.readable = !info.size.isEmpty();
      return info;
    }
    QImage image;
    bool cut_short = false;
    switch (picture::decode_jpeg(data, bytes.size(), picture::kMaxPicturePixels * 4, image,
                                 &cut_short)) {
      case picture::JpegResult::Decoded:
        info.size = image.size();
        // A cut-short JPEG still decodes and keeps its decoded size for the message, but it is not
        // readable and no image is handed out.
        if (cut_short) {
          info.problem = PictureProblem::CutShort;
          break;
        }
        info.readable = !info.size.isEmpty();
        if (out)
          *out = std::move(image);
        break;
      case picture::JpegResult::TooLarge:
        info.problem = PictureProblem::TooLarge;
        break;
      case picture::JpegResult::NotHandled:
        info.problem = PictureProblem::JpegUndecoded;
        break;
    }
    return info;
  }
  QByteArray data =
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly))
    return info;
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  if (!reader.canRead())
    return info;
  info.format = reader.format();
  info.size = picture::reader_size(reader);
  if (check == PictureCheck::Decode || !info.size.isValid()) {
    // What the viewers read: pictures up to their limit, not Qt's default.
    if (info.size.isValid()) {
      // Width times height is computed in 64 bits, because two int sides can overflow int: 50000 ×
      // 50000 is 2.5 billion.
      const std::int64_t pixels = std::int64_t{info.size.width()} * info.size.height();
      if (pixels > picture::kMaxPicturePixels) {
        info.problem = PictureProblem::TooLarge;
        return info;
      }
      // QImageReader's limit is in megabytes: four bytes per pixel, plus one, and never under 128.
      // For 100 million pixels that is 400,000,000 / 1,048,576 = 381, plus one, so 382; a 1000 ×
      // 1000 picture gets 128.
      QImageReader::setAllocationLimit(
          static_cast<int>(std::max<std::int64_t>(pixels * 4 / (1 << 20) + 1, 128)));
    }
    // A null image means Qt could not decode the picture. info then stays unreadable with problem
    // None, which picture_problem_text words as no picture Qt can read.
    QImage image = reader.read();
    if (image.isNull())
      return info;
    info.size = image.size();
    if (out) {
      // This second buffer over the same bytes lets png_has_profile read the PNG from its start,
      // since the reader has already read through the first buffer. as_shown is told whether the
      // PNG carries a profile.
      QBuffer again(&data);
      picture::as_shown(image, info.format == "png" && again.open(QIODevice::ReadOnly) &&
                                   picture::png_has_profile(again));
      *out = std::move(image);
    }
  }
  info.readable = !info.size.isEmpty();
  return info;
}

// The markers are tried in a fixed order, so when a part holds several, the picture marker is the
// one reported.
std::string find_any_marker(std::string_view bytes) {
  for (const std::string& m :
       {payload::marker_pano(), payload::marker_hotspots(), payload::marker_sound()})
    if (bytes.find(m) != std::string_view::npos)
      return m;
  return {};
}

// Each wording starts with a space and goes after the part's name. None falls through to the
// generic text.
Said picture_problem_text(PictureProblem problem) {
  switch (problem) {
    case PictureProblem::JpegUndecoded:
      return {" is a JPEG that the viewers cannot decode",
              QStringLiteral(" ist ein JPEG, das die Viewer nicht lesen können")};
    case PictureProblem::TooLarge:
      return {" is larger than the viewers read",
              QStringLiteral(" ist größer, als die Viewer lesen (250 Megapixel)")};
    case PictureProblem::CutShort:
      return {" is a JPEG cut short: its data end before the picture does (a broken download?), "
              "the viewers would show the rest grey",
              QStringLiteral(" ist unvollständig: die Daten des Bildes hören vor seinem Ende auf "
                             "(ein abgebrochenes Herunterladen?), die Viewer zeigten den Rest grau")};
    case PictureProblem::None:
      break;
  }
  return {" is not a picture Qt can read",
          QStringLiteral(" ist kein Bild, das die Viewer zeigen können (JPEG, PNG, GIF oder BMP bis "
                         "250 Megapixel)")};
}

Said check_sound(const Part& sound) {
  // Empty sound has already been refused by check_not_empty, which check_parts runs first.
  if (sound.bytes.empty())
    return {};  // told as an empty part
  using Why = media::SoundProblem::Why;
  const media::SoundProblem p = media::sound_problem(sound.bytes);
  const Said played{": the viewers play MIDI files (starting with MThd) and MP3 sounds",
                    QStringLiteral(": die Viewer spielen MIDI-Dateien (sie beginnen mit MThd) und "
                                   "MP3-Klänge")};
  const Said is{" is ", QStringLiteral(" ist ")};
  // What the sound seems to be heads every message except the MIDI one; an unknown kind reads as
  // unknown data.
  const Said seems = kind_name(p.seems, {"unknown data", QStringLiteral("etwas Unbekanntes")});
  switch (p.why) {
    case Why::None:
      return {};
    case Why::MidiUnreadable:
      return sound.what + Said{" is a MIDI file that the viewers' MIDI reader cannot read",
                               QStringLiteral(" ist eine MIDI-Datei, die der MIDI-Leser der Viewer "
                                              "nicht lesen kann")};
    case Why::NotPlayed:
      return sound.what + is + seems + played;
    case Why::PlaysShort:
      return sound.what + is + seems +
             Said{" whose MPEG audio plays only " + std::to_string(p.ms) + " ms",
                  QStringLiteral(" mit MPEG-Audio, das nur %1 ms spielt").arg(p.ms)} +
             played;
    case Why::NoAudio:
      break;
  }
  return sound.what + is + seems +
         Said{" without MPEG audio frames that play",
              QStringLiteral(" ohne MPEG-Audio, das sich spielen lässt")} +
         played;
}

std::string check_start_mode(std::string_view value, char& mode) {
  if (value != "A" && value != "K")
    return "start mode must be A or K, not '" + std::string(value) + "'";
  mode = value[0];
  return {};
}

std::string check_info_text(std::string_view info) {
  // | and # separate the records and fields of the hotspot text, so either one inside an info text
  // would shift every field after it.
  if (info.find_first_of("|#") != std::string_view::npos)
    return "TEXT must not contain | or #";
  return {};
}

// hotspot_record(3, "120", "45", "Gipfel") gives "3#120#45#Gipfel"; the fields go in as given,
// unchecked.
std::string hotspot_record(int n, std::string_view x, std::string_view y, std::string_view info) {
  std::string r = std::to_string(n);
  for (std::string_view field : {x, y, info}) {
    r += '#';
    r += field;
  }
  return r;
}

Said check_parts(const Parts& p, PictureInfo& picture, Form form) {
  // The order matters, because the first non-empty reason is returned. The picture check, which
  // may decode the whole picture, runs last, so `picture` is filled only when every earlier check
  // has passed.
  const std::function<Said()> checks[] = {
      [&] { return check_mode(p.start_mode); },
      [&] { return check_not_empty(p, form); },
      [&] { return check_markers(p, form); },
      [&] { return p.sound ? check_sound(*p.sound) : Said(); },
      [&] { return check_hotspot_text(p.hotspots); },
      [&] { return check_picture(p.picture, p.picture_known, picture); },
  };
  for (const auto& check : checks)
    if (Said error = check(); !error.empty())
      return error;
  return {};
}

// The markers are copied into members so that all_ can view them. With no sound, both the sound
// marker and the sound are empty pieces. The start byte is a view of the parts' own start_mode, so
// the parts must also outlive the Pieces.
Pieces::Pieces(const Parts& p)
    : pano_(payload::marker_pano()),
      hotspots_(payload::marker_hotspots()),
      sound_(p.sound ? payload::marker_sound() : std::string()),
      all_{p.stub.bytes, pano_,  p.picture.bytes, hotspots_, p.hotspots.bytes,
           sound_,       p.sound ? p.sound->bytes : std::string_view(),
           std::string_view(&p.start_mode, 1)} {}

size_t Pieces::size() const {
  size_t total = 0;
  for (std::string_view piece : all_)
    total += piece.size();
  return total;
}

// Nothing is written when a check fails, and `picture` is set only after every check has passed.
Said write_show(const QString& path, const Parts& parts, bool replace, PictureInfo* picture) {
  PictureInfo info;
  if (Said error = check_parts(parts, info); !error.empty())
    return error;
  if (picture)
    *picture = info;
  return write_executable(path, Pieces(parts).all(), replace);
}

}  // namespace show
