#include "pack_build.h"

#include "payload.h"
#include "show_checks.h"
#include "show_io.h"

#include <optional>

namespace pack {
namespace {

using show::FileRead;

// One input file, read and named for messages.
struct Part {
  std::string role;  // "stub", "picture", ...
  QString path;
  FileRead file;
};

std::string quoted(const QString& path) { return "'" + path.toStdString() + "'"; }

std::string describe(const Part& p) { return p.role + " " + quoted(p.path); }

std::optional<Part> read_part(std::string role, const QString& path, std::string& error) {
  Part p{std::move(role), path, show::read_regular_file(path)};
  if (!p.file.error.empty()) {
    error = "cannot read " + describe(p) + ": " + p.file.error;
    return std::nullopt;
  }
  return p;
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
  else if (const std::string why = show::check_info_text(text); !why.empty())
    error = where + why;
  return show::hotspot_record(n, x, y, text);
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
  if (const auto out = show::file_id(o.output)) {
    for (const Part* p : all_parts(in))
      if (p->file.id == *out)
        return "output " + quoted(o.output) + " is the " + describe(*p);
  }
  if (!o.force && show::path_exists(o.output))
    return "output " + quoted(o.output) + " exists; use --force to replace it";
  return {};
}

// The hotspot text from whichever option gave it. An editor ends the file
// with a line break (LF or CR LF); that one is not part of the last record.
std::string hotspot_text(const PackOptions& o, const Inputs& in, std::string& error) {
  if (in.hotspots) {
    std::string_view text = in.hotspots->file.bytes;
    if (text.ends_with("\r\n"))
      text.remove_suffix(2);
    else if (text.ends_with('\n'))
      text.remove_suffix(1);
    return std::string(text);
  }
  HotspotText built = hotspot_text_from_entries(o.hotspot_entries);
  error = built.error;
  return built.text;
}

show::Part as_show_part(const Part& p) { return {describe(p), p.file.bytes}; }

std::string format_summary(const PackOptions& o, const Inputs& in, const show::PictureInfo& pic,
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
    r.text += (n > 1 ? "|" : "") + (k < entries.size() ? hotspot_record(n, entries[k], r.error)
                                                       : show::hotspot_record(n, "0", "0", ""));
  }
  if (!r.error.empty())
    r.text.clear();
  return r;
}

PackResult make_package(const PackOptions& o) {
  PackResult r;
  char mode = show::kDefaultStartMode;
  if (r.error = show::check_start_mode(o.start.value_or(std::string(1, mode)), mode);
      !r.error.empty())
    return r;
  if (o.hotspots_file && !o.hotspot_entries.empty()) {
    r.error = "give either --hotspots or --hotspot, not both";
    return r;
  }
  auto in = read_inputs(o, r.error);
  if (!in)
    return r;
  const std::string text = hotspot_text(o, *in, r.error);
  if (r.error.empty())
    r.error = check_output_path(o, *in);
  if (!r.error.empty())
    return r;

  show::Parts parts{as_show_part(in->stub), as_show_part(in->picture),
                    {in->hotspots ? describe(*in->hotspots) : "hotspot text", text},
                    std::nullopt, mode, std::nullopt};
  if (in->sound)
    parts.sound = as_show_part(*in->sound);
  show::PictureInfo pic;
  if (r.error = show::write_show(o.output, parts, o.force, &pic); !r.error.empty())
    return r;
  r.summary = format_summary(o, *in, pic, text, mode, show::Pieces(parts).size());
  return r;
}

}  // namespace pack
