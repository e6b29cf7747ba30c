/*
 * Describes what a file holds. describe_package tells a web page from a packaged program. For a
 * program, it finds the markers, reads the stub's version mark, and writes lines for the picture,
 * hotspots, sound and start mode using the shared parsers. Damage becomes an error while the text
 * keeps every line already found, so a listing can show both. list_package reads the file first
 * and puts the path in front of any error.
 */
#include "pack_list.h"

#include "pack_build.h"
#include "show_checks.h"
#include "show_io.h"
#include "payload.h"
#include "stub_version.h"
#include "web_show.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace pack {
namespace {

constexpr auto npos = payload::Extents::npos;

// `s[from, to)`, clamped to `s`.
std::string_view slice(std::string_view s, std::uint64_t from, std::uint64_t to) {
  // Clamping lets npos stand for the end and turns an inverted range into an empty view:
  // slice("abc", 2, npos) is "c" and slice("abc", 2, 1) is empty.
  from = std::min<std::uint64_t>(from, s.size());
  to = std::clamp<std::uint64_t>(to, from, s.size());
  return s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// to_chars writes the shortest form that reads back as the same float; "?" appears only if it
// fails.
std::string number(float v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// Text in double quotes, control characters escaped.
std::string quoted_text(const QString& text) {
  // Example: a"b followed by a tab becomes "a\"b\x09" with the surrounding quotes.
  std::string out = "\"";
  for (char c : text.toStdString()) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string picture_line(std::string_view bytes) {
  std::string line = "picture: " + std::to_string(bytes.size()) + " bytes";
  const show::PictureInfo info = show::probe_picture(bytes);
  if (!info.readable)
    return line + ", not a picture Qt can read\n";
  return line + ", " + info.format.toUpper().toStdString() + " " +
         std::to_string(info.size.width()) + "x" + std::to_string(info.size.height()) + "\n";
}

// Hotspot lines; false when the viewer would reject the text.
bool hotspot_lines(std::string_view text, std::string& out) {
  // Empty text means no hotspots and is accepted.
  if (text.empty()) {
    out += "hotspots: none\n";
    return true;
  }
  // Records are counted by '|' before parsing, so the count is shown even for text the viewer
  // rejects.
  const auto records = std::count(text.begin(), text.end(), '|') + 1;
  out += "hotspots: " + std::to_string(records) + " records";
  const auto parsed = payload::parse_hotspots(text);
  if (!parsed) {
    out += ", not accepted by the viewer\n";
    return false;
  }
  out += ", " + std::to_string(parsed->hot_count) + " with info text\n";
  for (size_t k = 0; k < parsed->entries.size(); ++k)
    out += "  " + std::to_string(k + 1) + ": left " + number(parsed->left[k]) + ", top " +
           number(parsed->top[k]) + ", text " + quoted_text(parsed->entries[k].info()) + "\n";
  return true;
}

std::string sound_line(std::string_view sound) {
  // Only the "MThd" prefix is checked; anything else is called MP3.
  const bool midi = sound.substr(0, 4) == "MThd";
  return std::string("sound: ") + (midi ? "MIDI" : "MP3") + ", " +
         std::to_string(sound.size()) + " bytes\n";
}

std::string mode_line(char mode) {
  const auto u = static_cast<unsigned char>(mode);
  char buf[48];
  // Printable bytes are shown as they are and others in hex; both forms note when the byte is
  // neither A nor K.
  if (u >= 0x20 && u < 0x7F)
    std::snprintf(buf, sizeof buf, "start mode: %c%s\n", mode,
                  mode == 'A' || mode == 'K' ? "" : " (neither A nor K)");
  else
    std::snprintf(buf, sizeof buf, "start mode: byte 0x%02X (neither A nor K)\n", u);
  return buf;
}

// A web page of ours: its parts as a show's, read as the makers read them.
Listing describe_page(std::string_view file) {
  // A page is read by the same reader as --from, and its sound is always described as MP3 with its
  // length.
  Listing r;
  const show::WebShowRead page = show::read_web_show(file);
  if (!page.error.empty()) {
    r.error = "no package in this file: a web page that " + page.error;
    return r;
  }
  r.text = "web page: " + std::to_string(file.size()) + " bytes, " +
           (page.kind == show::Kind::Tall ? "tall" : "wide") + " show\n";
  r.text += picture_line(page.picture);
  hotspot_lines(page.hotspots, r.text);
  if (!page.sound) {
    r.text += "sound: none\n";
  } else {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", page.sound_seconds);
    r.text += "sound: MP3, " + std::to_string(page.sound->size()) + " bytes, " + seconds + " s\n";
  }
  r.text += mode_line(page.start_mode);
  return r;
}

}  // namespace

Listing describe_package(std::string_view file) {
  Listing r;
  // An empty file has no last byte to read as the start mode.
  if (file.empty()) {
    r.error = "empty file, no package";
    return r;
  }
  if (show::is_web_page(file))
    return describe_page(file);
  // The last byte is the start mode, so markers are searched only in the bytes before it.
  const std::string_view content = file.substr(0, file.size() - 1);
  const payload::Extents e = payload::find_markers(content);
  if (e.pano == npos) {
    r.error = "no package in this file";
    return r;
  }
  r.text = "stub: " + std::to_string(e.pano) + " bytes\n";
  const std::string viewer = stub_version(content.substr(0, e.pano));
  r.text += "viewer: " + (viewer.empty() ? std::string("unknown (no version mark)") : viewer) + "\n";
  // The picture starts right after the pano marker and ends where the hotspot marker begins.
  const std::uint64_t picture_start = e.pano + payload::marker_pano().size();
  if (e.hotspots == npos) {
    r.error = "package is damaged: the picture has no end marker";
  } else {
    const std::uint64_t text_start = e.hotspots + payload::marker_hotspots().size();
    r.text += picture_line(slice(content, picture_start, e.hotspots));
    // A sound marker before the hotspot text starts is out of order. Otherwise the text runs up to
    // the sound marker, or to the end when there is none.
    if (e.sound != npos && e.sound < text_start)
      r.error = "package is damaged: the sound comes before the hotspot text";
    else if (!hotspot_lines(slice(content, text_start, e.sound), r.text))
      r.error = "package is damaged: the viewer does not accept its hotspot text";
  }
  // The sound and start mode are still described when an earlier part is damaged.
  if (e.sound == npos)
    r.text += "sound: none\n";
  else
    r.text += sound_line(slice(content, e.sound + payload::marker_sound().size(), npos));
  r.text += mode_line(file.back());
  return r;
}

Listing list_package(const QString& path) {
  const show::FileRead file = show::read_regular_file(path);
  if (!file.error.empty())
    return {{}, "cannot read '" + path.toStdString() + "': " + file.error.en};
  Listing listing = describe_package(file.bytes);
  // Errors get the path in front; the text lines do not.
  if (!listing.error.empty())
    listing.error = "'" + path.toStdString() + "': " + listing.error;
  return listing;
}

}  // namespace pack
