// Fuzzes the package reader on whole files: marker search, extents, the
// temporary files and the hotspot records. Whatever it extracts must be the
// bytes between the markers, and nothing may crash.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "payload.h"

namespace {

struct Place {
  QTemporaryDir dir;
  QString exe = dir.path() + "/Fuzz";
  QString tmp = dir.path() + "/t/";
  Place() { QDir().mkpath(tmp); }
};

std::string slurp(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return "<missing>";
  return f.readAll().toStdString();
}

void require(bool ok) {
  if (!ok)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Place place;
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  {
    QFile f(place.exe);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(file.data(), static_cast<qint64>(file.size()));
  }
  const payload::PackageResult r = payload::read_package(
      payload::OwnFile::at(QFile::encodeName(place.exe)), QFile::encodeName(place.tmp), "Fuzz");
  if (r.status == payload::ReadStatus::Ok) {
    const std::string_view content = file.substr(0, file.size() - 1);
    const payload::Extents e = payload::find_markers(content);
    const auto pic_start = e.pano + 8;
    require(slurp(place.tmp + "Fuzz_pic_pano.tmp") ==
            content.substr(pic_start, e.hotspots - pic_start));
    if (r.sound != payload::SoundKind::None) {
      const char* name = r.sound == payload::SoundKind::Midi ? "Fuzz_pano-sound.mid"
                                                             : "Fuzz_pano-sound.mp3";
      require(slurp(place.tmp + name) == content.substr(e.sound + 14));
    }
    require(r.hotspots.hot_count == payload::count_hotspots(r.hotspots.entries));
    require(r.start_mode == file.back());
  }
  // The hotspot parse on its own, on the raw bytes.
  if (auto parsed = payload::parse_hotspots(file)) {
    require(parsed->hot_count >= 0 && parsed->hot_count <= payload::kHotspotSlots);
    for (const payload::HotspotEntry& entry : parsed->entries)
      require(entry.fields.size() >= 3);
  }
  return 0;
}
