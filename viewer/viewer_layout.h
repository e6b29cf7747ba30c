// Arithmetic of the wide viewer's window, free of widgets.
#pragma once

#include "toolkit.h"

namespace viewer {

// Vertical place of a copy: centred in the view above the tool bar, the
// difference rounded to an integer first, then halved toward zero.
int centred_top(float view_height, float picture_height, float toolbar_height);

}  // namespace viewer
