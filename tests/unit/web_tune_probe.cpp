// The native side of the maker page's tune, for the cross-test and the
// benchmark: what the packer's MIDI reader and web_tune() make of files.
//   web_tune_probe length FILE...    each file's length in ms, or "none"
//   web_tune_probe tune FILE [OUT]   {"made", "seconds", "delay", "problem"} as
//                                    JSON; the MP3 into OUT
// Numbers are written shortest round-trip, as the page's settings are.
#include "midi_length.h"
#include "sound_font.h"
#include "web_tune.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string number(double v) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 2 ? argv[1] : "";
  if (what == "length") {
    for (int i = 2; i < argc; ++i) {
      const auto ms = media::midi_length_ms(read(argv[i]));
      std::cout << (ms ? number(*ms) : "none") << '\n';
    }
    return 0;
  }
  if (what == "tune") {
    const media::WebTune t = media::web_tune(read(argv[2]), media::sound_font());
    std::cout << "{\"made\": \"" << t.made << "\", \"seconds\": " << number(t.seconds)
              << ", \"delay\": " << number(t.delay)
              << ", \"problem\": " << static_cast<int>(t.error.why) << "}\n";
    if (argc > 3 && !t.mp3.empty()) {
      std::ofstream out(argv[3], std::ios::binary);
      out.write(t.mp3.data(), static_cast<std::streamsize>(t.mp3.size()));
      if (!out) return 1;
    }
    return t.error ? 2 : 0;
  }
  std::cerr << "usage: web_tune_probe length FILE... | tune FILE [OUT]\n";
  return 64;
}
