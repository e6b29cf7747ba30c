// The sample tune: a gentle folk-like melody that loops.
#pragma once

#include "midi.h"

namespace sample {

midi::Song sample_tune();

}  // namespace sample
