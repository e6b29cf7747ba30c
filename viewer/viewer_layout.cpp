#include "viewer_layout.h"

namespace viewer {

QString title_text(const QString& program_name, int width, int height) {
  return QStringLiteral("Zelvorin  - Panorama: ") + program_name + QStringLiteral("  Groesse: ") +
         QString::number(width) + u'x' + QString::number(height) + QStringLiteral(" Pixel");
}

int centred_top(float view_height, float picture_height, float toolbar_height) {
  return tk::round_i32(view_height - picture_height - toolbar_height) / 2;
}

}  // namespace viewer
