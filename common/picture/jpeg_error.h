// libjpeg's errors turned into a jump back to the caller's frame, for the
// decoder and the encoder: every libjpeg call is made inside a function
// whose frame holds nothing that needs a destructor.
#pragma once

#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>

namespace picture {

struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  // A Huffman decoder needed data past the end of its segment (a file cut
  // short, a segment ended early) and went on with grey.
  bool segment_ended = false;
  // The file ended before its end marker. A Huffman decoder reads ahead,
  // so this also comes when only the end marker is missing.
  bool file_ended = false;
};

[[noreturn]] inline void jpeg_on_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings stay quiet; the ones that tell of missing data are noted.
inline void jpeg_on_message(j_common_ptr cinfo, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (level >= 0)
    return;  // trace messages
  ++errors->pub.num_warnings;
  errors->segment_ended |= errors->pub.msg_code == JWRN_HIT_MARKER;
  errors->file_ended |= errors->pub.msg_code == JWRN_JPEG_EOF;
}

// Points `cinfo`'s error handling at `errors`.
template <class Info>
void use_jpeg_errors(Info& cinfo, JpegErrors& errors) {
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = jpeg_on_error;
  errors.pub.emit_message = jpeg_on_message;
}

}  // namespace picture
