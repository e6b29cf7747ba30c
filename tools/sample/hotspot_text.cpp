/*
 * Joins the spots into numbered records; a placeholder spot keeps its number but writes zero
 * coordinates and no text, e.g. "2#0#0#".
 */
#include "landscape.h"

namespace sample {

std::string hotspot_text(const std::vector<Spot>& spots) {
  std::string out;
  for (size_t i = 0; i < spots.size(); ++i) {
    const Spot& s = spots[i];
    if (i > 0)
      out += '|';
    out += std::to_string(i + 1) + '#';
    if (s.info.empty())
      out += "0#0#";
    else
      out += std::to_string(s.at.x()) + '#' + std::to_string(s.at.y()) + '#' + s.info;
  }
  return out;
}

}  // namespace sample
