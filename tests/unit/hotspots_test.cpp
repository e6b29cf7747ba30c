/*
 * Tests the hotspot payload parser. parse_hotspots splits '|'-separated records into '#'-separated
 * fields and needs ten usable records. It reads fields 1 and 2 as positions and counts the records
 * whose field 3 is non-empty. parse_number and decode_text, which it relies on for the numbers and
 * the text, are tested on their own, as is the count tooltip.
 */
#include "hotspots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using payload::parse_hotspots;

namespace {

// Ten records "k#left#top#text" with the given texts (nullptr: no field 3).
std::string records(const std::vector<const char*>& texts) {
  std::string out;
  for (size_t k = 0; k < texts.size(); ++k) {
    if (k)
      out += '|';
    out += std::to_string(k) + "#" + std::to_string(10 * k) + "#" + std::to_string(k + 1);
    if (texts[k])
      out += std::string("#") + texts[k];
  }
  return out;
}

}  // namespace

// A record counts only when its field 3 is there and non-empty, so a record with no field 3 counts
// as none; hot_count from the parser and count_hotspots over its entries must agree.
TEST(Hotspots, CountsSlotsWithInfoText) {
  struct Case {
    const char* name;
    std::vector<const char*> texts;
    int count;
  };
  const std::vector<Case> cases = {
      {"all ten", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, 10},
      {"first three", {"a", "b", "c", "", "", "", "", "", "", ""}, 3},
      {"0 and 5 empty", {"", "b", "c", "d", "e", "", "g", "h", "i", "j"}, 8},
      {"three fields only", {nullptr, "b", "", "", "", "", "", "", "", ""}, 1},
  };
  for (const Case& c : cases) {
    auto p = parse_hotspots(records(c.texts));
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->hot_count, c.count) << c.name;
    EXPECT_EQ(payload::count_hotspots(p->entries), c.count) << c.name;
  }
}

TEST(Hotspots, FillsSlotsAndPositions) {
  // An eleventh record with only two fields after the ten still parses.
  auto p = parse_hotspots(records({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) + "|extra#x");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->entries[3].fields, QStringList({"3", "30", "4", "d"}));
  EXPECT_EQ(p->entries[9].info(), "j");
  EXPECT_FLOAT_EQ(p->left[7], 70.0f);
  EXPECT_FLOAT_EQ(p->top[7], 8.0f);
}

TEST(Hotspots, AcceptsAndRejects) {
  const std::string ten = records({"a", "", "", "", "", "", "", "", "", ""});
  struct Case {
    const char* name;
    std::string text;
    bool ok;
  };
  // ten.substr after the first '|' is the nine records after slot 0, so each case swaps only slot
  // 0. A trailing '|' is accepted after ten records, but nine records with a trailing '|' still
  // fail: the empty piece is no tenth record. Field 0 is not read as a number, while fields 1 and
  // 2 must be; 1e40, beyond float range, fails.
  const std::vector<Case> cases = {
      {"ten records", ten, true},
      {"trailing bar", ten + "|", true},
      {"nine records", records({"a", "", "", "", "", "", "", "", ""}), false},
      {"tenth record empty", records({"a", "", "", "", "", "", "", "", ""}) + "|", false},
      {"two fields", "0#1|" + ten.substr(ten.find('|') + 1), false},
      {"field 1 letters", "0#abc#1#t|" + ten.substr(ten.find('|') + 1), false},
      {"field 2 empty", "0#1##t|" + ten.substr(ten.find('|') + 1), false},
      {"field 0 with line break", "\r\nName#5#6#t|" + ten.substr(ten.find('|') + 1), true},
      {"negative and large", "0#-40#99999999#t|" + ten.substr(ten.find('|') + 1), true},
      {"decimal comma and point", "0#12,5#3.25#t|" + ten.substr(ten.find('|') + 1), true},
      {"float overflow", "0#1e40#0#t|" + ten.substr(ten.find('|') + 1), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_hotspots(c.text).has_value(), c.ok) << c.name;

  // "12,5" reads as 12.5, with the comma as the decimal mark, and "-3.25e1" reads as -32.5.
  auto p = parse_hotspots("0#12,5#-3.25e1#t|" + ten.substr(ten.find('|') + 1));
  ASSERT_TRUE(p);
  EXPECT_FLOAT_EQ(p->left[0], 12.5f);
  EXPECT_FLOAT_EQ(p->top[0], -32.5f);
}

TEST(Hotspots, NumbersAsPeopleWriteThem) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  // Spaces around the number, a sign, a comma or a leading point, and an exponent are taken; hex,
  // inf, nan, trailing units, a lone sign, two points or an exponent with no digits give no value.
  const std::vector<Case> cases = {
      {"42", true, 42},    {" 7 ", true, 7},     {"-3", true, -3},   {"+2.5", true, 2.5},
      {"1,5", true, 1.5},  {".5", true, 0.5},    {"1e3", true, 1000}, {"", false, 0},
      {"-", false, 0},     {"1.2.3", false, 0},  {"0x10", false, 0}, {"inf", false, 0},
      {"nan", false, 0},   {"12px", false, 0},   {"1e", false, 0},   {"\xC2\xB9", false, 0},
  };
  for (const Case& c : cases) {
    auto v = payload::parse_number(QString::fromUtf8(c.text));
    EXPECT_EQ(v.has_value(), c.ok) << c.text;
    // The value is compared only where both the parser and the case agree there is one.
    if (v && c.ok) {
      EXPECT_FLOAT_EQ(*v, c.value) << c.text;
    }
  }
}

TEST(Hotspots, DecodesUtf8OrWindows1252) {
  EXPECT_EQ(payload::decode_text("Gipfel \xC3\xBC" "ber"), QString::fromUtf8("Gipfel über"));
  // The lone byte 0xFC is not valid UTF-8, so the string falls back to Windows-1252, where that
  // byte is ü.
  EXPECT_EQ(payload::decode_text("Gipfel \xFC" "ber"), QString::fromUtf8("Gipfel über"));
  // Bytes 0x80 to 0x9F map to Windows-1252's euro sign and quotation marks, not to Latin-1 control
  // codes.
  EXPECT_EQ(payload::decode_text("\x80 \x84Gru\xDF\x93"), QString::fromUtf8("€ „Gruß“"));
  // Markup stays text.
  EXPECT_EQ(payload::decode_text("<b>x</b>"), QString("<b>x</b>"));

  // Text in a record's field 3 goes through the same decoding.
  auto p = parse_hotspots("0#1#2#M\xFCnchen|" + records({"", "", "", "", "", "", "", "", ""}));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->entries[0].info(), QString::fromUtf8("München"));
}

TEST(Hotspots, CountTooltip) {
  EXPECT_EQ(payload::hotspot_count_tooltip(10), "Hotspots anzeigen, Anzahl: 10");
  // Zero still gives a number in the text.
  EXPECT_EQ(payload::hotspot_count_tooltip(0), "Hotspots anzeigen, Anzahl: 0");
}
