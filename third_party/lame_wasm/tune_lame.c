/* LAME for the maker page: one encoder of 16-bit stereo at the tune's rate,
   set up as the native packer sets up its own (tune_settings.h), with the
   LAME tag that tells the gapless player the encoder's delay and padding.
   The page writes samples into the input buffer, encodes them and reads the
   bytes from the output buffer; at the end it flushes and asks for the tag
   frame, which takes the place of the first frame written. */
#include <stdlib.h>

#include <emscripten.h>

#include "lame.h"
#include "tune_settings.h"

static lame_global_flags* flags;
static short* input;
static int input_frames;
static unsigned char* output;
static int output_size;

/* LAME's worst case for `frames` frames, with room for a flush. */
static int output_for(int frames) { return frames + frames / 4 + 7200; }

static int reserve(int frames) {
  if (frames <= input_frames)
    return 0;
  short* in = realloc(input, (size_t)frames * TORMELIN_TUNE_CHANNELS * sizeof *input);
  if (!in)
    return -1;
  input = in;
  unsigned char* out = realloc(output, (size_t)output_for(frames));
  if (!out)
    return -1;
  output = out;
  input_frames = frames;
  output_size = output_for(frames);
  return 0;
}

EMSCRIPTEN_KEEPALIVE void tune_lame_close(void) {
  if (flags)
    lame_close(flags);
  flags = NULL;
}

/* 0 when the encoder is ready for a new tune. */
EMSCRIPTEN_KEEPALIVE int tune_lame_open(void) {
  tune_lame_close();
  if (reserve(TORMELIN_TUNE_BLOCK_FRAMES) != 0)
    return -1;
  flags = lame_init();
  if (!flags)
    return -1;
  lame_set_in_samplerate(flags, TORMELIN_TUNE_RATE_HZ);
  lame_set_num_channels(flags, TORMELIN_TUNE_CHANNELS);
  lame_set_VBR(flags, TORMELIN_TUNE_LAME_VBR);
  lame_set_VBR_q(flags, TORMELIN_TUNE_LAME_VBR_QUALITY);
  lame_set_bWriteVbrTag(flags, 1);
  lame_set_write_id3tag_automatic(flags, 0);
  if (lame_init_params(flags) < 0) {
    tune_lame_close();
    return -1;
  }
  return 0;
}

/* Where the page puts up to `frames` interleaved frames; NULL when there is
   no memory for them. */
EMSCRIPTEN_KEEPALIVE short* tune_lame_input(int frames) {
  return reserve(frames) == 0 ? input : NULL;
}

EMSCRIPTEN_KEEPALIVE unsigned char* tune_lame_output(void) { return output; }

/* Encodes `frames` frames from the input buffer; the number of bytes now in
   the output buffer, or below 0 when LAME failed. */
EMSCRIPTEN_KEEPALIVE int tune_lame_encode(int frames) {
  if (!flags || frames > input_frames)
    return -1;
  return lame_encode_buffer_interleaved(flags, input, frames, output, output_size);
}

/* The last frames into the output buffer: their bytes, or below 0. */
EMSCRIPTEN_KEEPALIVE int tune_lame_flush(void) {
  if (!flags)
    return -1;
  return lame_encode_flush(flags, output, output_size);
}

/* The tag frame (after the flush) into the output buffer: its bytes, or 0. */
EMSCRIPTEN_KEEPALIVE int tune_lame_tag(void) {
  if (!flags)
    return 0;
  const size_t n = lame_get_lametag_frame(flags, output, (size_t)output_size);
  return n <= (size_t)output_size ? (int)n : 0;
}
