// A small stand-in for a JPEG picture that a web page shows while the
// picture itself is still being decoded. It is made from the picture's
// bytes alone, by plain libjpeg code without Qt, so that every program that
// writes pages (this one natively, the browser maker compiled to
// WebAssembly) makes the same bytes from the same picture.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace picture {

// The preview's quality, and the most of the picture's bytes it may take
// (in thousandths): a preview that would be larger is made smaller still,
// or not at all.
inline constexpr int kPreviewQuality = 70;
inline constexpr int kPreviewShareMax = 20;
// A preview is never larger than this: its base64 fills one element of a
// page.
inline constexpr size_t kPreviewBytesMax = 768 * 1024;

// The JPEG `jpeg` at an eighth of its width and height (libjpeg's scaled
// decoding, which reads little more than each block's mean), halved again
// while it would take more than kPreviewShareMax thousandths of `jpeg`'s
// bytes, as a baseline YCbCr (or grey) JPEG of at most kPreviewBytesMax
// bytes. Empty when `jpeg` is no JPEG that libjpeg reads in full, is not
// YCbCr or grey, or no preview fits.
std::string jpeg_preview(std::string_view jpeg);

}  // namespace picture
