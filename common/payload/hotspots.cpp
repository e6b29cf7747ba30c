/*
 * Reads a hotspot table from text: the bytes are decoded as UTF-8, or as Windows-1252 when that
 * fails, split at '|' into records and each record at '#' into fields, whose second and third must
 * be numbers giving left and top. parse_hotspots fills the first kHotspotSlots records, and
 * count_hotspots counts entries whose info() is not empty.
 */
#include "hotspots.h"

#include <QStringDecoder>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace payload {
namespace {

// Windows-1252 0x80..0x9F; the rest of the upper half is Latin-1.
// Unassigned positions map to the replacement character.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

QString decode_cp1252(std::string_view bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (unsigned char c : bytes) {
    // Only 0x80 to 0x9F differ from Latin-1, so every other byte maps to the code point of the
    // same value.
    if (c >= 0x80 && c < 0xA0)
      out.append(QChar(kCp1252High[c - 0x80]));
    else
      out.append(QChar(static_cast<char16_t>(c)));
  }
  return out;
}

// Splits keeping empty pieces; "" gives one empty piece.
QStringList split_keep(const QString& s, QChar sep) {
  return s.split(sep, Qt::KeepEmptyParts);
}

}  // namespace

QString decode_text(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Any invalid UTF-8 sequence sends the whole input to the Windows-1252 decoding.
  if (!utf8.hasError())
    return s;
  return decode_cp1252(bytes);
}

std::optional<float> parse_number(const QString& text) {
  QString t = text.trimmed();
  if (t.isEmpty())
    return std::nullopt;
  // Accept one decimal separator, '.' or ','.
  std::string ascii;
  ascii.reserve(static_cast<size_t>(t.size()));
  for (QChar qc : t) {
    char16_t c = qc.unicode();
    if (c > 0x7F)
      return std::nullopt;
    // Both separators become '.', so "-1,5e2" gives -150, while "1,5.3" holds two dots and fails
    // below.
    ascii.push_back(c == u',' ? '.' : static_cast<char>(c));
  }
  // Only sign, digits, one '.', and an exponent are allowed: strtod would
  // also take "inf", "nan" and hexadecimal forms.
  size_t i = 0;
  if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-'))
    ++i;
  size_t digits = 0;
  while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) ++i, ++digits;
  if (i < ascii.size() && ascii[i] == '.') {
    ++i;
    while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) ++i, ++digits;
  }
  // At least one digit before or after the dot: ".5" passes, "." and "-" fail.
  if (digits == 0)
    return std::nullopt;
  if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
    ++i;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-'))
      ++i;
    size_t exp_digits = 0;
    while (i < ascii.size() && std::isdigit(static_cast<unsigned char>(ascii[i]))) ++i, ++exp_digits;
    if (exp_digits == 0)
      return std::nullopt;
  }
  if (i != ascii.size())
    return std::nullopt;
  double v = std::strtod(ascii.c_str(), nullptr);
  // Values beyond float's range are rejected rather than turned into infinity.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
    return std::nullopt;
  return static_cast<float>(v);
}

std::optional<HotspotParse> parse_hotspots(std::string_view text) {
  const QStringList records = split_keep(decode_text(text), u'|');
  // Fewer records than slots fails; extra records are ignored.
  if (records.size() < kHotspotSlots)
    return std::nullopt;
  HotspotParse out;
  for (int k = 0; k < kHotspotSlots; ++k)
    out.entries[static_cast<size_t>(k)].fields = split_keep(records[k], u'#');
  for (size_t k = 0; k < static_cast<size_t>(kHotspotSlots); ++k) {
    const QStringList& f = out.entries[k].fields;
    // Field 0 is not parsed here; only fields 1 and 2 must be numbers.
    if (f.size() < 3)
      return std::nullopt;
    auto left = parse_number(f[1]);
    auto top = parse_number(f[2]);
    if (!left || !top)
      return std::nullopt;
    out.left[k] = *left;
    out.top[k] = *top;
  }
  out.hot_count = count_hotspots(out.entries);
  return out;
}

int count_hotspots(const HotspotTable& table) {
  int n = 0;
  for (const HotspotEntry& e : table)
    if (!e.info().isEmpty())
      ++n;
  return n;
}

QString hotspot_count_tooltip(int count) {
  // The tooltip text is German, followed by the count.
  return QStringLiteral("Hotspots anzeigen, Anzahl: ") + QString::number(count);
}

}  // namespace payload
