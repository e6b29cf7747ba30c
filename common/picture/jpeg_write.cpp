/*
 * Compresses pixel rows into a memory buffer that libjpeg allocates, then copies that buffer into
 * a string. write_jpeg owns the libjpeg struct and the error state. compress makes the libjpeg
 * calls behind setjmp and reports through `created` whether the struct needs destroying. `out` is
 * left for write_jpeg to free, even after an error jump.
 */
#include "jpeg_write.h"

#include "jpeg_error.h"

#include <cstdlib>

namespace picture {
namespace {

// libjpeg jumps back here on an error; nothing in this frame needs a
// destructor (see jpeg_error.h).
bool compress(jpeg_compress_struct& c, JpegErrors& errors, const JpegRows& rows, int quality,
              unsigned char*& out, unsigned long& size, bool& created) {
  if (setjmp(errors.jump))
    return false;
  jpeg_create_compress(&c);
  created = true;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(rows.width);
  c.image_height = static_cast<JDIMENSION>(rows.height);
  c.input_components = rows.components;
  c.in_color_space = rows.space;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  c.optimize_coding = TRUE;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // Row y starts stride times y bytes on, so padded rows are read in place.
    auto* row = const_cast<JSAMPROW>(rows.first + rows.stride * c.next_scanline);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  return true;
}

}  // namespace

std::string write_jpeg(const JpegRows& rows, int quality) {
  jpeg_compress_struct c{};
  JpegErrors errors{};
  use_jpeg_errors(c, errors);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  bool created = false;
  const bool ok = compress(c, errors, rows, quality, out, size, created);
  if (created)
    jpeg_destroy_compress(&c);
  std::string bytes = ok && out ? std::string(reinterpret_cast<const char*>(out), size) : std::string();
  std::free(out);
  return bytes;
}

}  // namespace picture
