// The maker page's readers of a tune against the native packer's, over
// files made here: the MIDI length rule (web/maker/midi_length.js against
// midi_length.cpp, to the same double) and the length of an MP3 that goes
// in as it is (web/maker/mp3_tune.js against what web_tune() decodes with
// mpg123), on MP3s from Debian packages, from the lame program and from the
// page's own LAME in WebAssembly, whole and damaged.
//
// Usage: node maker_tune_cross.js SETTINGS_JS MAKER_DIR PROBE LAME_JS LAME_PROGRAM [MP3...]
"use strict";
const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const vm = require("vm");

const [settingsJs, makerDir, probe, lameJs, lameProgram, ...givenMp3s] = process.argv.slice(2);
for (const file of [settingsJs, path.join(makerDir, "midi_length.js"), path.join(makerDir, "mp3_tune.js")])
  vm.runInThisContext(fs.readFileSync(file, "utf8"), {filename: file});
const settings = globalThis.TormelinTuneSettings;
const midiLength = globalThis.TormelinMidiLength;
const mp3 = globalThis.TormelinMp3;

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "tormelin-cross-"));
process.on("exit", () => fs.rmSync(tmp, {recursive: true, force: true}));
let failures = 0;
function check(ok, what) {
  if (!ok) {
    ++failures;
    console.log("FAIL " + what);
  }
}

// --- MIDI files -----------------------------------------------------------
const be = (n, bytes) => Array.from({length: bytes}, (_, i) => (n >>> (8 * (bytes - 1 - i))) & 0xff);
function varlen(n) {
  const out = [n & 0x7f];
  while ((n = Math.floor(n / 128)) > 0) out.unshift((n & 0x7f) | 0x80);
  return out;
}
const chunk = (id, body, len = body.length) =>
  [...Buffer.from(id, "latin1"), ...be(len, 4), ...body];
const header = (division, tracks = 1, format = 1) =>
  chunk("MThd", [...be(format, 2), ...be(tracks, 2), ...be(division, 2)]);
const end = [0xff, 0x2f, 0x00];
const tempo = us => [0xff, 0x51, 0x03, ...be(us, 3)];
// A track from [delta, bytes...] events.
const track = events => chunk("MTrk", events.flatMap(([delta, ...bytes]) => [...varlen(delta), ...bytes]));
const notes = (count, step, key = 60) => Array.from({length: count}, (_, i) => [
  [0, 0x90, key + i % 12, 100], [step, 0x80, key + i % 12, 0]]).flat();

const midis = {
  "plain": [...header(480), ...track([...notes(8, 240), [0, ...end]])],
  "closing rest": [...header(480), ...track([...notes(4, 240), [5000, ...end]])],
  "tempo changes in another track": [...header(96, 2),
    ...track([[0, ...tempo(400000)], [300, ...tempo(750000)], [500, ...tempo(312500)], [0, ...end]]),
    ...track([[0, 0xc0, 5], ...notes(20, 90), [17, ...end]])],
  "tempo after the end": [...header(480, 2), ...track([[10000, ...tempo(1000000)], [0, ...end]]),
    ...track([...notes(3, 480), [0, ...end]])],
  "tempo 0 and a long tempo event ignored": [...header(480),
    ...track([[0, ...tempo(0)], [10, 0xff, 0x51, 0x04, 1, 2, 3, 4], ...notes(3, 100), [0, ...end]])],
  "running status": [...header(480), ...track([[0, 0x90, 60, 90], [120, 62, 90], [120, 64, 0],
    [120, 0xb0, 7, 100], [60, 10, 64], [480, ...end]])],
  "running status after a meta event": [...header(480), ...track([[0, 0x90, 60, 90],
    [100, 0xff, 0x01, 0x02, 0x41, 0x42], [200, 62, 90], [400, ...end]])],
  "one-byte messages and system exclusive": [...header(240), ...track([[0, 0xc0, 1], [50, 0xd0, 9],
    [25, 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7], [25, 0xe0, 0, 64], [70, 0xf7, 0x01, 0xf7],
    [333, ...end]])],
  "system message in a file": [...header(480), ...track([...notes(2, 100), [50, 0xf2, 1, 2], [900, ...end]])],
  "no end of track": [...header(480), ...track(notes(5, 333))],
  "truncated track": [...header(480), ...chunk("MTrk", track([...notes(6, 200), [1000, ...end]]).slice(8, 40), 500)],
  "truncated in a variable-length number": [...header(480),
    ...track([...notes(2, 100)]), ...chunk("MTrk", [0x81, 0x82], 9)],
  "a number of five bytes": [...header(480), ...track([...notes(2, 100), [0], ]).slice(0, 8),
    ...track([...notes(2, 100)]).slice(8), ...[0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1]],
  "unknown chunk between tracks": [...header(480, 2), ...track([...notes(2, 100), [0, ...end]]),
    ...chunk("XYZW", [1, 2, 3, 4, 5]), ...track([...notes(4, 300), [0, ...end]])],
  "SMPTE 25 fps, 40 ticks": [...header(0xe728), ...track([...notes(4, 333), [77, ...end]])],
  "SMPTE 29.97 drop": [...header(0xe350), ...track([...notes(3, 1000), [1, ...end]])],
  "huge deltas": [...header(1), ...track([[0x0fffffff, 0x90, 60, 1], [0x0fffffff, ...end]])],
  "header longer than six": [...chunk("MThd", [0, 1, 0, 1, 0, 96, 9, 9, 9]),
    ...track([...notes(3, 96), [0, ...end]])],
  "no track": [...header(480)],
  "header shorter than six": [...chunk("MThd", [0, 0, 0, 1]), ...track([[0, ...end]])],
  "division 0": [...header(0), ...track([...notes(1, 10), [0, ...end]])],
  "SMPTE with no ticks": [...header(0xe700), ...track([...notes(1, 10), [0, ...end]])],
  "SMPTE with positive frames": [...header(0x8128), ...track([...notes(1, 10), [0, ...end]])],
  "cut in the header": [...header(480)].slice(0, 11),
  "not MIDI": [...Buffer.from("RIFF....WAVEfmt ")],
};

// Damaged copies, the same every run: cut at places, bytes changed.
let seed = 12345;
const random = n => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
const originals = Object.entries(midis).slice(0, 8);
for (let i = 0; i < 300; ++i) {
  const [name, bytes] = originals[i % originals.length];
  const copy = bytes.slice(0, bytes.length - random(Math.min(bytes.length, 40)));
  for (let k = random(4); k > 0; --k) copy[14 + random(copy.length - 14)] = random(256);
  midis[name + ", damaged " + i] = copy;
}

const names = Object.keys(midis);
const files = names.map((name, i) => {
  const file = path.join(tmp, i + ".mid");
  fs.writeFileSync(file, Buffer.from(midis[name]));
  return file;
});
const native = childProcess.execFileSync(probe, ["length", ...files], {encoding: "utf8"}).trim().split("\n");
assert.strictEqual(native.length, names.length);
let readable = 0;
names.forEach((name, i) => {
  const js = midiLength.lengthMs(new Uint8Array(midis[name]));
  const cpp = native[i] === "none" ? null : Number(native[i]);
  if (cpp !== null) ++readable;
  check(js === cpp, `MIDI "${name}": native ${native[i]}, page ${js}`);
});
check(readable > 100 && readable < names.length, `MIDI: ${readable} of ${names.length} readable`);
const lengthOf = name => midiLength.lengthMs(new Uint8Array(midis[name]));
check(lengthOf("closing rest") > lengthOf("plain") / 2 + 5000 / 480 * 500 - 1, "closing rest counted");
check(Math.abs(lengthOf("SMPTE 25 fps, 40 ticks") - (4 * 333 + 77) / 1.0) < 1e-9, "SMPTE: a tick is 1 ms");
const sounds = name => midiLength.hasNotes(new Uint8Array(midis[name]));
check(sounds("plain") && sounds("running status"), "notes found");
check(!sounds("one-byte messages and system exclusive") && !sounds("not MIDI"), "no notes found");

// --- MP3 files ------------------------------------------------------------
// 16-bit WAV of a chord with a little noise.
function wav(rate, channels, seconds) {
  const frames = Math.round(rate * seconds);
  const data = Buffer.alloc(frames * channels * 2);
  for (let i = 0; i < frames; ++i)
    for (let c = 0; c < channels; ++c) {
      const t = i / rate;
      const v = 0.3 * Math.sin(2 * Math.PI * (220 + 110 * c) * t) + 0.2 * Math.sin(2 * Math.PI * 331 * t) +
                0.05 * (random(1000) / 500 - 1);
      data.writeInt16LE(Math.round(v * 32767), 2 * (i * channels + c));
    }
  const head = Buffer.alloc(44);
  head.write("RIFF", 0, "latin1"); head.writeUInt32LE(36 + data.length, 4);
  head.write("WAVEfmt ", 8, "latin1"); head.writeUInt32LE(16, 16); head.writeUInt16LE(1, 20);
  head.writeUInt16LE(channels, 22); head.writeUInt32LE(rate, 24);
  head.writeUInt32LE(rate * channels * 2, 28); head.writeUInt16LE(channels * 2, 32);
  head.writeUInt16LE(16, 34); head.write("data", 36, "latin1"); head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

const mp3s = {};
givenMp3s.forEach(file => { mp3s[path.basename(file)] = fs.readFileSync(file); });
const lameRuns = {
  "lame VBR 44.1 kHz stereo": [44100, 2, 2.3, ["-V", "4"]],
  "lame VBR 22.05 kHz mono (MPEG-2)": [22050, 1, 1.7, ["-V", "2"]],
  "lame 8 kHz mono (MPEG-2.5)": [8000, 1, 1.1, ["-b", "16"]],
  "lame CBR 48 kHz": [48000, 2, 0.9, ["-b", "128"]],
  "lame ABR 32 kHz": [32000, 2, 1.4, ["--abr", "96"]],
  "lame without a tag": [44100, 2, 1.2, ["-t"]],
};
for (const [name, [rate, channels, seconds, options]] of Object.entries(lameRuns)) {
  const input = path.join(tmp, "in.wav"), output = path.join(tmp, "out.mp3");
  fs.writeFileSync(input, wav(rate, channels, seconds));
  childProcess.execFileSync(lameProgram, ["--quiet", ...options, input, output]);
  mp3s[name] = fs.readFileSync(output);
}

// The page's own encoder: LAME in WebAssembly, set up from the settings.
async function pageEncoded(seconds) {
  const wasm = fs.readFileSync(lameJs.replace(/\.js$/, ".wasm"));
  const lame = await require(path.resolve(lameJs))({
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(wasm, imports).then(r => done(r.instance, r.module));
      return {};
    },
  });
  assert.strictEqual(lame._tune_lame_open(), 0);
  const block = settings.block_frames, frames = Math.round(seconds * settings.rate_hz);
  const input = lame._tune_lame_input(block), parts = [];
  const keep = n => {
    assert(n >= 0);
    const out = lame._tune_lame_output();
    parts.push(Buffer.from(lame.HEAPU8.slice(out, out + n)));
  };
  for (let done = 0; done < frames; done += block) {
    const n = Math.min(block, frames - done);
    for (let i = 0; i < 2 * n; ++i)
      lame.HEAP16[(input >> 1) + i] = Math.round(8000 * Math.sin((done * 2 + i) / 9));
    keep(lame._tune_lame_encode(n));
  }
  keep(lame._tune_lame_flush());
  const whole = Buffer.concat(parts), tag = lame._tune_lame_tag(), out = lame._tune_lame_output();
  whole.set(lame.HEAPU8.subarray(out, out + tag), 0);
  return whole;
}

(async () => {
  mp3s["page's LAME, 1.3 s"] = await pageEncoded(1.3);
  mp3s["page's LAME, 0.05 s"] = await pageEncoded(0.05);
  for (const [name, bytes] of Object.entries({...mp3s})) {
    if (name === "lame without a tag") continue;
    mp3s[name + ", cut short"] = bytes.subarray(0, Math.floor(bytes.length * 0.7));
    mp3s[name + ", ID3v1 after it"] = Buffer.concat([bytes, Buffer.from("TAG" + "x".repeat(125))]);
  }
  mp3s["ID3v2 before the page's MP3"] = Buffer.concat([Buffer.from("ID3\x03\x00\x00\x00\x00\x00\x0a", "latin1"),
    Buffer.alloc(10, 0x20), mp3s["page's LAME, 1.3 s"]]);

  let asItIs = 0;
  Object.entries(mp3s).forEach(([name, bytes], i) => {
    const file = path.join(tmp, i + ".mp3");
    fs.writeFileSync(file, bytes);
    const run = childProcess.spawnSync(probe, ["tune", file], {encoding: "utf8"});
    const cpp = JSON.parse(run.stdout);
    const b = new Uint8Array(bytes);
    const tag = mp3.gaplessTag(b);
    check(mp3.looksLikeMp3(b), `MP3 "${name}": not taken for an MP3`);
    if (cpp.made === "as it is") {
      ++asItIs;
      const seconds = tag ? mp3.playedSamples(b, tag) / tag.rate : null;
      const delay = tag ? (tag.delay + settings.decoder_delay) / tag.rate : null;
      check(seconds === cpp.seconds && delay === cpp.delay,
            `MP3 "${name}": native ${cpp.seconds} s, delay ${cpp.delay}; page ${seconds} s, delay ${delay}`);
    } else {
      check(tag === null, `MP3 "${name}": native made it "${cpp.made}", the page reads a tag`);
    }
  });
  check(asItIs >= 15, `only ${asItIs} MP3s went in as they are`);
  check(!mp3.looksLikeMp3(new Uint8Array(Buffer.from("GIF89a\x01\x00"))), "a GIF taken for an MP3");
  console.log(`${names.length} MIDI files, ${Object.keys(mp3s).length} MP3 files (${asItIs} as they are)`);
  if (failures) process.exit(1);
})().catch(e => { console.log(e); process.exit(1); });
