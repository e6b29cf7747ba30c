// The web show's writer: what goes into a page, and how.
#include "web_show.h"

#include "hotspots.h"
#include "jpeg_encode.h"
#include "picture_fixtures.h"
#include "preview.h"
#include "sound_check.h"
#include "sound_fixtures.h"
#include "sound_font.h"
#include "web_tune.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Returns an empty string when the file cannot be opened, so a missing page fails the later
// comparisons instead of throwing.
std::string read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The text between `opening` and the next "</script>" of a page.
std::string element(const std::string& page, const std::string& opening) {
  const size_t at = page.find(opening);
  if (at == std::string::npos)
    return "(missing)";
  const size_t from = at + opening.size();
  // If no "</script>" follows, find returns npos and substr takes the rest of the page.
  return page.substr(from, page.find("</script>", from) - from);
}

QJsonObject show_json(const std::string& page) {
  // The show's settings are JSON inside the element with id "show"; if it is absent, "(missing)"
  // does not parse and an empty object results.
  return QJsonDocument::fromJson(QByteArray::fromStdString(element(page, "id=\"show\">"))).object();
}

// Base64 of the SHA-256 digest, the form a Content-Security-Policy hash source takes.
std::string sha256(const std::string& text) {
  return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
      .toBase64()
      .toStdString();
}

TEST(WebShow, TextsCannotLeaveTheirElement) {
  const struct {
    QString text;
    std::string json;
  } cases[] = {
      {QStringLiteral("</script><img src=x onerror=alert(1)>"),
       "\"\\u003c/script\\u003e\\u003cimg src=x onerror=alert(1)\\u003e\""},
      {QStringLiteral("\"quoted\" & 'single' \\"), "\"\\\"quoted\\\" \\u0026 'single' \\\\\""},
      {QStringLiteral("line\nbreak\ttab"), "\"line\\u000abreak\\u0009tab\""},
      {QString::fromUtf8("Grüße \u2028 \u2029 😀"), "\"Grüße \\u2028 \\u2029 😀\""},
      {QStringLiteral("<!-- -->"), "\"\\u003c!-- --\\u003e\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const std::string json = show::json_string(c.text);
    EXPECT_EQ(json, c.json);
    // And JSON reads the text back unchanged.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + json + "]"));
    EXPECT_EQ(doc.array().at(0).toString(), c.text);
  }
}

TEST(WebShow, PicturesGoInAsTheyAreOnlyWhereBrowsersShowThemAsTheViewersDo) {
  const QImage img = picturetest::blocks();
  QTemporaryDir dir;
  const QString png = dir.filePath("blocks.png");
  ASSERT_TRUE(soundtest::write_bytes(png, picturetest::bytes_of(img, "PNG")));
  QImage alpha = img.convertToFormat(QImage::Format_ARGB32);
  // One transparent pixel is enough for the PNG to be reported as having transparency.
  alpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
  const struct {
    const char* name;
    std::string bytes;
    const char* difference;  // "" when it goes in as it is
    const char* type;        // in the page
  } cases[] = {
      {"plain JPEG", picturetest::jpeg_of(img), "", "image/jpeg"},
      {"JPEG turned by EXIF", picturetest::with_exif(picturetest::jpeg_of(img), 6, false),
       "an orientation tag", "image/jpeg"},
      {"JPEG EXIF upright", picturetest::with_exif(picturetest::jpeg_of(img), 1, true), "", "image/jpeg"},
      {"CMYK JPEG", picturetest::print_jpeg(img, picturetest::Print::AdobeCmyk), "CMYK colours",
       "image/jpeg"},
      {"plain PNG", picturetest::bytes_of(img, "PNG"), "", "image/png"},
      {"PNG with alpha", picturetest::bytes_of(alpha, "PNG"), "transparency", "image/png"},
      {"plain GIF", picturetest::convert({png, "gif:-"}), "", "image/gif"},
      {"animated GIF", picturetest::convert({png, png, "gif:-"}), "animation", "image/png"},
      {"BMP", picturetest::bytes_of(img, "BMP"), "a BMP picture", "image/png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    const show::PictureInfo info = show::probe_picture(c.bytes, show::PictureCheck::Decode);
    ASSERT_TRUE(info.readable);
    // browser_difference names what a browser would show differently from the viewers, or gives ""
    // when the bytes can go in unchanged.
    EXPECT_EQ(show::browser_difference(c.bytes, info), c.difference);
    const show::WebPicture pic = show::web_picture(c.bytes, info);
    ASSERT_TRUE(pic.error.empty()) << pic.error.en;
    EXPECT_STREQ(pic.type, c.type);
    EXPECT_EQ(pic.size, info.size);
    // With no difference the page keeps the bytes exactly as given.
    if (*c.difference == 0) {
      EXPECT_EQ(pic.bytes, c.bytes);
      continue;
    }
    // Made anew, it shows what the viewers show.
    QImage seen, shown;
    show::probe_picture(c.bytes, show::PictureCheck::Decode, &seen);
    show::probe_picture(pic.bytes, show::PictureCheck::Decode, &shown);
    // The remade bytes must themselves report no difference.
    EXPECT_EQ(show::browser_difference(pic.bytes, show::probe_picture(pic.bytes)), "");
    // PNG output is lossless, so the decoded pictures must match exactly once both are RGB32; JPEG
    // output is compared only at sample points.
    if (std::string(c.type) == "image/png") {
      EXPECT_EQ(picturetest::worst_difference(seen.convertToFormat(QImage::Format_RGB32),
                                              shown.convertToFormat(QImage::Format_RGB32)), 0);
      continue;
    }
    ASSERT_EQ(seen.size(), shown.size());
    // The middle of each colour block (the edges of blocks ring in any JPEG).
    for (int x = 8; x < seen.width(); x += 16)
      for (int y = 8; y < seen.height(); y += 16) {
        const QRgb a = seen.pixel(x, y);
        const QRgb b = shown.pixel(x, y);
        EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)), 12);
      }
  }
}

TEST(WebShow, PNGChunksThatBrowsersApplyAreFound) {
  const std::string png = picturetest::bytes_of(picturetest::blocks(), "PNG");
  // A chunk put in right after IHDR (8 + 25 bytes); its CRC is not checked here.
  const auto with_chunk = [&](const char* type) {
    // Chunk length 4 in big-endian, then the four-byte type, four data bytes and a CRC of zeros.
    std::string chunk("\0\0\0\4", 4);
    chunk += type;
    chunk += std::string("\0\0\xB1\x8F\0\0\0\0", 8);
    // 33 = the 8-byte PNG signature plus the IHDR chunk of 25 bytes (4 length, 4 type, 13 data, 4
    // CRC).
    return png.substr(0, 33) + chunk + png.substr(33);
  };
  // Only the format is filled in, which is enough for the chunk checks exercised here.
  show::PictureInfo info;
  info.format = "png";
  EXPECT_EQ(show::browser_difference(with_chunk("gAMA"), info), "a gamma or chromaticity chunk");
  EXPECT_EQ(show::browser_difference(with_chunk("iCCP"), info), "a colour profile");
  EXPECT_EQ(show::browser_difference(with_chunk("tRNS"), info), "transparency");
  EXPECT_EQ(show::browser_difference(with_chunk("acTL"), info), "animation");
  // A text chunk changes nothing shown, so no difference is reported.
  EXPECT_EQ(show::browser_difference(with_chunk("tEXt"), info), "");
}

TEST(WebShow, LargePicturesAreWrittenAtThirtyMegapixels) {
  // 6000x5000 is exactly 30000000 pixels and is kept as it is.
  EXPECT_EQ(show::web_size(QSize(6000, 5000)), QSize(6000, 5000));
  for (const QSize big : {QSize(30000, 4000), QSize(4000, 30000), QSize(15001, 2000)}) {
    const QSize s = show::web_size(big);
    SCOPED_TRACE(std::to_string(s.width()) + "x" + std::to_string(s.height()));
    EXPECT_LE(std::int64_t{s.width()} * s.height(), show::kWebMaxPixels);
    // Within the limit, while one more pixel on each side would exceed it; the aspect ratio stays
    // within 0.01 of the original.
    EXPECT_GT(std::int64_t{s.width() + 1} * (s.height() + 1), show::kWebMaxPixels);
    EXPECT_NEAR(static_cast<double>(s.width()) / s.height(),
                static_cast<double>(big.width()) / big.height(), 0.01);
  }
  // A flat 9000x4000 picture is 36000000 pixels; written for the web it must come back at
  // web_size's size, and the how text must name the original size.
  QImage wide(9000, 4000, QImage::Format_RGB32);
  wide.fill(qRgb(200, 120, 40));
  const std::string jpeg = picture::encode_jpeg(wide, 80);
  const show::WebPicture pic = show::web_picture(jpeg, show::probe_picture(jpeg));
  ASSERT_TRUE(pic.error.empty()) << pic.error.en;
  EXPECT_EQ(pic.size, show::web_size(QSize(9000, 4000)));
  EXPECT_EQ(show::probe_picture(pic.bytes).size, pic.size);
  EXPECT_NE(pic.how.find("instead of 9000x4000"), std::string::npos) << pic.how;
}

// Gives each page test its own temporary directory, removed when the test ends.
class WebPage : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(WebPage, HoldsThePartsAndAPolicyForItsOwnScriptAndStyleOnly) {
  const std::string jpeg = picturetest::jpeg_of(picturetest::blocks());
  // Ten '|'-separated records of n#x#y#text; record 4 lacks its trailing '#', and the first text
  // tries to end the script element and inject markup.
  const std::string text =
      "1#10#20#</script><b>bold</b> & \"so\"|2#0#0#|3#30.5#-4#Grüße|4#0#0|5#0#0#|6#0#0#|7#0#0#|"
      "8#0#0#|9#0#0#|10#1#2#last";
  show::Parts parts;
  parts.picture = {show::Said::same("picture"), jpeg};
  parts.hotspots = {show::Said::same("hotspot text"), text};
  parts.start_mode = 'A';
  show::WebReport report;
  // Success is an empty English error; report.total must then equal the byte count of the file on
  // disk.
  ASSERT_EQ(show::write_web_show(path("a.html"), parts, show::Kind::Tall, false, {}, &report).en, "");
  const std::string page = read_all(path("a.html"));
  EXPECT_EQ(page.size(), report.total);
  // No raw "<b>" anywhere shows the hotspot text was escaped, not pasted as markup.
  EXPECT_EQ(page.find("<b>"), std::string::npos);

  const QJsonObject j = show_json(page);
  EXPECT_EQ(j["kind"].toString(), "tall");
  EXPECT_EQ(j["start"].toString(), "A");
  EXPECT_TRUE(j["hotspotButton"].toBool());
  EXPECT_TRUE(j["sound"].isNull());
  EXPECT_TRUE(j["original"].isNull());
  // Only the three records with a text (1, 3 and 10) appear in the list.
  const QJsonArray spots = j["hotspots"].toArray();
  ASSERT_EQ(spots.size(), 3);
  EXPECT_EQ(spots[0].toObject()["text"].toString(), QStringLiteral("</script><b>bold</b> & \"so\""));
  EXPECT_EQ(spots[1].toObject()["n"].toInt(), 3);
  EXPECT_EQ(spots[1].toObject()["x"].toDouble(), 30.5);
  EXPECT_EQ(spots[1].toObject()["y"].toDouble(), -4);
  EXPECT_EQ(spots[1].toObject()["text"].toString(), QString::fromUtf8("Grüße"));
  EXPECT_EQ(spots[2].toObject()["n"].toInt(), 10);
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(element(page, "id=\"picture\">"))).toStdString(),
            jpeg);

  // The policy names exactly the page's script and style, and nothing on the network.
  const QRegularExpression policy(QStringLiteral("content=\"default-src 'none'; script-src 'sha256-([^']+)'; "
                                                 "style-src 'sha256-([^']+)'; img-src data: blob:; media-src data: blob:\""));
  // The policy allows no network source: default-src is 'none', script and style come only by
  // hash, images and media only from data: and blob: URLs.
  const QRegularExpressionMatch m = policy.match(QString::fromStdString(page));
  ASSERT_TRUE(m.hasMatch());
  // rfind takes the last plain "<script>", the player's; 8 and 7 are the lengths of "<script>" and
  // "<style>", and the hash of the text between the tags must equal the captured one.
  const size_t script = page.rfind("<script>") + 8;
  EXPECT_EQ(m.captured(1).toStdString(), sha256(page.substr(script, page.find("</script>", script) - script)));
  const size_t style = page.find("<style>") + 7;
  EXPECT_EQ(m.captured(2).toStdString(), sha256(page.substr(style, page.find("</style>", style) - style)));

  // Read back: the same parts, the slots without a text at 0,0.
  const show::WebShowRead back = show::read_web_show(page);
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.kind, show::Kind::Tall);
  EXPECT_EQ(back.start_mode, 'A');
  EXPECT_EQ(back.picture, jpeg);
  EXPECT_FALSE(back.sound);
  EXPECT_EQ(back.hotspots,
            "1#10#20#</script><b>bold</b> & \"so\"|2#0#0#|3#30.5#-4#Grüße|4#0#0#|5#0#0#|6#0#0#|7#0#0#|"
            "8#0#0#|9#0#0#|10#1#2#last");
}

TEST_F(WebPage, LargePartsGoInPiecesOfAMebibyteAndReadBackAsOldPagesDo) {
  // Noise makes a JPEG of about 1.8 MB: its base64 text needs three pieces.
  QImage noise(1600, 1100, QImage::Format_RGB32);
  // A linear congruential sequence; the top 24 bits of each state become a pixel's colour, so the
  // JPEG compresses poorly and grows large.
  std::uint32_t seed = 1;
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      noise.setPixel(x, y, seed >> 8);
    }
  const std::string jpeg = picture::encode_jpeg(noise, 95);
  const std::string text = QByteArray::fromStdString(jpeg).toBase64().toStdString();
  // 1 MiB = 1048576 base64 characters per piece; a text over 2 MiB and under 3 MiB needs exactly
  // three.
  const size_t piece = size_t{1} << 20;
  ASSERT_GT(text.size(), 2 * piece);
  show::Parts parts;
  parts.picture = {show::Said::same("picture"), jpeg};
  ASSERT_EQ(show::write_web_show(path("big.html"), parts, show::Kind::Wide, false, {}).en, "");
  const std::string page = read_all(path("big.html"));

  // Byte for byte: the first piece in the template's element, each further
  // one in an element of its own right after it.
  const std::string between = "</script><script type=\"text/plain\" class=\"picture\">";
  const std::string want = "<script type=\"text/plain\" id=\"picture\">" + text.substr(0, piece) + between +
                           text.substr(piece, piece) + between + text.substr(2 * piece) + "</script>";
  EXPECT_NE(page.find(want), std::string::npos);
  ASSERT_LT(text.size(), 3 * piece);
  // The picture's preview comes before the player, the picture after it.
  const std::string preview = picture::jpeg_preview(jpeg);
  ASSERT_FALSE(preview.empty());
  const size_t preview_at = page.find("<script type=\"text/plain\" id=\"preview\">" +
                                      QByteArray::fromStdString(preview).toBase64().toStdString() +
                                      "</script>\n<script>");
  EXPECT_NE(preview_at, std::string::npos);
  EXPECT_LT(preview_at, page.find(want));
  // Three chained finds: the third separator must not exist, so there are exactly two.
  EXPECT_EQ(page.find(between, page.find(between, page.find(between) + 1) + 1), std::string::npos);
  const show::WebShowRead back = show::read_web_show(page);
  ASSERT_EQ(back.error, "");
  EXPECT_EQ(back.picture, jpeg);
  EXPECT_FALSE(back.sound);

  // A page written before there were pieces holds the text in one element.
  std::string old = page;
  // Deleting each separator joins the pieces into one element, as pages without pieces hold them.
  for (size_t at; (at = old.find(between)) != std::string::npos;)
    old.erase(at, between.size());
  ASSERT_NE(old.find("id=\"picture\">" + text + "</script>"), std::string::npos);
  EXPECT_EQ(show::read_web_show(old).picture, jpeg);
}

TEST_F(WebPage, RefusesWhatAShowRefusesAndWritesNothing) {
  const std::string jpeg = picturetest::jpeg_of(picturetest::blocks());
  show::Parts parts;
  parts.picture = {show::Said::same("picture"), jpeg};
  // The length 16 keeps the embedded zero bytes of this RIFF/WAVE header.
  const std::string wav("RIFF\x24\0\0\0WAVEfmt ", 16);
  // Each reason in both languages, the same in each.
  const struct {
    const char* name;
    std::function<void(show::Parts&)> change;
    const char* reason;
    const char* german;
  } cases[] = {
      {"not a picture", [](show::Parts& p) { p.picture.bytes = "hello"; }, "not a picture",
       "Das Bild ist kein Bild, das die Viewer zeigen können"},
      {"nine records",
       [](show::Parts& p) {
         p.hotspots = {{"hotspot text", QStringLiteral("Der Hotspot-Text")}, "1#1#1#a|2|3|4|5|6|7|8|9"};
       },
       "is not accepted", "Der Hotspot-Text wird nicht angenommen: nötig sind mindestens zehn"},
      {"a WAV sound",
       [&](show::Parts& p) { p.sound = show::Part{{"sound", QStringLiteral("Der Klang")}, wav}; },
       "is a WAV file", "Der Klang ist eine WAV-Datei: die Viewer spielen MIDI-Dateien"},
      {"start mode", [](show::Parts& p) { p.start_mode = 'x'; }, "start mode must be A or K",
       "Der Start muss A oder K sein, nicht „x“"},
  };
  // Only the picture gets a German name, which the German message for the "not a picture" case
  // begins with; the other cases set their own names.
  parts.picture.what.de = QStringLiteral("Das Bild");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes a fresh copy of the valid parts, so only its own reason applies.
    show::Parts p = parts;
    c.change(p);
    const show::Said error = show::write_web_show(path("out.html"), p, show::Kind::Wide, false, {});
    EXPECT_NE(error.en.find(c.reason), std::string::npos) << error.en;
    EXPECT_TRUE(error.de.startsWith(QString::fromUtf8(c.german))) << error.de.toStdString();
    // A refused show leaves no file at the target path.
    EXPECT_FALSE(QFileInfo::exists(path("out.html")));
  }
  // A MIDI tune with no SoundFont to play it is refused, not dropped.
  show::Parts midi = parts;
  // With an empty SoundFont argument ({}), the MIDI tune cannot be rendered and the whole write
  // fails.
  const std::string smf = midi::write_smf(soundtest::tune(500, 800));
  midi.sound = show::Part{show::Said::same("sound"), smf};
  EXPECT_NE(show::write_web_show(path("out.html"), midi, show::Kind::Wide, false, {}).en.find("no General MIDI SoundFont"),
            std::string::npos);
  EXPECT_FALSE(QFileInfo::exists(path("out.html")));
}

// Seconds of audio a decoder that reads the gapless tag plays from `mp3`.
double decoded_seconds(std::string_view mp3) {
  // rate starts at 1, so an MP3 with no decoded frames gives 0 seconds instead of dividing by
  // zero; each callback adds its frame count and keeps the latest rate.
  std::int64_t frames = 0;
  long rate = 1;
  media::decode_mpeg(mp3, 0, [&](const std::int16_t*, size_t n, long r, int) {
    frames += static_cast<std::int64_t>(n);
    rate = r;
    return true;
  });
  return static_cast<double>(frames) / static_cast<double>(rate);
}

TEST(WebTune, TunesBecomeMP3sOfTheirOwnLength) {
  QTemporaryDir dir;
  const QByteArray font = media::sound_font();
  ASSERT_FALSE(font.isEmpty()) << "no General MIDI SoundFont (scripts/deps installs one)";
  // A MIDI tune with a closing rest: played for its whole length.
  const midi::Song song = soundtest::tune(1500, 2600, 40);
  const double ms = midi::duration_ms(song);
  const media::WebTune rendered = media::web_tune(midi::write_smf(song), font);
  ASSERT_FALSE(rendered.error);
  EXPECT_EQ(rendered.made, "rendered");
  // The rendered length matches the tune's own duration within a millisecond, rest included.
  EXPECT_NEAR(rendered.seconds, ms / 1000, 0.001);
  EXPECT_NEAR(decoded_seconds(rendered.mp3), ms / 1000, 0.001);
  const auto tag = media::gapless_tag(rendered.mp3);
  ASSERT_TRUE(tag);
  // The delay in seconds is the tag's delay plus the decoder's own, in samples, divided by 44100.
  EXPECT_NEAR(rendered.delay, (tag->delay + media::kDecoderDelay) / 44100.0, 1e-9);
  // It sounds where the notes are, and is quiet in the rest.
  std::vector<std::int16_t> samples;
  media::decode_mpeg(rendered.mp3, 0, [&](const std::int16_t* s, size_t n, long, int) {
    // Each callback adds 2 * n interleaved samples, so one second spans 88200 entries in the peak
    // search below.
    samples.insert(samples.end(), s, s + 2 * n);
    return true;
  });
  const auto peak = [&](double from, double to) {
    int p = 0;
    for (size_t i = static_cast<size_t>(from * 88200); i < static_cast<size_t>(to * 88200) && i < samples.size(); ++i)
      p = std::max(p, std::abs(int{samples[i]}));
    return p;
  };
  // Loud while the notes play, below 100 in the closing rest.
  EXPECT_GT(peak(0.1, 1.4), 2000);
  EXPECT_LT(peak(2.3, 2.6), 100);

  // An MP3 with a gapless tag goes in as it is; one without is encoded again.
  for (const bool tagged : {true, false}) {
    SCOPED_TRACE(tagged ? "tagged" : "untagged");
    const QString file = dir.filePath(tagged ? "a.mp3" : "b.mp3");
    // write_mp3 returns an empty QString on success.
    ASSERT_EQ(soundtest::write_mp3(file, 1000, tagged), QString());
    const std::string mp3 = read_all(file);
    EXPECT_EQ(media::gapless_tag(mp3).has_value(), tagged);
    // MP3 input needs no SoundFont, hence the empty one.
    const media::WebTune t = media::web_tune(mp3, {});
    ASSERT_FALSE(t.error);
    EXPECT_EQ(t.made, tagged ? "as it is" : "encoded again");
    EXPECT_EQ(t.mp3 == mp3, tagged);
    EXPECT_TRUE(media::gapless_tag(t.mp3));
    // Untagged, the encoder's delay and padding of the first encoding
    // stay part of the tune, as the viewers play it.
    EXPECT_NEAR(t.seconds, tagged ? 44000 / 44100.0 : decoded_seconds(mp3), 0.001);
    EXPECT_NEAR(decoded_seconds(t.mp3), t.seconds, 0.001);
  }
}

TEST_F(WebPage, StaysWithinItsSizeBound) {
  QImage noisy(1200, 400, QImage::Format_RGB32);
  std::uint32_t x = 1;
  for (int yy = 0; yy < noisy.height(); ++yy)
    for (int xx = 0; xx < noisy.width(); ++xx)
      noisy.setPixel(xx, yy, (x = x * 1664525u + 1013904223u) >> 8);
  const std::string jpeg = picturetest::jpeg_of(noisy);
  ASSERT_EQ(soundtest::write_mp3(path("t.mp3"), 2000), QString());
  const std::string mp3 = read_all(path("t.mp3"));
  show::Parts parts;
  parts.picture = {show::Said::same("picture"), jpeg};
  parts.sound = show::Part{show::Said::same("sound"), mp3};
  show::WebReport report;
  ASSERT_EQ(show::write_web_show(path("s.html"), parts, show::Kind::Wide, false, {}, &report).en, "");
  // Base64 grows the parts by 4/3, about 1.333, so 1.37 leaves some slack, plus 500000 bytes for
  // the rest of the page.
  EXPECT_LE(static_cast<double>(report.total), 1.37 * static_cast<double>(jpeg.size() + mp3.size()) + 500000);
  EXPECT_GT(report.total, jpeg.size() + mp3.size());
  // Written over only when asked to.
  EXPECT_NE(show::write_web_show(path("s.html"), parts, show::Kind::Wide, false, {}).en, "");
  EXPECT_EQ(show::write_web_show(path("s.html"), parts, show::Kind::Wide, true, {}).en, "");
}

}  // namespace
