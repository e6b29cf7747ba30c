#include "jpeg_decode.h"

#include <sys/mman.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace picture {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void on_message(j_common_ptr) {}  // warnings (a file cut short) stay quiet

// Pixels live in a mapping of their own with huge pages where the system
// offers them: a 30-megapixel picture then costs a few dozen page faults
// instead of tens of thousands, which is most of the decoding time.
struct Pixels {
  unsigned char* data;
  size_t size;
};

Pixels* map_pixels(size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    return nullptr;
  ::madvise(p, size, MADV_HUGEPAGE);
  return new Pixels{static_cast<unsigned char*>(p), size};
}

void unmap_pixels(void* pixels) {
  auto* block = static_cast<Pixels*>(pixels);
  if (!block)
    return;
  ::munmap(block->data, block->size);
  delete block;
}

}  // namespace

JpegResult decode_jpeg(const unsigned char* data, size_t size, std::int64_t max_bytes,
                       QImage& out) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
    return JpegResult::NotHandled;

  // Nothing with a destructor lives between setjmp and a longjmp to it: the
  // pixels are a plain block, wrapped into a QImage only at the end.
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = on_error;
  err.pub.output_message = on_message;
  Pixels* volatile pixels = nullptr;
  volatile JpegResult failure = JpegResult::NotHandled;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    unmap_pixels(pixels);
    return failure;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space != JCS_YCbCr && cinfo.jpeg_color_space != JCS_GRAYSCALE &&
      cinfo.jpeg_color_space != JCS_RGB) {
    jpeg_destroy_decompress(&cinfo);
    return JpegResult::NotHandled;  // CMYK and the like: Qt knows them
  }
  cinfo.out_color_space = JCS_EXT_BGRA;  // the byte order of QImage::Format_RGB32, alpha 0xFF
  jpeg_start_decompress(&cinfo);
  const std::int64_t w = cinfo.output_width, h = cinfo.output_height;
  const std::int64_t bytes_per_line = w * 4;
  if (w <= 0 || h <= 0 || w > INT32_MAX / 4 || h > INT32_MAX || bytes_per_line * h > max_bytes) {
    failure = JpegResult::TooLarge;
    on_error(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  pixels = map_pixels(static_cast<size_t>(bytes_per_line * h));
  if (!pixels)
    on_error(reinterpret_cast<j_common_ptr>(&cinfo));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row =
        pixels->data + static_cast<std::int64_t>(cinfo.output_scanline) * bytes_per_line;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out = QImage(pixels->data, static_cast<int>(w), static_cast<int>(h),
               static_cast<qsizetype>(bytes_per_line), QImage::Format_RGB32, unmap_pixels, pixels);
  return JpegResult::Decoded;
}

}  // namespace picture
