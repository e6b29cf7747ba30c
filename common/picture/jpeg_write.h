// Rows of pixels written out as a baseline JPEG with libjpeg: the part of
// the JPEG writers that needs no Qt.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace picture {

struct JpegRows {
  int width = 0;
  int height = 0;
  int components = 0;         // bytes a pixel
  J_COLOR_SPACE space = JCS_UNKNOWN;
  const unsigned char* first = nullptr;  // row 0; row y starts y * stride bytes on
  size_t stride = 0;
};

// `rows` as a baseline JPEG of `quality` (1..100) with optimised Huffman
// tables; empty when libjpeg refuses them.
std::string write_jpeg(const JpegRows& rows, int quality);

}  // namespace picture
