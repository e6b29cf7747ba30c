// The browser Werkstatt's parts that need no browser window: the rules, the
// picture inspection, the model with its undo stack and the page writer.
// Run: node --test tests/unit/maker_test.js
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const web = path.join(__dirname, '..', '..', 'web', 'maker');
const Rules = require(path.join(web, 'rules.js'));
const Pictures = require(path.join(web, 'picture.js'));
const { ShowModel } = require(path.join(web, 'model.js'));
const Page = require(path.join(web, 'page_writer.js'));

// ---- fixtures: picture headers made byte by byte ---------------------------

function segment(marker, body) {
  const len = body.length + 2;
  return [0xFF, marker, len >> 8, len & 0xFF, ...body];
}

function ascii(text) { return [...text].map((c) => c.charCodeAt(0)); }

// A JPEG's skeleton: what its header says, then a scan with stuffed bytes
// and a restart marker, then (unless cut) the end marker.
function jpeg({ sof = 0xC0, width = 40, height = 30, components = 3, precision = 8,
                orientation = 0, icc = false, cut = false, extra = [] } = {}) {
  const b = [0xFF, 0xD8];
  if (orientation) {
    // Exif, big-endian TIFF, one entry: orientation.
    b.push(...segment(0xE1, [...ascii('Exif\0\0MM'), 0, 42, 0, 0, 0, 8, 0, 1,
                             0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0]));
  }
  if (icc) b.push(...segment(0xE2, [...ascii('ICC_PROFILE\0'), 1, 1, 0, 0]));
  const comps = [];
  for (let k = 0; k < components; ++k) comps.push(k + 1, 0x11, 0);
  b.push(...segment(sof, [precision, height >> 8, height & 0xFF, width >> 8, width & 0xFF, components, ...comps]));
  b.push(...segment(0xDA, [components, ...Array(2 * components).fill(0), 0, 63, 0]));
  b.push(0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, ...extra);
  if (!cut) b.push(0xFF, 0xD9);
  return Uint8Array.from(b);
}

function png({ width = 50, height = 20, colourType = 2, chunks = [] } = {}) {
  const be = (v) => [v >>> 24, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF];
  const chunk = (type, body) => [...be(body.length), ...ascii(type), ...body, 0, 0, 0, 0];
  return Uint8Array.from([0x89, ...ascii('PNG\r\n\x1a\n'),
    ...chunk('IHDR', [...be(width), ...be(height), 8, colourType, 0, 0, 0]),
    ...chunks.flatMap(([t, body]) => chunk(t, body)), ...chunk('IDAT', [1, 2, 3]), ...chunk('IEND', [])]);
}

// A GIF with `images` pictures; the first transparent when asked.
function gif({ images = 1, transparent = false } = {}) {
  const b = [...ascii('GIF89a'), 7, 0, 5, 0, 0x80, 0, 0, ...Array(6).fill(0)];
  for (let k = 0; k < images; ++k) {
    if (transparent && k === 0) b.push(0x21, 0xF9, 4, 1, 0, 0, 0, 0);
    b.push(0x2C, 0, 0, 0, 0, 7, 0, 5, 0, 0, 2, 2, 0x4C, 0x01, 0);
  }
  b.push(0x3B);
  return Uint8Array.from(b);
}

// ---- rules -----------------------------------------------------------------

test('numbers are written as std::to_chars writes them', () => {
  // The right column is what C++'s to_chars(double) gives.
  const table = [[0, '0'], [120, '120'], [0.1, '0.1'], [123.25, '123.25'], [-0.5, '-0.5'],
    [1e-5, '1e-05'], [0.001, '0.001'], [0.0001, '1e-04'], [100000, '1e+05'], [123456, '123456'],
    [1e16, '1e+16'], [1e21, '1e+21'], [2.5e-7, '2.5e-07'], [3.0040816326530613, '3.0040816326530613'],
    [12345678901234567890, '12345678901234567168'], [1.5e300, '1.5e+300']];
  for (const [v, text] of table) assert.equal(Rules.number(v), text, String(v));
});

test('texts stay inside their script element', () => {
  assert.equal(Rules.jsonString('a"b\\c'), '"a\\"b\\\\c"');
  assert.equal(Rules.jsonString('</script><!--&\u2028\n\u0001'),
    '"\\u003c/script\\u003e\\u003c!--\\u0026\\u2028\\u000a\\u0001"');
  assert.equal(Rules.jsonString('Grüße 😀'), '"Grüße 😀"');
  assert.deepEqual(JSON.parse(Rules.jsonString('<b>x</b> | "q"')), '<b>x</b> | "q"');
});

test('hotspot texts refuse separators and package markers', () => {
  assert.equal(Rules.textRefusal('Gipfel <b>3000 m</b> – schön'), '');
  assert.match(Rules.textRefusal('a|b'), /\| und #/);
  assert.match(Rules.textRefusal('Nr. #3'), /\| und #/);
  assert.match(Rules.textRefusal('x{*hotspots*}y'), /Der Text \{\*hotspots\*\} ist eine Marke/);
});

test('pictures above 30 megapixels go into a page at 30', () => {
  assert.deepEqual(Rules.webSize(6000, 5000), { width: 6000, height: 5000 });
  const s = Rules.webSize(61000, 2000);
  assert.ok(s.width * s.height <= Rules.WEB_MAX_PIXELS);
  assert.deepEqual(s, { width: 30248, height: 991 });  // rounded down, as the packer does
  assert.equal(Rules.kindFor(100, 101), 'tall');
  assert.equal(Rules.kindFor(100, 100), 'wide');
});

// ---- pictures --------------------------------------------------------------

test('what a picture file is, from its bytes', () => {
  const cases = [
    ['plain JPEG', jpeg(), { format: 'jpeg', width: 40, height: 30, problem: '', difference: '' }],
    ['progressive', jpeg({ sof: 0xC2 }), { problem: '', difference: '' }],
    ['turned by its tag', jpeg({ orientation: 6 }), { width: 30, height: 40, difference: 'an orientation tag' }],
    ['upright tag', jpeg({ orientation: 1 }), { width: 40, difference: '' }],
    ['colour profile', jpeg({ icc: true }), { problem: '', difference: 'a colour profile' }],
    ['CMYK', jpeg({ components: 4 }), { problem: '', difference: 'CMYK colours' }],
    ['arithmetic', jpeg({ sof: 0xC9 }), { problem: '', difference: 'arithmetic coding' }],
    ['lossless', jpeg({ sof: 0xC3 }), { problem: 'JpegUndecoded' }],
    ['12 bits', jpeg({ precision: 12 }), { problem: 'JpegUndecoded' }],
    ['cut short', jpeg({ cut: true }), { problem: 'CutShort' }],
    ['huge', jpeg({ width: 65000, height: 4000 }), { problem: 'TooLarge' }],
    ['PNG', png(), { format: 'png', width: 50, height: 20, problem: '', difference: '' }],
    ['PNG with alpha', png({ colourType: 6 }), { difference: 'transparency' }],
    ['PNG with profile', png({ chunks: [['iCCP', [1, 2]]] }), { difference: 'a colour profile' }],
    ['PNG with tRNS', png({ chunks: [['tRNS', [0]]] }), { difference: 'transparency' }],
    ['GIF', gif(), { format: 'gif', width: 7, height: 5, problem: '', difference: '' }],
    ['animated GIF', gif({ images: 2 }), { difference: 'animation' }],
    ['transparent GIF', gif({ transparent: true }), { difference: 'transparency' }],
    ['BMP', Uint8Array.from([...ascii('BM'), ...Array(12).fill(0), 40, 0, 0, 0, 9, 0, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF]),
      { format: 'bmp', width: 9, height: 7, problem: '', difference: 'a BMP picture' }],
    ['text', Uint8Array.from(ascii('just some text, no picture')), { format: '', problem: 'NotPicture' }],
  ];
  for (const [name, bytes, expect] of cases) {
    const got = Pictures.inspect(bytes);
    for (const [key, value] of Object.entries(expect)) assert.equal(got[key], value, name + ': ' + key);
  }
});

test('a refused picture says why, in German', () => {
  const refused = (bytes) => Pictures.refusal('x.jpg', Pictures.inspect(bytes));
  assert.equal(refused(jpeg()), '');
  assert.match(refused(jpeg({ cut: true })), /^„x\.jpg“ ist unvollständig/);
  assert.match(refused(jpeg({ width: 65000, height: 4000 })), /größer, als die Viewer lesen \(250 Megapixel\)/);
  assert.match(refused(Uint8Array.from(ascii('%PDF-1.4'))), /ist weder ein Bild/);
  assert.match(refused(jpeg({ extra: ascii('{*pano*}') })), /enthält den Text \{\*pano\*\}/);
});

// ---- the model -------------------------------------------------------------

function loaded(width = 1000, height = 300) {
  const m = new ShowModel();
  m.load({ bytes: new Uint8Array(1), width, height }, { name: 'Alpen' });
  return m;
}

test('hotspots are placed on whole pixels inside the picture, ten at most', () => {
  const m = loaded();
  assert.equal(m.kind, 'wide');
  assert.equal(m.place(10.7, 20.2), 0);
  assert.deepEqual(m.slot(0), { used: true, x: 10, y: 20, text: '' });
  assert.equal(m.place(5000, -3), 1);
  assert.deepEqual([m.slot(1).x, m.slot(1).y], [999, 0]);
  m.remove(0);
  assert.equal(m.place(1, 1), 0, 'a freed slot is the next one');
  for (let k = 2; k < 10; ++k) assert.equal(m.place(k, k), k);
  assert.equal(m.place(3, 3), -1);
  m.step(1, 5, 0, 1);
  assert.equal(m.slot(1).x, 999, 'kept inside');
  m.step(1, -10, 10, 1);
  assert.deepEqual([m.slot(1).x, m.slot(1).y], [989, 10]);
});

test('refused text changes nothing; typing in one slot is one step', () => {
  const m = loaded();
  m.place(1, 1);
  for (const t of ['G', 'Gi', 'Gip', 'Gipfel']) assert.equal(m.setText(0, t), '');
  assert.match(m.setText(0, 'Gipfel#'), /\| und #/);
  assert.equal(m.slot(0).text, 'Gipfel');
  assert.equal(m.undoName(), 'Text von Hotspot 1');
  m.undo();
  assert.equal(m.slot(0).text, '');
  assert.equal(m.undoName(), 'Hotspot 1 setzen');
});

test('undo and redo over every change, the saved state known', () => {
  const m = loaded();
  assert.equal(m.modified, false);
  m.place(100, 100);
  m.setText(0, 'A');
  m.moveMarker(0, 110, 100, 'drag:1');
  m.moveMarker(0, 120, 105, 'drag:1');  // one drag, one step
  m.step(0, 1, 0, 7);
  m.step(0, 1, 0, 7);                   // one run of keys, one step
  m.setStart('A');
  m.setKind('tall');
  m.setName('Berge');
  m.setSound({ name: 't.mid' });
  assert.equal(m.modified, true);
  const steps = [];
  while (m.canUndo()) { steps.push(m.undoName()); m.undo(); }
  assert.deepEqual(steps, ['Klang wählen', 'Name ändern', 'Art der Show ändern', 'Start ändern',
    'Hotspot 1 verschieben', 'Hotspot 1 verschieben', 'Text von Hotspot 1', 'Hotspot 1 setzen']);
  assert.equal(m.modified, false);
  assert.deepEqual([m.slot(0).used, m.start, m.kind, m.name, m.sound], [false, 'K', 'wide', 'Alpen', null]);
  while (m.canRedo()) m.redo();
  assert.deepEqual([m.slot(0).x, m.slot(0).y, m.slot(0).text], [122, 105, 'A']);
  m.markSaved();
  assert.equal(m.modified, false);
  m.setText(0, 'AB');  // typing after a save is a new step
  assert.equal(m.modified, true);
  m.undo();
  assert.equal(m.modified, false);
  m.undo();
  m.setStart('K');  // a new change drops what could be redone, and the saved state with it
  assert.equal(m.canRedo(), false);
  assert.equal(m.modified, true);
});

test('a tall picture makes a tall show; a rescued one counts as unsaved', () => {
  const m = new ShowModel();
  m.load({ bytes: new Uint8Array(1), width: 300, height: 2000 }, null, true);
  assert.equal(m.kind, 'tall');
  assert.equal(m.modified, true);
});

// ---- the page --------------------------------------------------------------

const templates = {
  page: '<!DOCTYPE html><meta content="@CSP@"><style>@STYLE@</style>' +
        '<script type="application/json" id="show">@SHOW@</script>' +
        '<script type="text/plain" id="preview">@PREVIEW@</script><script>@SCRIPT@</script>' +
        '<script type="text/plain" id="picture">@PICTURE@</script>' +
        '<script type="text/plain" id="tune">@SOUND@</script>',
  style: 'body{}', script: 'go()', version: '1.2.3',
};

test('a page written is read back as the same show', async () => {
  const m = loaded(4000, 500);
  m.place(10, 20); m.setText(0, '<script>alert("x")</script> Grüße');
  m.place(30, 40);                     // without text: the page has no marker for it
  m.place(50, 60); m.setText(2, 'Drei');
  m.setStart('A');
  const picture = { bytes: Uint8Array.from({ length: 70000 }, (_, k) => (k * 7) & 0xFF), type: 'image/jpeg',
                    width: 4000, height: 500 };
  const mp3 = Uint8Array.from({ length: 24577 }, (_, k) => k & 0xFF);
  const preview = Uint8Array.of(0xFF, 0xD8, 0xFF, 0xD9);
  const show = Object.assign(m.pageShow(), { picture, preview, sound: { mp3, seconds: 3.5, delay: 0.0120181405895691609 },
                                             version: templates.version });
  const text = (await Page.write(templates, show)).join('');
  assert.match(text, /^<!DOCTYPE html><meta content="default-src 'none'; script-src 'sha256-[A-Za-z0-9+/]{43}='; style-src/);
  assert.ok(text.includes('"sound":{"type":"audio/mpeg","seconds":3.5,"delay":0.012018140589569161}'));
  assert.ok(!text.includes('<script>alert'), 'the text stays inside its element');
  assert.ok(text.includes('id="preview">/9j/2Q==</script><script>go()'), 'the preview comes before the player');
  const back = Page.read(text);
  assert.equal(back.kind, 'wide');
  assert.equal(back.start, 'A');
  assert.deepEqual(Buffer.from(back.picture), Buffer.from(picture.bytes));
  assert.deepEqual(Buffer.from(back.sound.mp3), Buffer.from(mp3));
  assert.deepEqual(back.spots.slice(0, 4), [
    { used: true, x: 10, y: 20, text: '<script>alert("x")</script> Grüße' },
    { used: false, x: 0, y: 0, text: '' },
    { used: true, x: 50, y: 60, text: 'Drei' },
    { used: false, x: 0, y: 0, text: '' }]);
});

test('a large picture goes into the page in elements of at most 1 MiB of text', async () => {
  const m = loaded(4000, 500);
  const bytes = Uint8Array.from({ length: 1700000 }, (_, k) => (k * 13) & 0xFF);
  const show = Object.assign(m.pageShow(), { picture: { bytes, type: 'image/jpeg', width: 4000, height: 500 },
                                             sound: null, version: '1' });
  const text = (await Page.write(templates, show)).join('');
  const parts = text.split('</script><script type="text/plain" class="picture">');
  assert.equal(parts.length, 3);
  assert.equal(parts[1].length, 1 << 20);
  assert.deepEqual(Buffer.from(Page.read(text).picture), Buffer.from(bytes));
});

test('base64 in pieces is the whole base64', () => {
  for (const n of [0, 1, 2, 3, 24575, 24576, 24577, 100001]) {
    const bytes = Uint8Array.from({ length: n }, (_, k) => (k * 31 + 7) & 0xFF);
    const joined = Page.base64Pieces(bytes).join('');
    assert.equal(joined, Buffer.from(bytes).toString('base64'), String(n));
    assert.deepEqual(Buffer.from(Page.fromBase64(joined)), Buffer.from(bytes));
  }
});

test('a page that is none of ours, or a broken template, is told', async () => {
  assert.equal(Page.read('<!DOCTYPE html><p>Hallo</p>'), null);
  assert.equal(Page.read('<!DOCTYPE html><script id="show">{</script><script id="picture">QQ==</script><script id="tune"></script>'), null);
  const broken = Object.assign({}, templates, { page: templates.page.replace('@SOUND@', '') });
  await assert.rejects(Page.write(broken, { kind: 'wide', start: 'K', spots: [], picture: { bytes: new Uint8Array(3) },
                                            sound: null, version: '1' }), /template is broken at @SOUND@/);
});
