// The two sample panoramas, painted by code at any size.
#pragma once

#include <QImage>
#include <QPoint>

#include <string>
#include <vector>

namespace sample {

// A point of interest on a picture, in picture pixels. `info` is German
// UTF-8 text; empty for a slot that is only a placeholder.
struct Spot {
  QPoint at;
  std::string info;
};

struct Panorama {
  QImage image;  // Format_RGB32
  std::vector<Spot> spots;
};

// Mountain lake at sunset, a full turn around: column 0 continues column
// width - 1, so two copies side by side join without a seam. Made for about
// 6000 x 900; other sizes scale the scene with the height.
Panorama paint_wide(int width, int height);

// From the sky over a summit down a rock face with a waterfall to a lake in
// the valley. Made for about 900 x 5000.
Panorama paint_tall(int width, int height);

// The hotspot text of a picture: one "N#LEFT#TOP#INFO" record per spot,
// N counting from 1, records joined by "|". Spots without info are written
// as "N#0#0#".
std::string hotspot_text(const std::vector<Spot>& spots);

}  // namespace sample
