#include "preview.h"

#include "jpeg_error.h"
#include "jpeg_write.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace picture {
namespace {

// The picture as libjpeg hands it out at an eighth of its size: rows of
// `channels` bytes a pixel, YCbCr or grey, as the file keeps them.
struct Plane {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<unsigned char> pixels;
};

// libjpeg jumps back here on an error; nothing in these frames needs a
// destructor. `rows` is malloc'ed here and freed by the caller.
bool decode_eighth(jpeg_decompress_struct& d, JpegErrors& errors, std::string_view jpeg,
                   unsigned char*& rows, int& width, int& height, int& channels, bool& created) {
  if (setjmp(errors.jump))
    return false;
  jpeg_create_decompress(&d);
  created = true;
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()),
               static_cast<unsigned long>(jpeg.size()));
  if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK)
    return false;
  if (d.jpeg_color_space == JCS_YCbCr && d.num_components == 3)
    d.out_color_space = JCS_YCbCr;
  else if (d.jpeg_color_space == JCS_GRAYSCALE && d.num_components == 1)
    d.out_color_space = JCS_GRAYSCALE;
  else
    return false;
  d.scale_num = 1;
  d.scale_denom = 8;
  d.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&d);
  width = static_cast<int>(d.output_width);
  height = static_cast<int>(d.output_height);
  channels = d.output_components;
  const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
  rows = static_cast<unsigned char*>(std::malloc(stride * static_cast<size_t>(height)));
  if (!rows)
    return false;
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = rows + stride * d.output_scanline;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  return errors.pub.num_warnings == 0;
}

std::string encoded(const Plane& p) {
  return write_jpeg({p.width, p.height, p.channels, p.channels == 3 ? JCS_YCbCr : JCS_GRAYSCALE,
                     p.pixels.data(), static_cast<size_t>(p.width) * static_cast<size_t>(p.channels)},
                    kPreviewQuality);
}

// Each 2 x 2 square of `p` as one pixel, its rounded mean; at an odd right
// or bottom edge the last column or row stands in for the missing one.
Plane halved(const Plane& p) {
  Plane h;
  h.width = (p.width + 1) / 2;
  h.height = (p.height + 1) / 2;
  h.channels = p.channels;
  h.pixels.resize(static_cast<size_t>(h.width) * static_cast<size_t>(h.height) * static_cast<size_t>(h.channels));
  const size_t stride = static_cast<size_t>(p.width) * static_cast<size_t>(p.channels);
  for (int y = 0; y < h.height; ++y) {
    const int y0 = 2 * y, y1 = std::min(2 * y + 1, p.height - 1);
    for (int x = 0; x < h.width; ++x) {
      const int x0 = 2 * x, x1 = std::min(2 * x + 1, p.width - 1);
      for (int c = 0; c < p.channels; ++c) {
        const auto at = [&](int yy, int xx) {
          return static_cast<unsigned>(p.pixels[stride * static_cast<size_t>(yy) +
                                                static_cast<size_t>(xx * p.channels + c)]);
        };
        const unsigned sum = at(y0, x0) + at(y0, x1) + at(y1, x0) + at(y1, x1);
        h.pixels[(static_cast<size_t>(y) * static_cast<size_t>(h.width) + static_cast<size_t>(x)) *
                     static_cast<size_t>(h.channels) + static_cast<size_t>(c)] =
            static_cast<unsigned char>((sum + 2) / 4);
      }
    }
  }
  return h;
}

}  // namespace

std::string jpeg_preview(std::string_view jpeg) {
  Plane p;
  {
    jpeg_decompress_struct d{};
    JpegErrors errors{};
    use_jpeg_errors(d, errors);
    unsigned char* rows = nullptr;
    bool created = false;
    const bool ok = decode_eighth(d, errors, jpeg, rows, p.width, p.height, p.channels, created);
    if (created)
      jpeg_destroy_decompress(&d);
    if (ok && rows)
      p.pixels.assign(rows, rows + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) *
                                       static_cast<size_t>(p.channels));
    std::free(rows);
    if (!ok)
      return {};
  }
  const size_t most = std::min(jpeg.size() / 1000 * static_cast<size_t>(kPreviewShareMax), kPreviewBytesMax);
  for (int tries = 0; tries < 3 && p.width > 0 && p.height > 0; ++tries) {
    std::string bytes = encoded(p);
    if (bytes.empty())
      return {};
    if (bytes.size() <= most)
      return bytes;
    p = halved(p);
  }
  return {};
}

}  // namespace picture
