// The parts of the media layer that need no audio backend.
#include "mci.h"

#include <cmath>
#include <limits>

namespace media {

QString mci_device_type(const QString& file_name) {
  // The last '.' decides: "a.b.MID" gives "mid", a Sequencer; "song." gives an empty extension, so
  // MPEGVideo.
  const qsizetype dot = file_name.lastIndexOf(u'.');
  if (dot < 0) return {};
  const QString ext = file_name.mid(dot + 1).toLower();
  if (ext == u"mid" || ext == u"midi") return QStringLiteral("Sequencer");
  if (ext == u"wav") return QStringLiteral("waveaudio");
  return QStringLiteral("MPEGVideo");
}

std::int32_t mci_round_ms(double ms) {
  if (std::isnan(ms)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // The comparisons use the rounded value, which keeps the cast within int32: 2.5 rounds to 2 in
  // the default rounding mode, and 3e9 returns the maximum.
  const double r = std::nearbyint(ms);
  if (r <= lo) return std::numeric_limits<std::int32_t>::min();
  if (r >= hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace media
