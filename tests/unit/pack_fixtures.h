// Inputs for the tormelin-pack tests, made by code.
#pragma once

#include "payload.h"
#include "sound_fixtures.h"

#include <QTemporaryDir>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

namespace packtest {

// Every byte value once, 0x00 first: no two neighbours form the start of a marker.
inline std::string all_byte_values() {
  std::string s;
  for (int b = 0; b < 256; ++b)
    s.push_back(static_cast<char>(b));
  return s;
}

// A picture in `format` ("png", "jpeg", ...), noisy so that its bytes vary.
inline std::string picture_bytes(const char* format, int width = 24, int height = 16) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * y * 7) & 0xFF, (x ^ y) * 9 & 0xFF));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// Stands in for a viewer executable.
inline std::string fake_stub() { return "\x7f" "ELF fake viewer\n" + all_byte_values() + all_byte_values(); }

inline std::string midi_bytes() {
  return std::string("MThd\0\0\0\6\0\0\0\1\0\x60MTrk", 18) + all_byte_values();
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Half a second of noise as a 16-bit stereo PCM WAV file: sample data in
// which an MP3 decoder finds chance frame headers.
inline std::string pcm_wav() {
  std::string data;
  std::uint32_t x = 12345;
  for (int i = 0; i < 44100 * 2; ++i) {
    x = x * 1103515245u + 12345u;
    data += static_cast<char>(x >> 16), data += static_cast<char>(x >> 24);
  }
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
  };
  const auto size = static_cast<std::uint32_t>(data.size());
  return "RIFF" + le(36 + size, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) +
         le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(size, 4) + data;
}

// `midi` in a RIFF RMID wrapper, as some Windows programs save MIDI.
inline std::string riff_midi(const std::string& midi) {
  auto le32 = [](size_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
      s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
  };
  return "RIFF" + le32(midi.size() + 12) + "RMIDdata" + le32(midi.size()) + midi;
}

// A second of a tone as MP3 (encoded by lame once a process); empty when
// lame failed.
inline std::string mp3_bytes() {
  static const std::string bytes = [] {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/tone.mp3");
    return soundtest::write_mp3(path, 1000).isEmpty() ? read_file(path.toStdString()) : std::string();
  }();
  return bytes;
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Everything under `dir`, hidden files included: regular files by content,
// the rest by kind. Never opens anything but regular files.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    const fs::file_status st = e.symlink_status();
    const std::string name = fs::relative(e.path(), dir).string();
    if (fs::is_symlink(st))
      entries[name] = "symlink to " + fs::read_symlink(e.path()).string();
    else if (fs::is_regular_file(st))
      entries[name] = read_file(e.path());
    else
      entries[name] = fs::is_directory(st) ? "<dir>" : "<other>";
  }
  return entries;
}

}  // namespace packtest
