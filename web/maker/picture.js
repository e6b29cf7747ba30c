// Tormelin-Werkstatt in the browser: what a picture file is, read from its
// bytes alone (no decoding): its kind, its size as it is seen (a JPEG's
// orientation tag turns it), whether the viewers can read it, and why a
// browser would show it otherwise than the viewers do, in which case the
// page gets it made anew.
(function (root) {
  'use strict';

  const Rules = typeof module === 'object' && module.exports ? require('./rules.js') : root.TormelinRules;

  const be16 = (b, at) => (b[at] << 8) | b[at + 1];
  const le16 = (b, at) => b[at] | (b[at + 1] << 8);
  const be32 = (b, at) => ((b[at] << 24) >>> 0) + ((b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]);
  const le32 = (b, at) => (b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) + ((b[at + 3] << 24) >>> 0);
  const ascii = (b, at, n) => String.fromCharCode.apply(null, b.subarray(at, at + n));

  // The orientation tag (1..8) of an Exif segment's TIFF data, 1 when none.
  function exifOrientation(b, from, to) {
    if (to - from < 8) return 1;
    const little = ascii(b, from, 2) === 'II';
    if (!little && ascii(b, from, 2) !== 'MM') return 1;
    const u16 = (at) => (little ? le16(b, at) : be16(b, at));
    const u32 = (at) => (little ? le32(b, at) : be32(b, at));
    const ifd = from + u32(from + 4);
    if (ifd + 2 > to) return 1;
    const count = u16(ifd);
    for (let k = 0; k < count; ++k) {
      const e = ifd + 2 + 12 * k;
      if (e + 12 > to) break;
      if (u16(e) === 0x0112) {
        const v = u16(e + 8);
        return v >= 1 && v <= 8 ? v : 1;
      }
    }
    return 1;
  }

  // Walks a JPEG's segments. Returns what its header says and whether its
  // data reach the end marker.
  function readJpeg(b) {
    const j = { width: 0, height: 0, precision: 0, components: 0, sof: -1, orientation: 1,
                profile: false, ended: false };
    let at = 2;
    while (at + 2 <= b.length) {
      if (b[at] !== 0xFF) return j;  // lost: no marker where one belongs
      const m = b[at + 1];
      if (m === 0xFF) { ++at; continue; }  // fill byte
      if (m === 0xD9) { j.ended = true; return j; }
      if (m === 0x01 || (m >= 0xD0 && m <= 0xD7)) { at += 2; continue; }
      if (at + 4 > b.length) return j;
      const length = be16(b, at + 2);
      const seg = at + 4, end = Math.min(at + 2 + length, b.length);
      if (length < 2) return j;
      if (m === 0xE1 && ascii(b, seg, 6) === 'Exif\0\0' && j.orientation === 1) {
        j.orientation = exifOrientation(b, seg + 6, end);
      } else if (m === 0xE2 && ascii(b, seg, 12) === 'ICC_PROFILE\0') {
        j.profile = true;
      } else if (m >= 0xC0 && m <= 0xCF && m !== 0xC4 && m !== 0xC8 && m !== 0xCC && j.sof < 0) {
        j.sof = m;
        j.precision = b[seg];
        j.height = be16(b, seg + 1);
        j.width = be16(b, seg + 3);
        j.components = b[seg + 5];
      }
      at += 2 + length;
      if (m === 0xDA) {
        // Entropy-coded data: up to the next marker that is no stuffed
        // byte and no restart.
        while (at + 1 < b.length) {
          at = b.indexOf(0xFF, at);
          if (at < 0 || at + 1 >= b.length) return j;
          const n = b[at + 1];
          if (n === 0x00 || n === 0xFF || (n >= 0xD0 && n <= 0xD7)) { at += n === 0xFF ? 1 : 2; continue; }
          break;
        }
      }
    }
    return j;
  }

  // Why a browser shows a PNG otherwise than the viewers (which draw it
  // opaque over black and apply only a colour profile).
  function pngDifference(b) {
    if (b.length < 33) return 'a PNG without its header';
    const colourType = b[25];
    if (colourType === 4 || colourType === 6) return 'transparency';
    for (let at = 8; at + 8 <= b.length;) {
      const length = be32(b, at);
      const type = ascii(b, at + 4, 4);
      if (type === 'IDAT' || type === 'IEND') break;
      if (type === 'iCCP') return 'a colour profile';
      if (type === 'gAMA' || type === 'cHRM') return 'a gamma or chromaticity chunk';
      if (type === 'tRNS') return 'transparency';
      if (type === 'acTL') return 'animation';
      if (length > b.length - at - 8) break;
      at += 12 + length;
    }
    return '';
  }

  // A GIF's pictures and whether its first one has a transparent colour.
  function gifDifference(b) {
    let at = 13;
    if (b[10] & 0x80) at += 3 << ((b[10] & 7) + 1);
    let images = 0, transparent = false, nextTransparent = false;
    const skipBlocks = () => {
      while (at < b.length && b[at] !== 0) at += b[at] + 1;
      ++at;
    };
    while (at < b.length && b[at] !== 0x3B) {
      if (b[at] === 0x21) {
        if (b[at + 1] === 0xF9 && b[at + 2] >= 4) nextTransparent = (b[at + 3] & 1) === 1;
        at += 2;
        skipBlocks();
      } else if (b[at] === 0x2C) {
        if (images === 0) transparent = nextTransparent;
        ++images;
        const packed = b[at + 9];
        at += 10;
        if (packed & 0x80) at += 3 << ((packed & 7) + 1);
        ++at;  // the LZW code size
        skipBlocks();
        nextTransparent = false;
      } else break;
    }
    if (images > 1) return 'animation';
    return transparent ? 'transparency' : '';
  }

  // What `bytes` are as a show's picture:
  //   format      'jpeg', 'png', 'gif', 'bmp' or '' (no picture of these)
  //   type        its MIME type
  //   width, height   as it is seen (turned by a JPEG's orientation tag)
  //   problem     '' when the viewers read it, else 'NotPicture', 'TooLarge',
  //               'CutShort' (a JPEG whose data end early) or 'JpegUndecoded'
  //   difference  why a browser shows it otherwise than the viewers ('' when
  //               it does not): then the page gets it made anew
  //   marker      a package marker inside it ('' when none)
  function inspect(b) {
    const r = { format: '', type: '', width: 0, height: 0, problem: 'NotPicture', difference: '',
                marker: Rules.findAnyMarker(b) };
    if (b.length >= 4 && b[0] === 0xFF && b[1] === 0xD8) {
      const j = readJpeg(b);
      r.format = 'jpeg';
      r.type = 'image/jpeg';
      const turned = j.orientation >= 5;
      r.width = turned ? j.height : j.width;
      r.height = turned ? j.width : j.height;
      const decodable = [0xC0, 0xC1, 0xC2, 0xC9, 0xCA].includes(j.sof) && j.precision === 8 &&
                        [1, 3, 4].includes(j.components) && j.width > 0 && j.height > 0;
      if (j.sof < 0) r.problem = 'NotPicture';
      else if (!decodable) r.problem = 'JpegUndecoded';
      else if (r.width * r.height > Rules.MAX_PICTURE_PIXELS) r.problem = 'TooLarge';
      else if (!j.ended) r.problem = 'CutShort';
      else r.problem = '';
      if (j.components === 4) r.difference = 'CMYK colours';
      else if (j.profile) r.difference = 'a colour profile';
      else if (j.orientation !== 1) r.difference = 'an orientation tag';
      else if (j.sof === 0xC9 || j.sof === 0xCA) r.difference = 'arithmetic coding';
    } else if (b.length >= 33 && be32(b, 0) === 0x89504E47 && be32(b, 4) === 0x0D0A1A0A &&
               ascii(b, 12, 4) === 'IHDR') {
      Object.assign(r, { format: 'png', type: 'image/png', width: be32(b, 16), height: be32(b, 20) });
      r.difference = pngDifference(b);
    } else if (b.length >= 13 && (ascii(b, 0, 6) === 'GIF87a' || ascii(b, 0, 6) === 'GIF89a')) {
      Object.assign(r, { format: 'gif', type: 'image/gif', width: le16(b, 6), height: le16(b, 8) });
      r.difference = gifDifference(b);
    } else if (b.length >= 26 && ascii(b, 0, 2) === 'BM') {
      const os2 = le32(b, 14) === 12;
      const height = os2 ? le16(b, 20) : Math.abs(le32(b, 22) | 0);
      Object.assign(r, { format: 'bmp', type: 'image/bmp', width: os2 ? le16(b, 18) : le32(b, 18) | 0, height });
      r.difference = 'a BMP picture';
    }
    if (r.format && r.format !== 'jpeg') {
      if (!(r.width > 0 && r.height > 0)) r.problem = 'NotPicture';
      else r.problem = r.width * r.height > Rules.MAX_PICTURE_PIXELS ? 'TooLarge' : '';
    }
    return r;
  }

  // Why a picture file cannot be a show's picture, in German; '' when it can.
  function refusal(name, info) {
    const q = Rules.quoted(name);
    if (info.problem === 'NotPicture') {
      return q + ' ist weder ein Bild, das die Viewer zeigen können (JPEG, PNG, GIF oder BMP bis ' +
             '250 Megapixel), noch eine Show.';
    }
    if (info.problem === 'TooLarge') return q + ' ist größer, als die Viewer lesen (250 Megapixel).';
    if (info.problem === 'CutShort') {
      return q + ' ist unvollständig: die Daten des Bildes hören vor seinem Ende auf (ein ' +
             'abgebrochenes Herunterladen?), die Viewer zeigten den Rest grau. Bitte das ganze Bild ' +
             'noch einmal holen.';
    }
    if (info.problem === 'JpegUndecoded') return q + ' ist ein JPEG, das die Viewer nicht lesen können.';
    if (info.marker) {
      return q + ' enthält den Text ' + info.marker + ', eine Marke des Pakets: eine Show kann ' +
             'dieses Bild nicht tragen.';
    }
    return '';
  }

  const api = { inspect, refusal, readJpeg };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.TormelinPicture = api;
})(typeof self !== 'undefined' ? self : globalThis);
