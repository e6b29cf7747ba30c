// Tormelin-Werkstatt in the browser: the rules a show's parts follow, and
// the way a show page writes its numbers and texts. The same rules as the
// desktop Werkstatt and tormelin-pack apply (their C++ twins are in
// common/show and werkstatt/show_model); a test writes the same show with
// both and compares the bytes.
//
// No page elements here: the model, the writer and the tests use it alike.
(function (root) {
  'use strict';

  const SLOTS = 10;                   // hotspot slots of a show
  const WEB_MAX_PIXELS = 30000000;    // a page carries pictures of at most this many pixels
  const MAX_PICTURE_PIXELS = 250000000;  // the viewers read pictures of at most this many
  const MARKERS = ['{*pano*}', '{*hotspots*}', '{*pano_sound*}'];

  // ---- texts -------------------------------------------------------------

  // Quoted as the Werkstatt quotes a file's name.
  function quoted(name) { return '\u201E' + name + '\u201C'; }

  // The first package marker found in `text` (a string of any kind, or
  // bytes as a Uint8Array), '' when none.
  function findAnyMarker(data) {
    for (const m of MARKERS) {
      if (typeof data === 'string' ? data.includes(m) : indexOfAscii(data, m) >= 0) return m;
    }
    return '';
  }

  function indexOfAscii(bytes, text, from) {
    const first = text.charCodeAt(0);
    const last = bytes.length - text.length;
    for (let at = bytes.indexOf(first, from || 0); at >= 0 && at <= last; at = bytes.indexOf(first, at + 1)) {
      let k = 1;
      while (k < text.length && bytes[at + k] === text.charCodeAt(k)) ++k;
      if (k === text.length) return at;
    }
    return -1;
  }

  // Why `text` cannot be a hotspot's text (German), '' when it can.
  function textRefusal(text) {
    if (/[|#]/.test(text)) {
      return 'Die Zeichen | und # kann eine Show nicht tragen: sie trennen die Hotspots im Paket.';
    }
    const m = findAnyMarker(text);
    if (m) return 'Der Text ' + m + ' ist eine Marke des Pakets und kann nicht Teil eines Hotspots sein.';
    return '';
  }

  // ---- sizes -------------------------------------------------------------

  // A picture taller than wide is a tall show.
  function kindFor(width, height) { return height > width ? 'tall' : 'wide'; }

  // The size a picture goes into a page at: at most WEB_MAX_PIXELS, the
  // sides scaled alike and rounded down.
  function webSize(width, height) {
    const pixels = width * height;
    if (pixels <= WEB_MAX_PIXELS) return { width, height };
    const f = Math.sqrt(WEB_MAX_PIXELS / pixels);
    return { width: Math.max(1, Math.trunc(width * f)), height: Math.max(1, Math.trunc(height * f)) };
  }

  // ---- how a page writes numbers and texts -----------------------------

  // A number as C++'s std::to_chars writes a double: the shortest digits
  // that read back the same, in fixed or scientific notation, whichever
  // is shorter (fixed when both are as long).
  function number(v) {
    if (!Number.isFinite(v)) return '0';
    if (v === 0) return Object.is(v, -0) ? '-0' : '0';
    const [mantissa, expText] = v.toExponential().split('e');
    const exp = Number(expText);
    const sign = v < 0 ? '-' : '';
    const digits = mantissa.replace('-', '').replace('.', '');
    const sci = sign + digits[0] + (digits.length > 1 ? '.' + digits.slice(1) : '') + 'e' +
                (exp < 0 ? '-' : '+') + String(Math.abs(exp)).padStart(2, '0');
    let fixed;
    // Fixed notation writes a whole number's exact digits, past the
    // shortest ones too.
    if (exp >= digits.length - 1) fixed = BigInt(Math.abs(v)).toString();
    else if (exp >= 0) fixed = digits.slice(0, exp + 1) + '.' + digits.slice(exp + 1);
    else fixed = '0.' + '0'.repeat(-exp - 1) + digits;
    fixed = sign + fixed;
    return fixed.length <= sci.length ? fixed : sci;
  }

  // `text` as a JSON string that stays inside a script element: quotes,
  // backslashes, control characters, <, >, &, U+2028 and U+2029 escaped.
  function jsonString(text) {
    let out = '"';
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      if (c === 0x22 || c === 0x5C) out += '\\' + text[i];
      else if (c < 0x20 || c === 0x3C || c === 0x3E || c === 0x26 || c === 0x2028 || c === 0x2029) {
        out += '\\u' + c.toString(16).padStart(4, '0');
      } else out += text[i];
    }
    return out + '"';
  }

  const api = {
    SLOTS, WEB_MAX_PIXELS, MAX_PICTURE_PIXELS, MARKERS,
    quoted, findAnyMarker, indexOfAscii, textRefusal, kindFor, webSize, number, jsonString,
  };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.TormelinRules = api;
})(typeof self !== 'undefined' ? self : globalThis);
