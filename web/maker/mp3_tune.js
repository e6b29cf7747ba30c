// What an MP3 file tells of its gapless playing, as the native packer reads
// it (common/media/web_tune.cpp): the LAME tag (written by LAME and FFmpeg)
// after a Xing or Info header in the first frame, and how many samples a
// decoder that honours it plays. Held to the native side by a test.
var TormelinMp3 = (function () {
  "use strict";

  var RATES = [44100, 48000, 32000];
  // Layer III bit rates in kbit/s: MPEG-1, and MPEG-2 and 2.5.
  var KBITS_1 = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320];
  var KBITS_2 = [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160];

  function ascii(b, at, n) {
    return at + n <= b.length ? String.fromCharCode.apply(null, b.subarray(at, at + n)) : "";
  }

  // Where the first MPEG audio frame starts: after an ID3v2 tag, if any.
  function firstFrame(b) {
    if (b.length >= 10 && ascii(b, 0, 3) === "ID3") {
      var size = (b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f);
      return 10 + size + ((b[5] & 0x10) ? 10 : 0);
    }
    return 0;
  }

  // A Layer III frame header at `at`: {version, rate, mono, samples, bytes};
  // bytes is 0 for the free format. Null when there is none.
  function header(b, at) {
    if (at + 4 > b.length || b[at] !== 0xff || (b[at + 1] & 0xe0) !== 0xe0) return null;
    var version = (b[at + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    var layer = (b[at + 1] >> 1) & 3;    // 1: layer III
    var rateIndex = (b[at + 2] >> 2) & 3;
    var bitIndex = b[at + 2] >> 4;
    if (version === 1 || layer !== 1 || rateIndex === 3 || bitIndex === 15) return null;
    var rate = RATES[rateIndex] >> (version === 3 ? 0 : version === 2 ? 1 : 2);
    var kbits = (version === 3 ? KBITS_1 : KBITS_2)[bitIndex];
    var padding = (b[at + 2] >> 1) & 1;
    var perFrame = version === 3 ? 144000 : 72000;
    return {
      version: version,
      rate: rate,
      mono: (b[at + 3] >> 6) === 3,
      samples: version === 3 ? 1152 : 576,
      bytes: kbits ? Math.floor(perFrame * kbits / rate) + padding : 0,
    };
  }

  // {rate, delay, padding, frames} of the first frame's tag (frames: the
  // Xing header's count of frames, or -1 where it has none), or null.
  function gaplessTag(b) {
    var at = firstFrame(b);
    var h = header(b, at);
    if (!h) return null;
    var sideInfo = h.version === 3 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17);
    var tag = at + 4 + sideInfo;
    var name = ascii(b, tag, 4);
    if (tag + 8 > b.length || (name !== "Xing" && name !== "Info")) return null;
    var flags = b[tag + 4] << 24 | b[tag + 5] << 16 | b[tag + 6] << 8 | b[tag + 7];
    var lame = tag + 8;
    var frames = -1;
    if (flags & 1 && lame + 4 <= b.length)
      frames = ((b[lame] << 24) >>> 0) + (b[lame + 1] << 16 | b[lame + 2] << 8 | b[lame + 3]);
    // Frames, bytes, table of contents, quality: each there when its flag is.
    [[1, 4], [2, 4], [4, 100], [8, 4]].forEach(function (field) {
      if (flags & field[0]) lame += field[1];
    });
    if (lame + 24 > b.length) return null;
    var encoder = ascii(b, lame, 4);
    if (encoder !== "LAME" && encoder !== "Lavf" && encoder !== "Lavc") return null;
    return {
      rate: h.rate,
      delay: b[lame + 21] << 4 | b[lame + 22] >> 4,
      padding: (b[lame + 22] & 0x0f) << 8 | b[lame + 23],
      frames: frames,
      at: at,
      samplesPerFrame: h.samples,
      tagBytes: h.bytes,
    };
  }

  // The audio frames after the tag frame, each header like the first (same
  // version and rate), up to the first place that holds none.
  function audioFrames(b, tag) {
    var first = header(b, tag.at);
    var count = 0;
    for (var at = tag.at + tag.tagBytes; ; ++count) {
      var h = header(b, at);
      if (!h || !h.bytes || h.version !== first.version || h.rate !== first.rate ||
          at + h.bytes > b.length)
        return count;
      at += h.bytes;
    }
  }

  // How many samples (per channel) a gapless decoder plays from an MP3 with
  // the tag `tag`: the frames' samples without the encoder's delay and
  // padding, and no more frames than the tag counts.
  function playedSamples(b, tag) {
    if (!tag.tagBytes) return 0;
    var decoderDelay = TormelinTuneSettings.decoder_delay;
    var have = audioFrames(b, tag) * tag.samplesPerFrame;
    var end = have;
    if (tag.frames >= 0)
      end = Math.min(have, tag.frames * tag.samplesPerFrame - tag.padding + decoderDelay);
    return Math.max(0, end - tag.delay - decoderDelay);
  }

  // Whether the bytes begin (after an ID3v2 tag) with two MPEG audio frames
  // in a row, as an MP3 file does.
  function looksLikeMp3(b) {
    var at = firstFrame(b);
    var h = header(b, at);
    if (!h) return false;
    if (!h.bytes) return true;  // the free format: no length to check
    var next = header(b, at + h.bytes);
    return next !== null || at + h.bytes === b.length;
  }

  return {
    gaplessTag: gaplessTag,
    playedSamples: playedSamples,
    looksLikeMp3: looksLikeMp3,
  };
})();
