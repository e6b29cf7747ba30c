// Writes a large striped picture for the end-to-end runs, row by row, so
// that even a 120-megapixel file takes only a few rows of memory to make.
// Usage: big_picture_file jpeg|bmp|png|gif WIDTH HEIGHT OUT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace {

// Colour bands every few dozen pixels across and down: movement in either
// direction shows in screenshots, and nothing is black.
void pixel(int x, int y, unsigned char* rgb) {
  // Each channel steps every 37, 29 or 50 pixels and stays in 60..249, because the modulo gives
  // 0..189; for example, x = 80 is band 2, 2 * 53 = 106, so red is 166.
  rgb[0] = static_cast<unsigned char>(60 + (x / 37 * 53) % 190);
  rgb[1] = static_cast<unsigned char>(60 + (y / 29 * 71) % 190);
  rgb[2] = static_cast<unsigned char>(60 + ((x + y) / 50 * 37) % 190);
}

// GIF palette index: it changes every 37 columns and 29 rows and wraps to fit a byte; for example,
// x = 80 and y = 60 give 2 * 7 + 2 * 3 = 20.
unsigned char index_of(int x, int y) { return static_cast<unsigned char>((x / 37 * 7 + y / 29 * 3) % 256); }

bool write_jpeg(FILE* f, int w, int h) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so it must come after the fields above.
  jpeg_set_defaults(&c);
  // TRUE limits the quantization tables to baseline values.
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      pixel(x, y, &row[static_cast<size_t>(x) * 3]);
    // jpeg_write_scanlines takes an array of row pointers; here the array holds one row.
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return true;
}

// Appends the low `bytes` bytes of v, least significant first; le(s, 54, 4) adds the bytes 0x36,
// 0, 0, 0.
void le(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

bool write_bmp(FILE* f, int w, int h) {
  // Rows are padded to a multiple of four bytes; for example, w = 5 gives 15 + 3 = 18, and the
  // mask gives 16.
  const std::uint32_t stride = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
  std::string head = "BM";
  // File size: the 54-byte header (14 file bytes plus the 40-byte info header) plus every padded
  // row.
  le(head, 54 + stride * static_cast<std::uint32_t>(h), 4);
  // Two reserved 16-bit fields, written as one zero word.
  le(head, 0, 4);
  le(head, 54, 4);
  le(head, 40, 4);
  le(head, static_cast<std::uint32_t>(w), 4);
  le(head, static_cast<std::uint32_t>(h), 4);  // bottom-up
  // One plane, 24 bits per pixel.
  le(head, 1, 2);
  le(head, 24, 2);
  // Compression, image size, two resolutions and two colour counts, all zero.
  for (int i = 0; i < 6; ++i)
    le(head, 0, 4);
  std::fwrite(head.data(), 1, head.size(), f);
  // The padding bytes past w * 3 are never overwritten, so they stay zero.
  std::vector<unsigned char> row(stride, 0);
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      unsigned char rgb[3];
      pixel(x, y, rgb);
      // BMP stores each pixel as blue, green, red.
      row[static_cast<size_t>(x) * 3] = rgb[2];
      row[static_cast<size_t>(x) * 3 + 1] = rgb[1];
      row[static_cast<size_t>(x) * 3 + 2] = rgb[0];
    }
    std::fwrite(row.data(), 1, stride, f);
  }
  return true;
}

// Appends v as four bytes, most significant first.
void be(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i)
    s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The length counts only the data, while the CRC covers the type and the data.
void png_chunk(FILE* f, const char* type, const std::string& data) {
  std::string c;
  be(c, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  c += body;
  be(c, static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  std::fwrite(c.data(), 1, c.size(), f);
}

bool write_png(FILE* f, int w, int h) {
  std::fwrite("\x89PNG\r\n\x1a\n", 1, 8, f);
  std::string ihdr;
  be(ihdr, static_cast<std::uint32_t>(w));
  be(ihdr, static_cast<std::uint32_t>(h));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  png_chunk(f, "IHDR", ihdr);
  z_stream z{};
  // Level 1 favours speed over size.
  deflateInit(&z, 1);
  // Each row starts with a filter byte; out takes up to 1 MiB of deflate output per call.
  std::vector<unsigned char> row(static_cast<size_t>(w) * 3 + 1), out(1 << 20);
  // The extra pass at y == h feeds no row and finishes the stream with Z_FINISH.
  for (int y = 0; y <= h; ++y) {
    if (y < h) {
      row[0] = 0;
      for (int x = 0; x < w; ++x)
        pixel(x, y, &row[1 + static_cast<size_t>(x) * 3]);
      z.next_in = row.data();
      z.avail_in = static_cast<uInt>(row.size());
    }
    // A completely filled out buffer means more output may be pending, so deflate runs again; each
    // nonempty piece becomes its own IDAT chunk.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, y < h ? Z_NO_FLUSH : Z_FINISH);
      const size_t n = out.size() - z.avail_out;
      if (n)
        png_chunk(f, "IDAT", std::string(reinterpret_cast<char*>(out.data()), n));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  png_chunk(f, "IEND", "");
  return true;
}

// GIF with literal codes only: a clear code before the table would widen
// the codes past 9 bits, so every code is one pixel.
bool write_gif(FILE* f, int w, int h) {
  std::string head = "GIF89a";
  le(head, static_cast<std::uint32_t>(w), 2);
  le(head, static_cast<std::uint32_t>(h), 2);
  head += '\xF7';  // global table of 256 colours
  // Background colour index 0, no aspect ratio.
  head += '\0';
  head += '\0';
  for (int i = 0; i < 256; ++i) {
    head += static_cast<char>(60 + (i * 53) % 190);
    head += static_cast<char>(60 + (i * 71) % 190);
    head += static_cast<char>(60 + (i * 37) % 190);
  }
  head += ',';
  le(head, 0, 2);
  le(head, 0, 2);
  le(head, static_cast<std::uint32_t>(w), 2);
  le(head, static_cast<std::uint32_t>(h), 2);
  // No local colour table, not interlaced.
  head += '\0';
  // Size 8 makes 256 the clear code and 257 the end code, with codes starting at 9 bits.
  head += '\x08';  // minimum code size
  std::fwrite(head.data(), 1, head.size(), f);
  std::string block;
  std::uint32_t bits = 0;
  int nbits = 0;
  // Writes sub-blocks of at most 255 bytes, each preceded by its length; with all false it writes
  // only full sub-blocks and keeps the rest.
  auto flush_block = [&](bool all) {
    while (block.size() >= 255 || (all && !block.empty())) {
      const size_t n = block.size() < 255 ? block.size() : 255;
      std::fputc(static_cast<int>(n), f);
      std::fwrite(block.data(), 1, n, f);
      block.erase(0, n);
    }
  };
  // Packs 9-bit codes, lowest bit first; for example, code 256 emits byte 0 and leaves one set bit
  // in bits.
  auto code = [&](unsigned c) {
    bits |= c << nbits;
    nbits += 9;
    while (nbits >= 8) {
      block += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      nbits -= 8;
    }
    if (block.size() >= 255)
      flush_block(false);
  };
  // After a clear, the decoder's table starts at 258 and gains at most 199 entries before the next
  // clear, reaching 457, below the 512 that would need 10 bits.
  int since_clear = 0;
  code(256);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (++since_clear > 200) {
        code(256);
        since_clear = 1;
      }
      code(index_of(x, y));
    }
  code(257);
  // The remaining bits (fewer than 8) go out as a final byte, zero above them.
  if (nbits > 0)
    block += static_cast<char>(bits & 0xFF);
  flush_block(true);
  // A zero-length sub-block ends the image data, and ';' ends the file.
  std::fputc(0, f);
  std::fputc(';', f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: big_picture_file jpeg|bmp|png|gif WIDTH HEIGHT OUT\n");
    return 2;
  }
  const std::string format = argv[1];
  // atoi returns 0 for text that is not a number, so the check below rejects it.
  const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  FILE* f = std::fopen(argv[4], "wb");
  if (!f || w <= 0 || h <= 0)
    return 2;
  bool ok = false;
  // An unknown format leaves ok false, so the program exits with 1.
  if (format == "jpeg")
    ok = write_jpeg(f, w, h);
  else if (format == "bmp")
    ok = write_bmp(f, w, h);
  else if (format == "png")
    ok = write_png(f, w, h);
  else if (format == "gif")
    ok = write_gif(f, w, h);
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
