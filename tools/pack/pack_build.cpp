#include "pack_build.h"

#include "jpeg_decode.h"
#include "picture_file.h"

#include "pack_io.h"
#include "payload.h"

#include <QBuffer>
#include <QImageReader>

#include <functional>
#include <optional>

namespace pack {
namespace {

// One input file, read and named for messages.
struct Part {
  std::string role;  // "stub", "picture", ...
  QString path;
  FileRead file;
};

std::string quoted(const QString& path) { return "'" + path.toStdString() + "'"; }

std::string describe(const Part& p) { return p.role + " " + quoted(p.path); }

std::optional<Part> read_part(std::string role, const QString& path, std::string& error) {
  Part p{std::move(role), path, read_regular_file(path)};
  if (!p.file.error.empty()) {
    error = "cannot read " + describe(p) + ": " + p.file.error;
    return std::nullopt;
  }
  return p;
}

std::string check_start_mode(const std::optional<std::string>& start, char& mode) {
  const std::string value = start.value_or(std::string(1, kDefaultStartMode));
  if (value != "A" && value != "K")
    return "start mode must be A or K, not '" + value + "'";
  mode = value[0];
  return {};
}

// Numbers in the hotspot text must be what the viewer parses.
bool is_number(std::string_view text) {
  return payload::parse_number(
             QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
      .has_value();
}

// One "X,Y,TEXT" entry as record number `n`.
std::string hotspot_record(int n, const std::string& entry, std::string& error) {
  const size_t c1 = entry.find(',');
  const size_t c2 = c1 == std::string::npos ? c1 : entry.find(',', c1 + 1);
  const std::string where = "--hotspot '" + entry + "': ";
  if (c2 == std::string::npos) {
    error = where + "expected X,Y,TEXT";
    return {};
  }
  const std::string x = entry.substr(0, c1);
  const std::string y = entry.substr(c1 + 1, c2 - c1 - 1);
  const std::string text = entry.substr(c2 + 1);
  if (!is_number(x) || !is_number(y))
    error = where + "X and Y must be numbers";
  else if (text.find_first_of("|#") != std::string::npos)
    error = where + "TEXT must not contain | or #";
  return std::to_string(n) + "#" + x + "#" + y + "#" + text;
}

// Refuses hotspot text the viewer would reject; empty text is no hotspots.
std::string check_hotspot_text(const Part* file, std::string_view text) {
  if (text.empty() || payload::parse_hotspots(text))
    return {};
  const std::string what = file ? "hotspot file " + quoted(file->path) : "hotspot text";
  return what + " is not accepted: it needs at least ten |-separated records of "
                "#-separated fields with numbers in fields 1 and 2";
}

std::string check_picture(const Part& picture, PictureInfo& info) {
  info = probe_picture(picture.file.bytes, PictureCheck::Decode);
  if (!info.readable)
    return describe(picture) + " is not a picture Qt can read";
  return {};
}

struct Inputs {
  Part stub;
  Part picture;
  std::optional<Part> hotspots;
  std::optional<Part> sound;
};

std::optional<Inputs> read_inputs(const PackOptions& o, std::string& error) {
  auto stub = read_part("stub", o.stub, error);
  auto picture = stub ? read_part("picture", o.picture, error) : std::nullopt;
  if (!picture)
    return std::nullopt;
  Inputs in{std::move(*stub), std::move(*picture), std::nullopt, std::nullopt};
  if (o.hotspots_file && !(in.hotspots = read_part("hotspot file", *o.hotspots_file, error)))
    return std::nullopt;
  if (o.sound && !(in.sound = read_part("sound", *o.sound, error)))
    return std::nullopt;
  return in;
}

std::vector<const Part*> all_parts(const Inputs& in) {
  std::vector<const Part*> parts{&in.stub, &in.picture};
  for (const auto* p : {&in.hotspots, &in.sound})
    if (*p)
      parts.push_back(&**p);
  return parts;
}

// The rename would replace an input with the package made from it.
std::string check_output_path(const PackOptions& o, const Inputs& in) {
  if (const auto out = file_id(o.output)) {
    for (const Part* p : all_parts(in))
      if (p->file.id == *out)
        return "output " + quoted(o.output) + " is the " + describe(*p);
  }
  if (!o.force && path_exists(o.output))
    return "output " + quoted(o.output) + " exists; use --force to replace it";
  return {};
}

std::string check_markers(const Inputs& in, std::string_view hotspot_text) {
  if (in.stub.file.bytes.find(payload::marker_pano()) != std::string::npos)
    return describe(in.stub) + " already holds a package";
  struct Named {
    std::string what;
    std::string_view bytes;
  };
  std::vector<Named> parts{{describe(in.stub), in.stub.file.bytes},
                           {describe(in.picture), in.picture.file.bytes},
                           {"hotspot text", hotspot_text}};
  if (in.sound)
    parts.push_back({describe(*in.sound), in.sound->file.bytes});
  for (const Named& n : parts)
    if (const std::string m = find_any_marker(n.bytes); !m.empty())
      return n.what + " contains " + m + ", which would break the package";
  return {};
}

std::string check_not_empty(const Inputs& in) {
  for (const Part* p : {&in.stub, in.sound ? &*in.sound : nullptr})
    if (p && p->file.bytes.empty())
      return describe(*p) + " is empty";
  return {};
}

// The hotspot text from whichever option gave it.
std::string hotspot_text(const PackOptions& o, const Inputs& in, std::string& error) {
  if (in.hotspots)
    return in.hotspots->file.bytes;
  HotspotText built = hotspot_text_from_entries(o.hotspot_entries);
  error = built.error;
  return built.text;
}

std::string format_summary(const PackOptions& o, const Inputs& in, const PictureInfo& pic,
                           std::string_view text, char mode, size_t total) {
  std::string s = "wrote " + quoted(o.output) + ": " + std::to_string(total) + " bytes (stub " +
                  std::to_string(in.stub.file.bytes.size()) + ", " + pic.format.toStdString() +
                  " picture " + std::to_string(pic.size.width()) + "x" +
                  std::to_string(pic.size.height()) + " " +
                  std::to_string(in.picture.file.bytes.size()) + " bytes, ";
  if (text.empty())
    s += "no hotspots";
  else
    s += std::to_string(payload::parse_hotspots(text)->hot_count) + " hotspots";
  if (in.sound) {
    const bool midi = in.sound->file.bytes.rfind("MThd", 0) == 0;
    s += std::string(midi ? ", MIDI" : ", MP3") + " sound " +
         std::to_string(in.sound->file.bytes.size()) + " bytes";
  }
  return s + ", start mode " + mode + ")";
}

}  // namespace

PictureInfo probe_picture(std::string_view bytes, PictureCheck check) {
  PictureInfo info;
  QByteArray data =
      QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly))
    return info;
  QImageReader reader(&buffer);
  if (!reader.canRead())
    return info;
  info.format = reader.format();
  info.size = reader.size();
  if (check == PictureCheck::Decode && info.format == "jpeg") {
    // The viewers' own JPEG decoder, which is also several times faster.
    QImage image;
    switch (picture::decode_jpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                 picture::kMaxPicturePixels * 4, image)) {
      case picture::JpegResult::Decoded:
        info.size = image.size();
        info.readable = !info.size.isEmpty();
        return info;
      case picture::JpegResult::TooLarge:
        return info;
      case picture::JpegResult::NotHandled:
        break;  // Qt's turn
    }
  }
  if (check == PictureCheck::Decode || !info.size.isValid()) {
    // What the viewers read: pictures up to their limit, not Qt's default.
    if (info.size.isValid()) {
      const std::int64_t pixels = std::int64_t{info.size.width()} * info.size.height();
      if (pixels > picture::kMaxPicturePixels)
        return info;
      QImageReader::setAllocationLimit(
          static_cast<int>(std::max<std::int64_t>(pixels * 4 / (1 << 20) + 1, 128)));
    }
    const QImage image = reader.read();
    if (image.isNull())
      return info;
    info.size = image.size();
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

HotspotText hotspot_text_from_entries(const std::vector<std::string>& entries) {
  HotspotText r;
  if (entries.size() > static_cast<size_t>(kMaxHotspotEntries)) {
    r.error = "at most " + std::to_string(kMaxHotspotEntries) + " --hotspot entries, got " +
              std::to_string(entries.size());
    return r;
  }
  if (entries.empty())
    return r;
  for (int n = 1; n <= payload::kHotspotSlots && r.error.empty(); ++n) {
    const size_t k = static_cast<size_t>(n - 1);
    r.text += (n > 1 ? "|" : "") +
              (k < entries.size() ? hotspot_record(n, entries[k], r.error)
                                  : std::to_string(n) + "#0#0#");
  }
  if (!r.error.empty())
    r.text.clear();
  return r;
}

PackResult make_package(const PackOptions& o) {
  PackResult r;
  char mode = kDefaultStartMode;
  if (r.error = check_start_mode(o.start, mode); !r.error.empty())
    return r;
  if (o.hotspots_file && !o.hotspot_entries.empty()) {
    r.error = "give either --hotspots or --hotspot, not both";
    return r;
  }
  auto in = read_inputs(o, r.error);
  if (!in)
    return r;
  const std::string text = hotspot_text(o, *in, r.error);
  PictureInfo pic;
  const std::function<std::string()> checks[] = {
      [&] { return r.error; },
      [&] { return check_output_path(o, *in); },
      [&] { return check_not_empty(*in); },
      [&] { return check_markers(*in, text); },
      [&] { return check_hotspot_text(in->hotspots ? &*in->hotspots : nullptr, text); },
      [&] { return check_picture(in->picture, pic); },
  };
  for (const auto& check : checks)
    if (r.error = check(); !r.error.empty())
      return r;

  const std::string pano = payload::marker_pano();
  const std::string hotspots = payload::marker_hotspots();
  const std::string sound = in->sound ? payload::marker_sound() : std::string();
  const std::string_view sound_bytes = in->sound ? in->sound->file.bytes : std::string_view();
  const std::vector<std::string_view> pieces = {
      in->stub.file.bytes, pano, in->picture.file.bytes, hotspots, text, sound, sound_bytes,
      std::string_view(&mode, 1)};
  if (r.error = write_executable(o.output, pieces, o.force); !r.error.empty())
    return r;
  size_t total = 0;
  for (std::string_view piece : pieces)
    total += piece.size();
  r.summary = format_summary(o, *in, pic, text, mode, total);
  return r;
}

}  // namespace pack
