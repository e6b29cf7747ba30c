// The browser Werkstatt and tormelin-pack --web write the same page, byte for
// byte, for the same parts: a plain JPEG with its preview, the same
// hotspots, start mode and kind, and an MP3 that carries the gapless tag.
// Run: node maker_same_page.js TORMELIN-PACK WORK-FOLDER TUNE-SETTINGS-JS MAKER-PREVIEW-JS
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const [pack, work, tuneSettings, previewJs] = process.argv.slice(2);
const root = path.join(__dirname, '..', '..');
const web = path.join(root, 'web');
const Rules = require(path.join(web, 'maker', 'rules.js'));
const Pictures = require(path.join(web, 'maker', 'picture.js'));
const Page = require(path.join(web, 'maker', 'page_writer.js'));
const Preview = require(previewJs);
// The maker's tune scripts are classic scripts for the page: run here as
// the page runs them, for TormelinTune.
for (const file of [tuneSettings, ...['midi_length.js', 'mp3_tune.js', 'tune.js'].map((f) => path.join(web, 'maker', f))]) {
  vm.runInThisContext(fs.readFileSync(file, 'utf8'), { filename: file });
}

const templates = {
  page: fs.readFileSync(path.join(web, 'page.html'), 'utf8'),
  style: fs.readFileSync(path.join(web, 'player.css'), 'utf8'),
  script: fs.readFileSync(path.join(web, 'player.js'), 'utf8'),
  version: execFileSync(pack, ['--version'], { encoding: 'utf8' }).trim().split(' ')[1],
};

fs.mkdirSync(work, { recursive: true });
const at = (name) => path.join(work, name);

// A photo from a Debian package where there is one, else a drawn picture.
const photo = '/usr/share/backgrounds/the-mouse.jpg';
const wide = fs.existsSync(photo) ? photo : at('wide.jpg');
if (wide !== photo) execFileSync('convert', ['-seed', '3', '-size', '2400x500', 'plasma:fractal', wide]);
execFileSync('convert', ['-size', '300x1600', 'gradient:#3a6ea5-#d9c27a', at('tall.jpg')]);
// The photo again in grey and progressive: other ways through libjpeg to
// the preview.
execFileSync('convert', [wide, '-colorspace', 'Gray', '-interlace', 'JPEG', '-quality', '80', at('grey.jpg')]);

// Two seconds of a chord, encoded by LAME with its gapless tag.
function wav(seconds) {
  const rate = 44100, frames = Math.round(seconds * rate);
  const b = Buffer.alloc(44 + frames * 4);
  b.write('RIFF', 0); b.writeUInt32LE(36 + frames * 4, 4); b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16); b.writeUInt16LE(1, 20); b.writeUInt16LE(2, 22); b.writeUInt32LE(rate, 24);
  b.writeUInt32LE(rate * 4, 28); b.writeUInt16LE(4, 32); b.writeUInt16LE(16, 34);
  b.write('data', 36); b.writeUInt32LE(frames * 4, 40);
  for (let k = 0; k < frames; ++k) {
    const t = k / rate;
    const v = Math.round(6000 * (Math.sin(2 * Math.PI * 440 * t) + Math.sin(2 * Math.PI * 554.37 * t)));
    b.writeInt16LE(v, 44 + 4 * k); b.writeInt16LE(v, 46 + 4 * k);
  }
  return b;
}
fs.writeFileSync(at('tune.wav'), wav(2.1));
execFileSync('lame', ['--quiet', '-V', '5', at('tune.wav'), at('tune.mp3')]);

const texts = ['Gipfel', '<b>fett</b> & "zitiert" </script><script>alert(1)</script>',
               'Grüße aus 3000 m 😀', 'Zeile\nzwei\u2028drei', '\\ rückwärts'];
const cases = [
  { name: 'wide photo, tune, swinging start', picture: wide, start: 'A', sound: true, preview: true,
    spots: [[10, 20, texts[0]], [1500, 333, texts[1]], [3000, 2000, texts[2]], [4, 5, texts[3]], [77, 66, texts[4]]] },
  { name: 'tall, no hotspots', picture: at('tall.jpg'), start: 'K', sound: false, spots: [] },
  { name: 'one hotspot, bottom start', picture: at('tall.jpg'), start: 'A', sound: false, spots: [[299, 1599, 'Ende']] },
  { name: 'grey progressive photo', picture: at('grey.jpg'), start: 'K', sound: false, preview: true, spots: [] },
];

(async () => {
  let compared = 0;
  for (const c of cases) {
    const out = at('packed.html');
    const args = ['--web', '--force', '--picture', c.picture, '--start', c.start, '-o', out];
    for (const [x, y, text] of c.spots) args.push('--hotspot', x + ',' + y + ',' + text);
    if (c.sound) args.push('--sound', at('tune.mp3'));
    execFileSync(pack, args, { stdio: ['ignore', 'ignore', 'inherit'] });
    const packed = fs.readFileSync(out);

    const bytes = new Uint8Array(fs.readFileSync(c.picture));
    const info = Pictures.inspect(bytes);
    assert.equal(info.difference, '', c.name + ': a picture that goes in as it is');
    const spots = [];
    for (let k = 0; k < Rules.SLOTS; ++k) {
      const s = c.spots[k];
      spots.push(s ? { used: true, x: s[0], y: s[1], text: s[2] } : { used: false, x: 0, y: 0, text: '' });
    }
    let sound = null;
    if (c.sound) {
      const mp3 = new Uint8Array(fs.readFileSync(at('tune.mp3')));
      sound = await globalThis.TormelinTune.make(mp3);
      assert.equal(sound.made, 'as it is', c.name + ': an MP3 with the gapless tag goes in as it is');
    }
    const preview = await Preview.make(bytes);
    // A smooth gradient compresses so well that a preview would not pay.
    assert.equal(preview.length > 0, !!c.preview, c.name + ': a preview where it pays');
    const show = { kind: Rules.kindFor(info.width, info.height), start: c.start, spots, original: null,
                   picture: { bytes, type: info.type, width: info.width, height: info.height },
                   preview, sound, version: templates.version };
    const written = Buffer.from((await Page.write(templates, show)).join(''), 'utf8');
    if (!written.equals(packed)) {
      let k = 0;
      while (k < written.length && written[k] === packed[k]) ++k;
      assert.fail(c.name + ': the pages differ from byte ' + k + ':\n  packer: ' +
                  JSON.stringify(packed.subarray(Math.max(0, k - 60), k + 60).toString()) + '\n  maker:  ' +
                  JSON.stringify(written.subarray(Math.max(0, k - 60), k + 60).toString()));
    }
    console.log('same page (' + packed.length + ' bytes): ' + c.name);
    ++compared;
  }
  assert.equal(compared, cases.length);
})().catch((err) => { console.error(err.message || err); process.exit(1); });
