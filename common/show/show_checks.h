// What a show is made of, the checks every part must pass before a show is
// written (whoever writes it: the packer or the Werkstatt), and the write.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "said.h"

namespace show {

inline constexpr char kDefaultStartMode = 'K';

// Why a picture cannot go into a show, beyond not being one the viewers
// read (None).
enum class PictureProblem {
  None,
  JpegUndecoded,  // a JPEG that the viewers' decoder does not handle
  TooLarge,       // more pixels than the viewers read
  CutShort,       // a JPEG whose data end before the picture does
};

// What Qt tells about a picture from its header.
struct PictureInfo {
  bool readable = false;
  QByteArray format;  // "png", "jpeg", ...
  QSize size;         // pixels, as the picture is seen
  PictureProblem problem = PictureProblem::None;  // why it is not readable
};

// Why a picture is refused, said after the picture's name: " is ...", " ist ...".
Said picture_problem_text(PictureProblem problem);

enum class PictureCheck {
  Header,  // format and size from the header (a decode only when the
           // handler cannot tell the size without one)
  Decode,  // also decode the whole picture once: finds truncated or corrupt
           // data that the header hides, at the cost of the full image in memory
};

// Looks at `bytes` the way QImageReader will when the viewer loads them.
// With Decode, `image` (when given) gets the decoded picture. Any thread.
PictureInfo probe_picture(std::string_view bytes, PictureCheck check = PictureCheck::Header,
                          QImage* image = nullptr);

// The first of the three package markers found in `bytes`, empty if none.
std::string find_any_marker(std::string_view bytes);

// The start mode as given ("A" or "K") into `mode`; the reason when it is
// neither.
std::string check_start_mode(std::string_view value, char& mode);

// Why `info` cannot be a hotspot's info text in a package: it holds a record
// or field separator. (Markers are looked for in the whole text.)
std::string check_info_text(std::string_view info);

// Record `n` (counting from 1) of a hotspot text: "N#X#Y#INFO".
std::string hotspot_record(int n, std::string_view x, std::string_view y, std::string_view info);

// One part of a show, named for messages as the subject of a sentence
// ("picture 'alps.jpg'", "Das Bild").
struct Part {
  Said what;
  std::string_view bytes;
};

// Why `sound` cannot be a show's sound, with what it seems to be: a viewer
// plays MIDI files that its MIDI reader reads and MP3 whose MPEG audio its
// decoder plays for a while. Empty when it will play.
Said check_sound(const Part& sound);

// Everything a show is made of.
struct Parts {
  Part stub;
  Part picture;
  Part hotspots;  // the hotspot text; empty bytes: no hotspots
  std::optional<Part> sound;
  char start_mode = kDefaultStartMode;
  // What the picture is, when these very bytes were decoded in full with the
  // viewers' reader already; otherwise the check decodes them once.
  std::optional<PictureInfo> picture_known;
};

// The two forms a show is written in: a program (a viewer with the package
// appended), or a web page, which has no viewer to check.
enum class Form { Program, Web };

// Every check of a show's parts, in order; the first reason found, empty
// when the show can be written. `picture` gets what the picture is.
Said check_parts(const Parts& parts, PictureInfo& picture, Form form = Form::Program);

// The pieces of the show's file, in order: stub, markers, parts, start byte.
// Views into `parts` and into itself, so it stays where it was made.
class Pieces {
 public:
  explicit Pieces(const Parts& parts);
  Pieces(const Pieces&) = delete;
  Pieces& operator=(const Pieces&) = delete;
  const std::vector<std::string_view>& all() const { return all_; }
  size_t size() const;

 private:
  std::string pano_, hotspots_, sound_;
  std::vector<std::string_view> all_;
};

// Checks `parts`, then writes the show to `path` (a temporary name in its
// folder, made executable, renamed onto `path`; without `replace` an
// existing `path` is kept and the write fails). The reason of a refusal or
// failure, nothing written; empty on success.
Said write_show(const QString& path, const Parts& parts, bool replace,
                PictureInfo* picture = nullptr);

}  // namespace show
