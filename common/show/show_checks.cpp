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

std::string check_not_empty(const Parts& p, Form form) {
  for (const Part* part : {form == Form::Program ? &p.stub : nullptr, p.sound ? &*p.sound : nullptr})
    if (part && part->bytes.empty())
      return part->what + " is empty";
  return {};
}

std::string check_markers(const Parts& p, Form form) {
  if (form == Form::Program && p.stub.bytes.find(payload::marker_pano()) != std::string_view::npos)
    return p.stub.what + " already holds a package";
  const Part text{"hotspot text", p.hotspots.bytes};
  std::vector<const Part*> parts;
  if (form == Form::Program)
    parts.push_back(&p.stub);
  parts.insert(parts.end(), {&p.picture, &text});
  if (p.sound)
    parts.push_back(&*p.sound);
  for (const Part* part : parts)
    if (const std::string m = find_any_marker(part->bytes); !m.empty())
      return part->what + " contains " + m + ", which would break the package";
  return {};
}

// Refuses hotspot text the viewer would reject; empty text is no hotspots.
std::string check_hotspot_text(const Part& text) {
  if (text.bytes.empty() || payload::parse_hotspots(text.bytes))
    return {};
  return text.what + " is not accepted: it needs at least ten |-separated records of "
                     "#-separated fields with numbers in fields 1 and 2";
}

std::string check_picture(const Part& picture, const std::optional<PictureInfo>& known,
                          PictureInfo& info) {
  info = known ? *known : probe_picture(picture.bytes, PictureCheck::Decode);
  if (info.readable)
    return {};
  switch (info.problem) {
    case PictureProblem::JpegUndecoded:
      return picture.what + " is a JPEG that the viewers cannot decode";
    case PictureProblem::TooLarge:
      return picture.what + " is larger than the viewers read";
    case PictureProblem::CutShort:
      return picture.what + " is a JPEG cut short: its data end before the picture does "
                            "(a broken download?), the viewers would show the rest grey";
    default:
      return picture.what + " is not a picture Qt can read";
  }
}


std::string check_mode(char mode) {
  if (mode != 'A' && mode != 'K')
    return "start mode must be A or K, not '" + std::string(1, mode) + "'";
  return {};
}

}  // namespace

PictureInfo probe_picture(std::string_view bytes, PictureCheck check, QImage* out) {
  PictureInfo info;
  if (bytes.substr(0, 2) == "\xFF\xD8") {
    // The viewers' own JPEG decoder, which reads every JPEG they show (the
    // size as the picture is seen) and needs no image plugin of Qt; one it
    // cannot decode is refused.
    info.format = "jpeg";
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    picture::JpegHeader header;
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
      const std::int64_t pixels = std::int64_t{info.size.width()} * info.size.height();
      if (pixels > picture::kMaxPicturePixels) {
        info.problem = PictureProblem::TooLarge;
        return info;
      }
      QImageReader::setAllocationLimit(
          static_cast<int>(std::max<std::int64_t>(pixels * 4 / (1 << 20) + 1, 128)));
    }
    QImage image = reader.read();
    if (image.isNull())
      return info;
    info.size = image.size();
    if (out) {
      QBuffer again(&data);
      picture::as_shown(image, info.format == "png" && again.open(QIODevice::ReadOnly) &&
                                   picture::png_has_profile(again));
      *out = std::move(image);
    }
  }
  info.readable = !info.size.isEmpty();
  return info;
}

std::string find_any_marker(std::string_view bytes) {
  for (const std::string& m :
       {payload::marker_pano(), payload::marker_hotspots(), payload::marker_sound()})
    if (bytes.find(m) != std::string_view::npos)
      return m;
  return {};
}

std::string check_sound(const Part& sound) {
  if (sound.bytes.empty())
    return {};  // told as an empty part
  const std::string problem = media::sound_problem(sound.bytes);
  return problem.empty() ? problem : sound.what + " is " + problem;
}

std::string check_start_mode(std::string_view value, char& mode) {
  if (value != "A" && value != "K")
    return "start mode must be A or K, not '" + std::string(value) + "'";
  mode = value[0];
  return {};
}

std::string check_info_text(std::string_view info) {
  if (info.find_first_of("|#") != std::string_view::npos)
    return "TEXT must not contain | or #";
  return {};
}

std::string hotspot_record(int n, std::string_view x, std::string_view y, std::string_view info) {
  std::string r = std::to_string(n);
  for (std::string_view field : {x, y, info}) {
    r += '#';
    r += field;
  }
  return r;
}

std::string check_parts(const Parts& p, PictureInfo& picture, Form form) {
  const std::function<std::string()> checks[] = {
      [&] { return check_mode(p.start_mode); },
      [&] { return check_not_empty(p, form); },
      [&] { return check_markers(p, form); },
      [&] { return p.sound ? check_sound(*p.sound) : std::string(); },
      [&] { return check_hotspot_text(p.hotspots); },
      [&] { return check_picture(p.picture, p.picture_known, picture); },
  };
  for (const auto& check : checks)
    if (std::string error = check(); !error.empty())
      return error;
  return {};
}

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

std::string write_show(const QString& path, const Parts& parts, bool replace,
                       PictureInfo* picture) {
  PictureInfo info;
  if (std::string error = check_parts(parts, info); !error.empty())
    return error;
  if (picture)
    *picture = info;
  return write_executable(path, Pieces(parts).all(), replace);
}

}  // namespace show
