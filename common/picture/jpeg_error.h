// libjpeg's errors turned into a jump back to the caller's frame, for the
// decoder and the encoder: every libjpeg call is made inside a function
// whose frame holds nothing that needs a destructor.
#pragma once

#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>

namespace picture {

struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] inline void jpeg_on_error(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

inline void jpeg_on_message(j_common_ptr) {}  // warnings (a file cut short) stay quiet

// Points `cinfo`'s error handling at `errors`.
template <class Info>
void use_jpeg_errors(Info& cinfo, JpegErrors& errors) {
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = jpeg_on_error;
  errors.pub.output_message = jpeg_on_message;
}

}  // namespace picture
