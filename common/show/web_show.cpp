/*
 * Turns a show's parts into one self-contained HTML page, and reads such a page back.
 * make_web_show checks the parts in the web form and, through web_picture, makes the picture one
 * that a browser shows as the viewers do. It turns the sound into MP3 through media::web_tune,
 * then fills the page template from the program's resources with a content security policy, the
 * settings JSON, and the picture, preview and tune as base64. read_web_show finds those elements
 * again and rebuilds the picture, sound, start mode and hotspot text.
 */
#include "web_show.h"

#include "hotspots.h"
#include "jpeg_decode.h"
#include "jpeg_encode.h"
#include "picture_file.h"
#include "preview.h"
#include "show_io.h"
#include "tormelin_version.h"
#include "web_tune.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace show {
namespace {

constexpr int kJpegQuality = 92;
// The picture's and the tune's base64 text goes into the page in elements
// of at most this many characters (a multiple of 4, so that each piece
// decodes alone): some engines read one long element's text in a time that
// grows with the square of its length.
constexpr size_t kPieceChars = 1 << 20;
constexpr mode_t kPageMode = 0644;

std::string_view view(const QByteArray& b) { return {b.constData(), static_cast<size_t>(b.size())}; }

QByteArray raw(std::string_view b) {
  return QByteArray::fromRawData(b.data(), static_cast<qsizetype>(b.size()));
}

// Gives the shortest text that reads back as the same double, or "0" when to_chars fails.
std::string number(double v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string size_text(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// Reads four bytes at `at` as a big-endian number, the way PNG stores chunk lengths; the caller
// keeps at + 4 within b.
std::uint32_t be32(std::string_view b, size_t at) {
  auto u = [&](size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

// What in a PNG's chunks before its pixels makes browsers show it otherwise
// than the viewers, which draw it opaque over black and apply only an ICC
// profile.
std::string png_difference(std::string_view b) {
  // 33 bytes is the 8-byte PNG signature plus the whole IHDR chunk. Byte 25 is IHDR's colour type,
  // where 4 and 6 carry an alpha channel.
  if (b.size() < 33)
    return "a PNG without its header";
  const auto colour_type = static_cast<unsigned char>(b[25]);
  if (colour_type == 4 || colour_type == 6)
    return "transparency";
  // Each chunk is a length, a 4-byte type, the data and a 4-byte CRC, so the next chunk starts 12
  // + length further on. Only chunks before the first IDAT are looked at, and a length that runs
  // past the end stops the walk.
  for (size_t at = 8; at + 8 <= b.size();) {
    const std::uint32_t length = be32(b, at);
    const std::string_view type = b.substr(at + 4, 4);
    if (type == "IDAT" || type == "IEND")
      break;
    if (type == "iCCP")
      return "a colour profile";
    if (type == "gAMA" || type == "cHRM")
      return "a gamma or chromaticity chunk";
    if (type == "tRNS")
      return "transparency";
    if (type == "acTL")
      return "animation";
    if (length > b.size() - at - 8)
      break;
    at += 12 + length;
  }
  return {};
}

std::string gif_difference(std::string_view b) {
  QByteArray data = raw(b);
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly))
    return "a GIF that cannot be read";
  QImageReader reader(&buffer, "gif");
  // More than one image counts as animation; otherwise the first frame's alpha channel decides.
  if (reader.imageCount() > 1)
    return "animation";
  const QImage first = reader.read();
  return first.isNull() || first.hasAlphaChannel() ? "transparency" : std::string();
}

// At most 256 colours: such a picture goes into a PNG with a palette, as
// small as the GIF it came from.
bool few_colours(const QImage& image) {
  // Returns false at the 257th distinct colour without scanning further.
  std::unordered_set<QRgb> seen;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if (seen.insert(row[x]).second && seen.size() > 256)
        return false;
  }
  return true;
}

std::string encode_png(const QImage& image, bool palette) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // The palette case converts to Indexed8, and any other case to RGB32, which has no alpha. An
  // empty string tells the caller that encoding failed.
  const QImage written =
      palette ? image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
              : image.convertToFormat(QImage::Format_RGB32);
  if (written.isNull() || !writer.write(written))
    return {};
  return out.toStdString();
}

const char* mime_type(const QByteArray& format) {
  if (format == "jpeg")
    return "image/jpeg";
  if (format == "png")
    return "image/png";
  if (format == "gif")
    return "image/gif";
  // Other formats get an empty type, but they never reach the caller's as-is path, because
  // browser_difference counts any other format as a difference.
  return "";
}

// The picture as the viewers show it, at `size`.
QImage decode_at(std::string_view bytes, const PictureInfo& info, const QImage& decoded, QSize size) {
  // A JPEG with no decoded image is decoded straight at the target size. Anything else is decoded
  // in full (unless already given) and scaled smoothly, with the aspect ratio ignored so that
  // exactly `size` comes out.
  const bool jpeg = info.format == "jpeg";
  QImage image = decoded;
  if (image.isNull() && jpeg && size != info.size)
    return picture::decode_jpeg_at(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), size);
  if (image.isNull())
    probe_picture(bytes, PictureCheck::Decode, &image);
  if (!image.isNull() && image.size() != size)
    image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

struct Template {
  QByteArray page, style, script;
};

// A fault of this program: a page it cannot make.
Said broken_program(const std::string& en) {
  return {en, QStringLiteral("Dieses Programm ist beschädigt: die Vorlage der Webseite fehlt oder ist "
                             "fehlerhaft (%1).").arg(QString::fromStdString(en))};
}

// The three parts come from the program's Qt resources; a missing one is a fault of the program,
// not of the show.
std::optional<Template> read_template(Said& error) {
  Template t;
  for (auto [name, into] : {std::pair{":/web/page.html", &t.page},
                            std::pair{":/web/player.css", &t.style},
                            std::pair{":/web/player.js", &t.script}}) {
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
      error = broken_program(std::string("the page's part ") + name + " is missing from this program");
      return std::nullopt;
    }
    *into = file.readAll();
  }
  return t;
}

// Gives the base64 of the SHA-256 digest, the form a Content-Security-Policy hash source takes.
std::string sha256(const QByteArray& text) {
  return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64().toStdString();
}

std::string base64(std::string_view bytes) { return raw(bytes).toBase64().toStdString(); }

// The page's settings (see the player): JSON that stays inside its element.
std::string show_json(Kind kind, char start_mode, const WebPicture& pic, const PictureInfo& info,
                      std::string_view hotspot_text, const media::WebTune* tune) {
  std::string j = "{\"kind\":\"";
  j += kind == Kind::Tall ? "tall" : "wide";
  j += "\",\"start\":\"" + std::string(1, start_mode) + "\"";
  j += ",\"picture\":{\"type\":\"" + std::string(pic.type) + "\",\"width\":" +
       std::to_string(pic.size.width()) + ",\"height\":" + std::to_string(pic.size.height()) + "}";
  j += ",\"original\":";
  // "original" is null when the page picture keeps the picture's size, and otherwise holds the
  // picture's own size.
  j += pic.size == info.size ? std::string("null")
                             : "{\"width\":" + std::to_string(info.size.width()) + ",\"height\":" +
                                   std::to_string(info.size.height()) + "}";
  j += ",\"hotspotButton\":";
  j += hotspot_text.empty() ? "false" : "true";
  j += ",\"hotspots\":[";
  // Hotspot positions are scaled from the picture's size to the page picture's. With a picture
  // 8000 wide and a page picture 4000 wide, sx is 0.5 and an x of 1200 becomes 600. Slots with
  // empty info text are left out, and n keeps the slot's number.
  if (const auto parsed = hotspot_text.empty() ? std::nullopt : payload::parse_hotspots(hotspot_text)) {
    const double sx = static_cast<double>(pic.size.width()) / info.size.width();
    const double sy = static_cast<double>(pic.size.height()) / info.size.height();
    bool first = true;
    for (int k = 0; k < payload::kHotspotSlots; ++k) {
      const QString text = parsed->entries[static_cast<size_t>(k)].info();
      if (text.isEmpty())
        continue;
      j += first ? "" : ",";
      first = false;
      j += "{\"n\":" + std::to_string(k + 1) + ",\"x\":" + number(parsed->left[static_cast<size_t>(k)] * sx) +
           ",\"y\":" + number(parsed->top[static_cast<size_t>(k)] * sy) + ",\"text\":" + json_string(text) + "}";
    }
  }
  j += "]";
  j += ",\"sound\":";
  j += tune ? "{\"type\":\"audio/mpeg\",\"seconds\":" + number(tune->seconds) +
                  ",\"delay\":" + number(tune->delay) + "}"
            : std::string("null");
  j += ",\"version\":" + json_string(QStringLiteral(TORMELIN_VERSION)) + "}";
  return j;
}

// The template with each of its places filled, in the template's order;
// views into `page` and `fills`.
std::vector<std::string_view> fill(std::string_view page,
                                   const std::vector<std::pair<std::string_view, std::string_view>>& fills,
                                   Said& error) {
  // Each '@' is tried against every placeholder. On a match, the text before it and the fill go
  // out, and the search resumes just after the placeholder (at = from - 1, then + 1). An '@' that
  // starts no placeholder stays in the text. Each placeholder must be found exactly once: a page
  // with "@SHOW@" twice, or not at all, sets the error.
  std::vector<std::string_view> pieces;
  std::vector<int> used(fills.size(), 0);
  size_t from = 0;
  for (size_t at = page.find('@'); at != std::string_view::npos; at = page.find('@', at + 1)) {
    for (size_t i = 0; i < fills.size(); ++i) {
      if (page.substr(at, fills[i].first.size()) != fills[i].first)
        continue;
      pieces.push_back(page.substr(from, at - from));
      pieces.push_back(fills[i].second);
      ++used[i];
      from = at + fills[i].first.size();
      at = from - 1;
      break;
    }
  }
  pieces.push_back(page.substr(from));
  if (std::any_of(used.begin(), used.end(), [](int n) { return n != 1; }))
    error = broken_program("the page template of this program is broken");
  return pieces;
}

// Base64 text for the element `<script type="text/plain" id="ID">` of the
// page template: the first piece, then each further one in an element of its
// own, `</script><script type="text/plain" class="ID">` between them.
std::string pieces(std::string_view base64, std::string_view id) {
  // With kPieceChars at 1,048,576, a base64 text of 2,500,000 characters becomes pieces of
  // 1,048,576, 1,048,576 and 402,848 characters. The first goes into the template's own element,
  // and each of the others into an element with class ID.
  const std::string between = "</script><script type=\"text/plain\" class=\"" + std::string(id) + "\">";
  std::string out;
  out.reserve(base64.size() + base64.size() / kPieceChars * between.size());
  for (size_t at = 0; at < base64.size(); at += kPieceChars) {
    if (at)
      out += between;
    out += base64.substr(at, kPieceChars);
  }
  return out;
}

// The text of the element of a page that starts with `opening`; nothing
// when there is none.
std::optional<std::string_view> element_text(std::string_view page, std::string_view opening) {
  // Takes the text from just after the first occurrence of `opening` to the next </script>.
  const size_t at = page.find(opening);
  if (at == std::string_view::npos)
    return std::nullopt;
  const size_t from = at + opening.size();
  const size_t to = page.find("</script>", from);
  if (to == std::string_view::npos)
    return std::nullopt;
  return page.substr(from, to - from);
}

}  // namespace

QSize web_size(QSize size) {
  // Pixels are counted in double to avoid int overflow. Both sides shrink by the square root of
  // the pixel ratio: a picture of four times kWebMaxPixels gets f = 0.5, so each side is halved.
  // Truncation can leave the result a little under the limit, and no side drops below 1.
  const double pixels = static_cast<double>(size.width()) * size.height();
  if (pixels <= static_cast<double>(kWebMaxPixels))
    return size;
  const double f = std::sqrt(static_cast<double>(kWebMaxPixels) / pixels);
  return {std::max(1, static_cast<int>(size.width() * f)), std::max(1, static_cast<int>(size.height() * f))};
}

std::string json_string(const QString& text) {
  QString out = QStringLiteral("\"");
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '"' || u == '\\') {
      out += QLatin1Char('\\');
      out += c;
    } else if (u < 0x20 || u == '<' || u == '>' || u == '&' || u == 0x2028 || u == 0x2029) {
      out += QStringLiteral("\\u%1").arg(static_cast<unsigned>(u), 4, 16, QLatin1Char('0'));
    } else {
      out += c;  // surrogate pairs stay pairs, and become UTF-8 together
    }
  }
  out += QLatin1Char('"');
  return out.toStdString();
}

// Gives the difference as a phrase with its article ("a colour profile") or as a single word, and
// empty when a browser shows the picture as the viewers do. Any format other than JPEG, PNG or GIF
// counts as a difference, so such a picture is always made anew.
std::string browser_difference(std::string_view bytes, const PictureInfo& info) {
  if (info.format == "jpeg") {
    picture::JpegHeader h;
    if (!picture::read_jpeg_header(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), h))
      return "a JPEG that cannot be read";
    if (h.cmyk)
      return "CMYK colours";
    if (h.profile)
      return "a colour profile";
    if (h.orientation != 1)
      return "an orientation tag";
    if (h.arithmetic)
      return "arithmetic coding";
    return {};
  }
  if (info.format == "png")
    return png_difference(bytes);
  if (info.format == "gif")
    return gif_difference(bytes);
  return "a " + info.format.toUpper().toStdString() + " picture";
}

namespace {

// Why a show's sound cannot go into a page, said after the sound's name.
Said tune_problem_text(const media::TuneProblem& p) {
  using Why = media::TuneProblem::Why;
  const Said lead{" cannot go into a web page: it is ",
                  QStringLiteral(" kann nicht in die Webseite: er ist ")};
  switch (p.why) {
    case Why::MidiUnreadable:
      return lead + Said{"a MIDI file that the viewers' MIDI reader cannot read",
                         QStringLiteral("eine MIDI-Datei, die der MIDI-Leser der Viewer nicht lesen kann")};
    case Why::TooLong: {
      // The most is kMaxTuneSeconds divided by 60, rounded to whole minutes.
      const long most = std::lround(media::kMaxTuneSeconds / 60);
      return lead + Said{"a tune of " + std::to_string(p.minutes) +
                             " minutes; a web page takes tunes of up to " + std::to_string(most) +
                             " minutes",
                         QStringLiteral("%1 Minuten lang; eine Webseite nimmt Melodien bis %2 Minuten")
                             .arg(p.minutes)
                             .arg(most)};
    }
    case Why::NoSoundFont:
      return lead + Said{"a MIDI tune, and no General MIDI SoundFont was found to play it",
                         QStringLiteral("eine MIDI-Melodie, und es fand sich kein General-MIDI-"
                                        "SoundFont, der sie spielt")};
    case Why::SynthNotStarted:
      return lead + Said{"a MIDI tune that the synthesiser could not be started for",
                         QStringLiteral("eine MIDI-Melodie, für die der Synthesizer nicht startet")};
    case Why::FontUnreadable:
      return lead + Said{"a MIDI tune, and the SoundFont ", QStringLiteral("eine MIDI-Melodie, und der SoundFont ")} +
             quoted(p.font) + Said{" cannot be read", QStringLiteral(" kann nicht gelesen werden")};
    case Why::SynthCannotPlay:
      return lead + Said{"a MIDI tune that the synthesiser cannot play",
                         QStringLiteral("eine MIDI-Melodie, die der Synthesizer nicht spielen kann")};
    case Why::SynthStopped:
      return lead + Said{"a MIDI tune that the synthesiser stopped playing",
                         QStringLiteral("eine MIDI-Melodie, bei der der Synthesizer stehen blieb")};
    case Why::Mp3Silent:
      return lead + Said{"an MP3 sound whose audio does not play",
                         QStringLiteral("ein MP3-Klang, dessen Audio nicht spielt")};
    case Why::Stopped:
      return lead + Said{"a tune whose making was stopped",
                         QStringLiteral("eine Melodie, deren Umwandlung abgebrochen wurde")};
    // NotEncoded and None both get the encoder's message after the switch.
    case Why::NotEncoded:
    case Why::None:
      break;
  }
  return lead + Said{"a tune that the MP3 encoder could not encode",
                     QStringLiteral("eine Melodie, die der MP3-Kodierer nicht schreiben konnte")};
}

}  // namespace

WebPicture web_picture(std::string_view bytes, const PictureInfo& info, const QImage& decoded) {
  WebPicture p;
  p.size = web_size(info.size);
  const std::string difference = browser_difference(bytes, info);
  // The picture is kept byte for byte only when nothing differs for browsers and its size is
  // within the page limit.
  if (difference.empty() && p.size == info.size) {
    p.bytes = std::string(bytes);
    p.type = mime_type(info.format);
    p.how = "as it is";
    return p;
  }
  const QImage image = decode_at(bytes, info, decoded, p.size);
  if (image.isNull()) {
    p.error = {" cannot be made anew for the page (not enough memory?)",
               QStringLiteral(" kann für die Webseite nicht neu gemacht werden (zu wenig Arbeitsspeicher?)")};
    return p;
  }
  // JPEGs stay JPEG at quality 92. Every other format becomes PNG, with a palette when a GIF has
  // at most 256 colours.
  if (info.format == "jpeg") {
    p.bytes = picture::encode_jpeg(image, kJpegQuality);
    p.type = "image/jpeg";
  } else {
    p.bytes = encode_png(image, info.format == "gif" && few_colours(image));
    p.type = "image/png";
  }
  if (p.bytes.empty()) {
    p.error = {" cannot be encoded for the page",
               QStringLiteral(" kann für die Webseite nicht neu geschrieben werden")};
    return p;
  }
  p.how = std::string("made anew as ") + (info.format == "jpeg" ? "JPEG" : "PNG");
  // substr(find(' ') + 1) drops the article: "a colour profile" gives "for its colour profile".
  // "transparency" has no space, so npos + 1 wraps to 0 and the whole word stays.
  if (!difference.empty())
    p.how += " for its " + difference.substr(difference.find(' ') + 1);
  if (p.size != info.size)
    p.how += ", at " + size_text(p.size) + " (" + std::to_string(kWebMaxPixels / 1000000) +
             " megapixels) for browsers instead of " + size_text(info.size);
  return p;
}

Said make_web_show(const Parts& parts_in, Kind kind, const QByteArray& font, WebPage& made,
                   const media::WebTune* made_tune) {
  Parts parts = parts_in;
  QImage decoded;
  if (!parts.picture_known) {
    // One decode serves the check and, when the picture is made anew, the
    // page; a picture too large for a page is decoded for the check only.
    const PictureInfo head = probe_picture(parts.picture.bytes);
    // The header probe gives the size cheaply. Only a picture within kWebMaxPixels keeps its
    // decoded image, since a larger one is decoded again at the page size by decode_at.
    const bool keep = head.readable &&
                      static_cast<std::int64_t>(head.size.width()) * head.size.height() <= kWebMaxPixels;
    parts.picture_known = probe_picture(parts.picture.bytes, PictureCheck::Decode, keep ? &decoded : nullptr);
  }
  PictureInfo info;
  if (Said error = check_parts(parts, info, Form::Web); !error.empty())
    return error;
  Said error;
  const std::optional<Template> page = read_template(error);
  if (!page)
    return error;
  WebPicture pic = web_picture(parts.picture.bytes, info, decoded);
  // The full decode is dropped as soon as the page picture exists, before the base64 texts are
  // made.
  decoded = QImage();
  if (!pic.error.empty())
    return parts.picture.what + pic.error;
  std::optional<media::WebTune> own_tune;
  const media::WebTune* tune = nullptr;
  if (parts.sound) {
    // A tune made by the caller is used as given; otherwise one is made here from the sound and
    // `font`.
    if (!made_tune)
      own_tune = media::web_tune(parts.sound->bytes, font);
    tune = made_tune ? made_tune : &*own_tune;
    if (tune->error)
      return parts.sound->what + tune_problem_text(tune->error);
  }
  const std::string json = show_json(kind, parts.start_mode, pic, info, parts.hotspots.bytes, tune);
  // Only a JPEG page picture gets a preview. An empty jpeg_preview result gives an empty preview
  // text.
  const std::string preview64 =
      std::string_view(pic.type) == "image/jpeg" ? base64(picture::jpeg_preview(pic.bytes)) : std::string();
  const std::string picture64 = pieces(base64(pic.bytes), "picture");
  // The page picture's bytes are freed once they are in base64, so fewer full copies are held at a
  // time; the report gets the picture without them.
  pic.bytes.clear();
  pic.bytes.shrink_to_fit();
  const std::string sound64 = tune ? pieces(base64(tune->mp3), "tune") : std::string();
  // The policy allows only the template's own script and style, by hash, plus pictures and sounds
  // from data: and blob: URLs. The hashes are of the resources as read, so fill must put them into
  // the page unchanged, as it does.
  const std::string csp = "default-src 'none'; script-src 'sha256-" + sha256(page->script) +
                          "'; style-src 'sha256-" + sha256(page->style) +
                          "'; img-src data: blob:; media-src data: blob:";
  const std::vector<std::string_view> pieces =
      fill(view(page->page),
           {{"@CSP@", csp}, {"@STYLE@", view(page->style)}, {"@SCRIPT@", view(page->script)},
            {"@SHOW@", json}, {"@PREVIEW@", preview64}, {"@PICTURE@", picture64},
            {"@SOUND@", sound64}},
           error);
  if (!error.empty())
    return error;
  WebReport& report = made.report;
  report.picture = info;
  report.page_picture = std::move(pic);
  if (tune) {
    report.tune_made = tune->made;
    report.tune_seconds = tune->seconds;
    report.tune_bytes = tune->mp3.size();
  }
  // The total is summed first so that made.bytes is reserved once.
  report.total = 0;
  for (std::string_view piece : pieces)
    report.total += piece.size();
  made.bytes.clear();
  made.bytes.reserve(report.total);
  for (std::string_view piece : pieces)
    made.bytes += piece;
  return {};
}

Said write_web_page(const QString& path, const WebPage& page, bool replace) {
  return write_whole_file(path, {page.bytes}, replace, kPageMode);
}

Said write_web_show(const QString& path, const Parts& parts, Kind kind, bool replace,
                    const QByteArray& font, WebReport* report) {
  WebPage page;
  if (Said error = make_web_show(parts, kind, font, page); !error.empty())
    return error;
  if (Said error = write_web_page(path, page, replace); !error.empty())
    return error;
  // The report is handed out only after the page has been written.
  if (report)
    *report = std::move(page.report);
  return {};
}


bool is_web_page(std::string_view bytes) {
  // The first 15 bytes are compared without regard to case, so <!DOCTYPE html> matches; a shorter
  // text never does.
  const std::string_view head = bytes.substr(0, 15);
  return head.size() == 15 && QByteArray(head.data(), 15).toLower() == "<!doctype html>";
}

namespace {

// The base64 text of the element with that id and of the pieces that
// follow it (see pieces()); pages written before there were pieces have
// only the one element.
std::optional<std::string> pieces_text(std::string_view page, std::string_view id) {
  auto first = element_text(page, "id=\"" + std::string(id) + "\">");
  if (!first)
    return std::nullopt;
  std::string text(*first);
  const std::string next = "</script><script type=\"text/plain\" class=\"" + std::string(id) + "\">";
  // at starts at the </script> that closes the first element. Each time the text there is the tag
  // between pieces, the next element's text is appended and at moves to that element's closing
  // tag.
  for (size_t at = static_cast<size_t>(first->data() + first->size() - page.data());
       page.substr(at, next.size()) == next;) {
    const size_t from = at + next.size();
    const size_t to = page.find("</script>", from);
    if (to == std::string_view::npos)
      break;
    text += page.substr(from, to - from);
    at = to;
  }
  return text;
}

}  // namespace

WebShowRead read_web_show(std::string_view page) {
  WebShowRead r;
  const auto json = element_text(page, "id=\"show\">");
  const auto picture = pieces_text(page, "picture");
  const auto sound = pieces_text(page, "tune");
  // The settings, picture and tune elements must all be present. An empty tune text means the show
  // has no sound.
  if (!json || !picture || !sound) {
    r.error = "is no web show of Tormelin";
    return r;
  }
  // Fields missing from the JSON fall back: kind to wide, start to K, and seconds to 0.
  const QJsonObject show = QJsonDocument::fromJson(raw(*json)).object();
  r.kind = show.value(QLatin1String("kind")).toString() == QLatin1String("tall") ? Kind::Tall : Kind::Wide;
  const QString start = show.value(QLatin1String("start")).toString();
  r.start_mode = start == QLatin1String("A") ? 'A' : 'K';
  r.picture = QByteArray::fromBase64(raw(*picture)).toStdString();
  if (!sound->empty()) {
    r.sound = QByteArray::fromBase64(raw(*sound)).toStdString();
    r.sound_seconds = show.value(QLatin1String("sound")).toObject().value(QLatin1String("seconds")).toDouble();
  }
  if (show.value(QLatin1String("hotspotButton")).toBool()) {
    // Every slot starts as N#0#0# with empty info, and the slots found in the JSON replace theirs;
    // a number outside 1..kHotspotSlots is ignored. The records are then joined with |, the
    // separator between records of hotspot text.
    std::string records[payload::kHotspotSlots];
    for (int k = 0; k < payload::kHotspotSlots; ++k)
      records[k] = hotspot_record(k + 1, "0", "0", "");
    for (const QJsonValue& v : show.value(QLatin1String("hotspots")).toArray()) {
      const QJsonObject h = v.toObject();
      const int n = h.value(QLatin1String("n")).toInt();
      if (n >= 1 && n <= payload::kHotspotSlots)
        records[n - 1] = hotspot_record(n, number(h.value(QLatin1String("x")).toDouble()),
                                        number(h.value(QLatin1String("y")).toDouble()),
                                        h.value(QLatin1String("text")).toString().toStdString());
    }
    for (int k = 0; k < payload::kHotspotSlots; ++k)
      r.hotspots += (k ? "|" : "") + records[k];
  }
  if (r.picture.empty())
    r.error = "is a web show without a picture";
  return r;
}

}  // namespace show
