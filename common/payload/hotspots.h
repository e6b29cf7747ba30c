// Hotspot records: "|"-separated records of "#"-separated fields.
// Field 1 and 2 are the marker's left and top in picture pixels, field 3 the
// info text; at least ten records with three fields each are required.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string_view>

namespace payload {

inline constexpr int kHotspotSlots = 10;

// The fields of one record, field 0 first. Empty when the slot was never filled.
struct HotspotEntry {
  QStringList fields;
  // Field 3, or an empty string when the record has none.
  QString info() const { return fields.size() > 3 ? fields[3] : QString(); }
};

using HotspotTable = std::array<HotspotEntry, kHotspotSlots>;

struct HotspotParse {
  HotspotTable entries;
  std::array<float, kHotspotSlots> left{};  // marker positions, picture pixels
  std::array<float, kHotspotSlots> top{};
  int hot_count = 0;  // slots whose info text is not empty
};

// Package text -> QString: UTF-8 when the bytes are valid UTF-8, otherwise
// Windows-1252 (packages written on Windows).
QString decode_text(std::string_view bytes);

// A decimal number as people write it: optional sign, digits with '.' or ','
// as the decimal separator, optional exponent, blanks around it. Must be
// finite and fit a 32-bit float.
std::optional<float> parse_number(const QString& text);

// Parses a non-empty hotspot text. Fails (nullopt) on fewer than ten records,
// a record with fewer than three fields among the first ten, or a field 1 or
// 2 that is not a number. Records after the tenth are ignored.
std::optional<HotspotParse> parse_hotspots(std::string_view text);

// Number of slots with a non-empty field 3.
int count_hotspots(const HotspotTable& table);

// "Hotspots anzeigen, Anzahl: " + count.
QString hotspot_count_tooltip(int count);

}  // namespace payload
