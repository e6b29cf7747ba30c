// A show's second form: one self-contained web page (.html) that a browser
// opens from the disk. The page is the player's template with the show's
// parts inside: its settings as JSON, the picture and the tune in base64,
// and a Content-Security-Policy that lets the page load nothing at all.
#pragma once

#include "show_checks.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace media {
struct WebTune;
}

namespace show {

enum class Kind { Wide, Tall };

// Pictures above this many pixels go into a page at this size: larger ones
// take browsers many seconds and gigabytes to show.
inline constexpr std::int64_t kWebMaxPixels = 30000000;

// The size a picture of `size` is written at into a page.
QSize web_size(QSize size);

// `text` as a JSON string that no text can break out of inside an HTML
// script element: <, >, &, U+2028 and U+2029 as \u escapes too.
std::string json_string(const QString& text);

// Why a browser would not show `bytes` (a picture that passed the show's
// checks, `info` being what they found) as the viewers do: "a colour
// profile", "an orientation tag", ...; empty when the bytes can go into a
// page as they are.
std::string browser_difference(std::string_view bytes, const PictureInfo& info);

// The picture as it goes into a page.
struct WebPicture {
  std::string bytes;
  const char* type = "";  // its MIME type
  QSize size;             // as shown in the page
  std::string how;        // "as it is", or why and how it was made anew
  Said error;             // why it could not be made, said after the picture's name
};

// `bytes` as they go into a page: as they are when a browser shows them as
// the viewers do, else made anew from the viewers' decode (`decoded`, when
// given, is that decode) as JPEG (from a JPEG) or PNG, at web_size().
WebPicture web_picture(std::string_view bytes, const PictureInfo& info,
                       const QImage& decoded = QImage());

// What went into a written page, for the writer's summary.
struct WebReport {
  PictureInfo picture;      // the show's own picture
  WebPicture page_picture;  // without its bytes
  std::string tune_made;    // "", "rendered", "encoded again", "as it is"
  double tune_seconds = 0;
  size_t tune_bytes = 0;
  size_t total = 0;  // the page's size in bytes
};

// Checks `parts` (every check of a show but those of the viewer: a page
// has none, so parts.stub is not used), then writes the page to `path`
// atomically as write_show() writes a show. A MIDI tune is played into an
// MP3 with the SoundFont at `font`. The reason of a refusal or failure,
// nothing written; empty on success.
Said write_web_show(const QString& path, const Parts& parts, Kind kind, bool replace,
                    const QByteArray& font, WebReport* report = nullptr);

// A page made in memory, to be written later (after its size was told).
struct WebPage {
  std::string bytes;
  WebReport report;
};
// The page write_web_show() writes, made into `page`; `tune`, when given,
// is the tune already made of parts.sound (web_tune() is not asked then).
// The reason of a refusal or failure; empty on success.
Said make_web_show(const Parts& parts, Kind kind, const QByteArray& font, WebPage& page,
                   const media::WebTune* tune = nullptr);
// Writes a made page to `path` atomically.
Said write_web_page(const QString& path, const WebPage& page, bool replace);

// A show's parts read back from a page this writer wrote. The hotspot text
// is made anew from the page's hotspots (ten records; slots without a text
// at 0,0); the sound is the page's MP3.
struct WebShowRead {
  Kind kind = Kind::Wide;
  char start_mode = kDefaultStartMode;
  std::string picture;
  std::string hotspots;
  std::optional<std::string> sound;
  double sound_seconds = 0;  // the tune's length, as the page tells it
  std::string error;  // why `page` is no page of ours
};
WebShowRead read_web_show(std::string_view page);

// True when `bytes` look like a web page (so that they are read as one).
bool is_web_page(std::string_view bytes);

}  // namespace show
