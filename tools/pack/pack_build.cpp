/*
 * Builds a show from the command line. make_package first checks option combinations and the start
 * mode. read_inputs then loads each named file, filling any gaps from a --from show, which may be
 * a packaged program or a web page; a viewer stub is chosen and read unless a web page is wanted.
 * The hotspot text comes verbatim from a file or from the show, or is assembled from --hotspot
 * entries, and the output is compared with every input before anything is written. Errors travel
 * back as one string through reference parameters, and the first one ends the build.
 */
#include "pack_build.h"

#include "pack_stubs.h"
#include "payload.h"
#include "show_checks.h"
#include "show_io.h"
#include "sound_font.h"
#include "stub_version.h"
#include "web_show.h"
#include "installed_viewers.h"

#include <cstdio>

#include <optional>

namespace pack {
namespace {

using show::FileRead;

// One input file, read and named for messages.
struct Part {
  // role and path only feed messages through describe; the bytes and file identity are what get
  // packed and compared.
  std::string role;  // "stub", "picture", ...
  QString path;
  FileRead file;
  // Parts taken from the show have no file of their own. all_parts skips such stub, hotspot and
  // sound parts, and check_output_path compares the show file instead.
  bool of_show = false;  // taken from the --from show (named by its path)
};

std::string quoted(const QString& path) { return "'" + path.toStdString() + "'"; }

// Example: role "sound" and path "a.mp3" give "sound 'a.mp3'", or "sound of show 'a.mp3'" when the
// part came from the --from show, whose path it then carries.
std::string describe(const Part& p) {
  return p.role + (p.of_show ? " of show " : " ") + quoted(p.path);
}

// On a read failure the message goes into error and nullopt is returned, so callers can stop with
// a plain `if (!part)`.
std::optional<Part> read_part(std::string role, const QString& path, std::string& error) {
  Part p{std::move(role), path, show::read_regular_file(path)};
  if (!p.file.error.empty()) {
    error = "cannot read " + describe(p) + ": " + p.file.error.en;
    return std::nullopt;
  }
  return p;
}

// Numbers in the hotspot text must be what the viewer parses.
bool is_number(std::string_view text) {
  // parse_number takes a QString, so the bytes are decoded as UTF-8 first; only whether it parses
  // matters, not the value it gives.
  return payload::parse_number(
             QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
      .has_value();
}

// One "X,Y,TEXT" entry as record number `n`.
std::string hotspot_record(int n, const std::string& entry, std::string& error) {
  // c2 is the second comma, and any later comma belongs to TEXT: "5,7,a,b" gives x "5", y "7" and
  // text "a,b".
  const size_t c1 = entry.find(',');
  const size_t c2 = c1 == std::string::npos ? c1 : entry.find(',', c1 + 1);
  const std::string where = "--hotspot '" + entry + "': ";
  // Fewer than two commas cannot make three fields.
  if (c2 == std::string::npos) {
    error = where + "expected X,Y,TEXT";
    return {};
  }
  const std::string x = entry.substr(0, c1);
  const std::string y = entry.substr(c1 + 1, c2 - c1 - 1);
  const std::string text = entry.substr(c2 + 1);
  // The record is still built after a number or text error; the caller sees error, stops its loop
  // and clears the whole text.
  if (!is_number(x) || !is_number(y))
    error = where + "X and Y must be numbers";
  else if (const std::string why = show::check_info_text(text); !why.empty())
    error = where + why;
  return show::hotspot_record(n, x, y, text);
}

// The parts of the --from show.
struct FromShow {
  // file keeps the show's identity for the output check. Its bytes are cleared once the parts have
  // been copied out.
  FileRead file;
  std::string picture, hotspots;
  std::optional<std::string> sound;
  char start_mode = show::kDefaultStartMode;
  std::string kind;  // "wide", "tall", or empty when the show does not tell
};

// The stub's version mark must start with the tall or wide viewer's name followed by a space. Any
// other mark, or none, leaves the kind empty, and kind_of then falls back to the picture's shape.
std::string kind_of_stub(std::string_view stub) {
  const std::string version = stub_version(stub);
  if (version.rfind(std::string(show::kTallViewer) + " ", 0) == 0)
    return "tall";
  if (version.rfind(std::string(show::kWideViewer) + " ", 0) == 0)
    return "wide";
  return {};
}

std::optional<FromShow> read_from(const QString& path, std::string& error) {
  FromShow f;
  f.file = show::read_regular_file(path);
  if (!f.file.error.empty()) {
    error = "cannot read show " + quoted(path) + ": " + f.file.error.en;
    return std::nullopt;
  }
  const std::string_view bytes = f.file.bytes;
  // A web page states its own kind. A packaged program is split at its markers, and its kind is
  // read from the viewer bytes that come before the pano marker.
  if (show::is_web_page(bytes)) {
    show::WebShowRead page = show::read_web_show(bytes);
    if (!page.error.empty()) {
      error = quoted(path) + " " + page.error;
      return std::nullopt;
    }
    f.picture = std::move(page.picture);
    f.hotspots = std::move(page.hotspots);
    f.sound = std::move(page.sound);
    f.start_mode = page.start_mode;
    f.kind = page.kind == show::Kind::Tall ? "tall" : "wide";
  } else {
    const payload::PackageParts parts = payload::split_package(bytes);
    // Both a file with no package and one whose package is not complete are refused, each with its
    // own message.
    if (!parts.has_package || !parts.complete) {
      error = quoted(path) + (parts.has_package ? " holds a broken package" : " holds no show");
      return std::nullopt;
    }
    f.picture = std::string(parts.picture);
    f.hotspots = std::string(parts.text);
    if (parts.has_sound)
      f.sound = std::string(parts.sound);
    f.start_mode = parts.start_mode;
    f.kind = kind_of_stub(bytes.substr(0, static_cast<size_t>(payload::find_markers(bytes).pano)));
  }
  // Only the extracted parts are kept. Clearing the bytes drops the copy of the whole show while
  // file.id stays for check_output_path.
  f.file.bytes.clear();
  return f;
}

// stub stays empty until make_package chooses a viewer, and it stays empty for a web page.
struct Inputs {
  std::optional<Part> stub;
  Part picture;
  std::optional<Part> hotspots;
  std::optional<Part> sound;
  std::optional<FromShow> from;
};

// Wraps bytes taken from the show in a Part with an empty FileRead and of_show set.
Part of_show(std::string role, const QString& path, std::string bytes) {
  Part p{std::move(role), path, {}, true};
  p.file.bytes = std::move(bytes);
  return p;
}

std::optional<Inputs> read_inputs(const PackOptions& o, std::string& error) {
  Inputs in;
  // The show is read first because any part not named below is taken from it.
  if (o.from && !(in.from = read_from(*o.from, error)))
    return std::nullopt;
  // Without a --picture path, the picture is moved out of the show.
  if (!o.picture.isEmpty()) {
    auto picture = read_part("picture", o.picture, error);
    if (!picture)
      return std::nullopt;
    in.picture = std::move(*picture);
  } else {
    in.picture = of_show("picture", *o.from, std::move(in.from->picture));
  }
  if (o.hotspots_file && !(in.hotspots = read_part("hotspot file", *o.hotspots_file, error)))
    return std::nullopt;
  // The show's hotspot text is used only when neither --hotspots nor any --hotspot entry is given,
  // so entries replace the show's text entirely.
  if (!o.hotspots_file && o.hotspot_entries.empty() && in.from)
    in.hotspots = of_show("hotspot text", *o.from, std::move(in.from->hotspots));
  if (o.sound && !(in.sound = read_part("sound", *o.sound, error)))
    return std::nullopt;
  // Likewise the show's sound is used only without --sound; a show without sound leaves in.sound
  // empty.
  if (!o.sound && in.from && in.from->sound)
    in.sound = of_show("sound", *o.from, std::move(*in.from->sound));
  return in;
}

// The picture is always listed; the other parts only when present and read from a file of their
// own.
std::vector<const Part*> all_parts(const Inputs& in) {
  std::vector<const Part*> parts{&in.picture};
  for (const auto* p : {&in.stub, &in.hotspots, &in.sound})
    if (*p && !(*p)->of_show)
      parts.push_back(&**p);
  return parts;
}

// The rename would replace an input with the package made from it.
std::string check_output_path(const PackOptions& o, const Inputs& in) {
  // When the output has a file identity, each input read from a file and the show are compared
  // with it. This catches the same file reached through another spelling of the path.
  if (const auto out = show::file_id(o.output)) {
    for (const Part* p : all_parts(in))
      if (p->file.id == *out)
        return "output " + quoted(o.output) + " is the " + describe(*p);
    if (in.from && in.from->file.id == *out)
      return "output " + quoted(o.output) + " is the show it is made from";
  }
  // An existing output needs --force. The identity check runs first, so --force cannot replace one
  // of the inputs.
  if (!o.force && show::path_exists(o.output))
    return "output " + quoted(o.output) + " exists; use --force to replace it";
  return {};
}

// The hotspot text from whichever option gave it. An editor ends the file
// with a line break (LF or CR LF); that one is not part of the last record.
std::string hotspot_text(const PackOptions& o, const Inputs& in, std::string& error) {
  // Text from the show is passed on exactly as stored; only a file given by --hotspots loses its
  // trailing line break.
  if (in.hotspots && in.hotspots->of_show)
    return in.hotspots->file.bytes;
  if (in.hotspots) {
    std::string_view text = in.hotspots->file.bytes;
    // Example: "1#5#7#hi\r\n" becomes "1#5#7#hi". Only one break is removed, so a text ending in
    // "\n\n" keeps one.
    if (text.ends_with("\r\n"))
      text.remove_suffix(2);
    else if (text.ends_with('\n'))
      text.remove_suffix(1);
    return std::string(text);
  }
  // With no file and no show text the entries decide; no entries give an empty text.
  HotspotText built = hotspot_text_from_entries(o.hotspot_entries);
  error = built.error;
  return built.text;
}

// The packer speaks English only: its parts have one name.
show::Part as_show_part(const Part& p) { return {show::Said::same(describe(p)), p.file.bytes}; }

// Reads in.stub unchecked, which holds on the program path because the stub has been read by then.
std::string format_summary(const PackOptions& o, const Inputs& in, const show::PictureInfo& pic,
                           std::string_view text, char mode, size_t total) {
  std::string s = "wrote " + quoted(o.output) + ": " + std::to_string(total) + " bytes (stub " +
                  std::to_string(in.stub->file.bytes.size()) + ", " + pic.format.toStdString() +
                  " picture " + std::to_string(pic.size.width()) + "x" +
                  std::to_string(pic.size.height()) + " " +
                  std::to_string(in.picture.file.bytes.size()) + " bytes, ";
  // Reports parse_hotspots's hot_count, the records with info text, not the number of slots.
  if (text.empty())
    s += "no hotspots";
  else
    s += std::to_string(payload::parse_hotspots(text)->hot_count) + " hotspots";
  if (in.sound) {
    // Sound starting with "MThd" is called MIDI and any other sound MP3, matching the two formats
    // --sound names.
    const bool midi = in.sound->file.bytes.rfind("MThd", 0) == 0;
    s += std::string(midi ? ", MIDI" : ", MP3") + " sound " +
         std::to_string(in.sound->file.bytes.size()) + " bytes";
  }
  return s + ", start mode " + mode + ")";
}

}  // namespace

HotspotText hotspot_text_from_entries(const std::vector<std::string>& entries) {
  HotspotText r;
  // Too many entries are refused before any record is built.
  if (entries.size() > static_cast<size_t>(kMaxHotspotEntries)) {
    r.error = "at most " + std::to_string(kMaxHotspotEntries) + " --hotspot entries, got " +
              std::to_string(entries.size());
    return r;
  }
  if (entries.empty())
    return r;
  // Records run from 1 to kHotspotSlots and are joined by '|'. Entries fill the first slots, and
  // the rest are padded with "N#0#0#": two entries give records 1 and 2 from them, then padding up
  // to the last slot. The loop stops at the first bad entry.
  for (int n = 1; n <= payload::kHotspotSlots && r.error.empty(); ++n) {
    const size_t k = static_cast<size_t>(n - 1);
    r.text += (n > 1 ? "|" : "") + (k < entries.size() ? hotspot_record(n, entries[k], r.error)
                                                       : show::hotspot_record(n, "0", "0", ""));
  }
  // A partly built text is never returned together with an error.
  if (!r.error.empty())
    r.text.clear();
  return r;
}

namespace {

// "wide" or "tall": named by --stub, else told by the --from show, else
// the picture's shape (taller than wide: tall; also a picture that cannot
// be read, which the checks then refuse, is wide).
std::string kind_of(const PackOptions& o, const Inputs& in) {
  // An explicit --stub wide or tall decides; a stub path falls through to the show or the picture.
  if (o.stub == "wide" || o.stub == "tall")
    return o.stub.toStdString();
  // The show's kind counts only when the picture also comes from the show; a newly given picture
  // is judged by its own shape.
  if (in.from && !in.from->kind.empty() && o.picture.isEmpty())
    return in.from->kind;
  const QSize size = show::probe_picture(in.picture.file.bytes).size;
  // Example: 600x800 is tall, while 800x800 and an unreadable picture, whose size is invalid, are
  // wide.
  return size.isValid() && size.height() > size.width() ? "tall" : "wide";
}

// A web page's name ends in ".html".
QString page_name(const QString& output, std::vector<std::string>& notes) {
  // .html and .htm in any letter case are kept as they are; any other name gets ".html" appended
  // plus a note, so "show" becomes "show.html".
  if (output.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
      output.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive))
    return output;
  notes.push_back("a web page's name ends in .html: writing " + quoted(output + ".html"));
  return output + ".html";
}

// The picture's format is the original's, while its size and `how` come from the picture as it was
// placed in the page.
std::string page_summary(const QString& output, const Inputs& in, const show::WebReport& w,
                         std::string_view text, char mode, const std::string& kind) {
  std::string s = "wrote " + quoted(output) + ": " + std::to_string(w.total) + " bytes (web page, " +
                  kind + ", " + w.picture.format.toStdString() + " picture " +
                  std::to_string(w.page_picture.size.width()) + "x" +
                  std::to_string(w.page_picture.size.height()) + " " + w.page_picture.how + ", ";
  s += text.empty() ? std::string("no hotspots")
                    : std::to_string(payload::parse_hotspots(text)->hot_count) + " hotspots";
  if (in.sound) {
    char seconds[32];
    // One decimal place: 12.34 seconds prints as 12.3.
    std::snprintf(seconds, sizeof seconds, "%.1f", w.tune_seconds);
    s += ", MP3 tune " + std::string(seconds) + " s " + std::to_string(w.tune_bytes) + " bytes " +
         w.tune_made;
  }
  return s + ", start mode " + mode + ")";
}

}  // namespace

PackResult make_package(const PackOptions& options, const QString& packer) {
  PackResult r;
  // A copy, because page_name may change the output name.
  PackOptions o = options;
  // The checks that need no file come first, so a wrong command reads nothing.
  if (o.web && !o.stub.isEmpty() && o.stub != "wide" && o.stub != "tall") {
    r.error = "--web takes --stub wide or --stub tall, not a viewer file";
    return r;
  }
  if (o.hotspots_file && !o.hotspot_entries.empty()) {
    r.error = "give either --hotspots or --hotspot, not both";
    return r;
  }
  if (o.start) {
    char given = 0;
    // check_start_mode checks the whole --start string; below, only its first character is used.
    if (r.error = show::check_start_mode(*o.start, given); !r.error.empty())
      return r;
  }
  auto in = read_inputs(o, r.error);
  if (!in)
    return r;
  // The start mode is --start if given, else the show's, else the default.
  const char mode = o.start ? (*o.start)[0] : in->from ? in->from->start_mode : show::kDefaultStartMode;
  const std::string kind = kind_of(o, *in);
  // A web page needs no viewer file, so no stub is chosen or read for it.
  if (o.web) {
    o.output = page_name(o.output, r.notes);
  } else {
    const StubChoice stub = choose_stub(o.stub, kind, packer);
    if (!stub.error.empty()) {
      r.error = stub.error;
      return r;
    }
    // The note names the viewer only when it was found by kind, not when --stub gave a path.
    if (!stub.kind.empty())
      r.notes.push_back("using the " + stub.kind + " viewer " + quoted(stub.path));
    if (!(in->stub = read_part("stub", stub.path, r.error)))
      return r;
  }
  // Hotspot errors are reported before the output check, which runs only when the text was fine.
  const std::string text = hotspot_text(o, *in, r.error);
  if (r.error.empty())
    r.error = check_output_path(o, *in);
  if (!r.error.empty())
    return r;

  // For a web page the stub is an empty show::Part. The hotspot part is named after its file, or
  // "hotspot text" when it was built from --hotspot entries.
  show::Parts parts{in->stub ? as_show_part(*in->stub) : show::Part{},
                    as_show_part(in->picture),
                    {show::Said::same(in->hotspots ? describe(*in->hotspots) : "hotspot text"), text},
                    std::nullopt, mode, std::nullopt};
  if (in->sound)
    parts.sound = as_show_part(*in->sound);
  if (o.web) {
    show::WebReport w;
    // kind chooses the page's behaviour, as the usage text says of --stub for --web.
    if (r.error = show::write_web_show(o.output, parts, kind == "tall" ? show::Kind::Tall : show::Kind::Wide,
                                       o.force, media::sound_font(), &w).en;
        !r.error.empty())
      return r;
    r.summary = page_summary(o.output, *in, w, text, mode, kind);
    return r;
  }
  show::PictureInfo pic;
  if (r.error = show::write_show(o.output, parts, o.force, &pic).en; !r.error.empty())
    return r;
  // The total is computed from the same Parts that were written.
  r.summary = format_summary(o, *in, pic, text, mode, show::Pieces(parts).size());
  return r;
}

}  // namespace pack
