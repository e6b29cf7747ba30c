// Tormelin-Werkstatt in the browser: writes a show as a web page, the very
// page tormelin-pack --web writes for the same parts (the player's template
// with the show's settings as JSON, the picture and the tune in base64, and
// a Content-Security-Policy that lets it load nothing), and reads such a
// page back.
(function (root) {
  'use strict';

  const Rules = typeof module === 'object' && module.exports ? require('./rules.js') : root.TormelinRules;

  const CHUNK = 3 * 8192;  // bytes per base64 piece (a multiple of 3: pieces join without padding)
  // The picture's and the tune's base64 go into the page in elements of at
  // most this many characters (a multiple of the pieces above): some engines
  // read one long element's text in a time that grows with the square of
  // its length.
  const ELEMENT_CHARS = 1 << 20;

  // `bytes` in base64, as pieces that join to the whole.
  function base64Pieces(bytes) {
    const pieces = [];
    for (let at = 0; at < bytes.length; at += CHUNK) {
      pieces.push(btoa(String.fromCharCode.apply(null, bytes.subarray(at, at + CHUNK))));
    }
    return pieces;
  }

  function fromBase64(text) {
    const clean = text.replace(/\s+/g, '');
    const out = new Uint8Array(Math.floor(clean.length * 3 / 4));
    let n = 0;
    const step = 4 * 8192;
    for (let at = 0; at < clean.length; at += step) {
      const part = atob(clean.slice(at, at + step));
      for (let k = 0; k < part.length; ++k) out[n++] = part.charCodeAt(k);
    }
    return out.subarray(0, n);
  }

  async function sha256Base64(text) {
    const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
    return btoa(String.fromCharCode.apply(null, new Uint8Array(digest)));
  }

  // The policy of a page whose script and style are these texts.
  async function policy(script, style) {
    return "default-src 'none'; script-src 'sha256-" + await sha256Base64(script) +
           "'; style-src 'sha256-" + await sha256Base64(style) +
           "'; img-src data: blob:; media-src data: blob:";
  }

  // The page's settings block. `show`: kind ('wide'/'tall'), start ('K'/'A'),
  // picture {type, width, height} as it is in the page, original {width,
  // height} when the show's own picture is larger (else null), spots (ten
  // {used, x, y, text} in the page picture's pixels), sound ({seconds,
  // delay} or null), version.
  function settings(show) {
    const n = Rules.number;
    let j = '{"kind":"' + (show.kind === 'tall' ? 'tall' : 'wide') + '"';
    j += ',"start":"' + show.start + '"';
    j += ',"picture":{"type":"' + show.picture.type + '","width":' + show.picture.width +
         ',"height":' + show.picture.height + '}';
    j += ',"original":' + (show.original ? '{"width":' + show.original.width + ',"height":' +
                           show.original.height + '}' : 'null');
    const used = show.spots.some((s) => s.used);
    j += ',"hotspotButton":' + (used ? 'true' : 'false');
    const listed = show.spots.map((s, k) => ({ s, k })).filter(({ s }) => s.used && s.text !== '');
    j += ',"hotspots":[' + listed.map(({ s, k }) =>
      '{"n":' + (k + 1) + ',"x":' + n(s.x) + ',"y":' + n(s.y) + ',"text":' + Rules.jsonString(s.text) + '}'
    ).join(',') + ']';
    j += ',"sound":' + (show.sound ? '{"type":"audio/mpeg","seconds":' + n(show.sound.seconds) +
                        ',"delay":' + n(show.sound.delay) + '}' : 'null');
    j += ',"version":' + Rules.jsonString(show.version) + '}';
    return j;
  }

  // The template with each of its places filled, in the template's order.
  // Every place must be there exactly once.
  function fill(page, fills) {
    const pieces = [];
    const used = new Map();
    let from = 0;
    for (let at = page.indexOf('@'); at >= 0; at = page.indexOf('@', at + 1)) {
      for (const [name, value] of fills) {
        if (!page.startsWith(name, at)) continue;
        pieces.push(page.slice(from, at));
        if (Array.isArray(value)) pieces.push(...value); else pieces.push(value);
        used.set(name, (used.get(name) || 0) + 1);
        from = at + name.length;
        at = from - 1;
        break;
      }
    }
    pieces.push(page.slice(from));
    for (const [name] of fills) {
      if (used.get(name) !== 1) throw new Error('the page template is broken at ' + name);
    }
    return pieces;
  }

  // Base64 pieces of `bytes` for the element with that id: after every
  // ELEMENT_CHARS characters the element ends and one more of that class
  // begins.
  function elementPieces(bytes, id) {
    const between = '<\/script><script type="text/plain" class="' + id + '">';
    const pieces = [];
    const perElement = ELEMENT_CHARS / (CHUNK / 3 * 4);
    base64Pieces(bytes).forEach((piece, k) => {
      if (k > 0 && k % perElement === 0) pieces.push(between);
      pieces.push(piece);
    });
    return pieces;
  }

  // The page's text as pieces (strings) that join to the whole: `templates`
  // {page, style, script} are the player's files; `show` as for settings(),
  // with picture.bytes, for a tune sound.mp3, and the picture's preview
  // (preview.js) as preview, when it has one.
  async function write(templates, show) {
    const csp = await policy(templates.script, templates.style);
    return fill(templates.page, [
      ['@CSP@', csp], ['@STYLE@', templates.style], ['@SCRIPT@', templates.script],
      ['@SHOW@', settings(show)], ['@PREVIEW@', show.preview ? base64Pieces(show.preview) : ''],
      ['@PICTURE@', elementPieces(show.picture.bytes, 'picture')],
      ['@SOUND@', show.sound ? elementPieces(show.sound.mp3, 'tune') : ''],
    ]);
  }

  // The text of the element that starts with `opening`, null when none.
  function elementText(page, opening) {
    const at = page.indexOf(opening);
    if (at < 0) return null;
    const from = at + opening.length;
    const to = page.indexOf('<\/script>', from);
    return to < 0 ? null : page.slice(from, to);
  }

  // The text of the element with that id and of the pieces after it (pages
  // written before there were pieces have the one element).
  function piecesText(page, id) {
    const first = elementText(page, 'id="' + id + '">');
    if (first === null) return null;
    const next = '<\/script><script type="text/plain" class="' + id + '">';
    const texts = [first];
    let at = page.indexOf('id="' + id + '">') + ('id="' + id + '">').length + first.length;
    while (page.startsWith(next, at)) {
      const from = at + next.length;
      const to = page.indexOf('<\/script>', from);
      if (to < 0) break;
      texts.push(page.slice(from, to));
      at = to;
    }
    return texts.join('');
  }

  function isPage(bytes) {
    const head = String.fromCharCode.apply(null, bytes.subarray(0, 15));
    return head.toLowerCase() === '<!doctype html>';
  }

  // A show read back from a page written by a Tormelin maker; null when the
  // page is none. Hotspots with a text come back placed, the rest free.
  function read(page) {
    const json = elementText(page, 'id="show">');
    const picture = piecesText(page, 'picture');
    const tune = piecesText(page, 'tune');
    if (json === null || picture === null || tune === null) return null;
    let show;
    try { show = JSON.parse(json); } catch (e) { return null; }
    if (!show || typeof show !== 'object') return null;
    const spots = [];
    for (let k = 0; k < Rules.SLOTS; ++k) spots.push({ used: false, x: 0, y: 0, text: '' });
    const list = show.hotspotButton && Array.isArray(show.hotspots) ? show.hotspots : [];
    for (const h of list) {
      const n = h && Number(h.n);
      if (!Number.isInteger(n) || n < 1 || n > Rules.SLOTS || typeof h.text !== 'string') continue;
      const x = Number(h.x), y = Number(h.y);
      spots[n - 1] = { used: true, x: Number.isFinite(x) ? x : 0, y: Number.isFinite(y) ? y : 0, text: h.text };
    }
    const bytes = fromBase64(picture);
    if (bytes.length === 0) return null;
    return {
      kind: show.kind === 'tall' ? 'tall' : 'wide',
      start: show.start === 'A' ? 'A' : 'K',
      picture: bytes,
      original: show.original && show.original.width > 0 ? { width: show.original.width, height: show.original.height } : null,
      spots,
      sound: tune.trim() ? { mp3: fromBase64(tune), seconds: Number(show.sound && show.sound.seconds) || 0,
                             delay: Number(show.sound && show.sound.delay) || 0 } : null,
    };
  }

  const api = { write, read, settings, policy, fill, isPage, base64Pieces, fromBase64 };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.TormelinPage = api;
})(typeof self !== 'undefined' ? self : globalThis);
