// The maker page's tune worker: plays a MIDI tune through FluidSynth with
// the viewers' SoundFont into samples, or takes decoded samples, and encodes
// them with LAME to an MP3 with the gapless tag. Runs in a Worker made from
// the page's own source: before this file come the tune's settings
// (TormelinTuneSettings) and TormelinTunePacked (the WebAssembly of both and
// the SoundFont, gzip in base64), after it FluidSynth's module glue (which
// takes the Module defined here) and LAME's factory (TormelinLame).
//
// A MIDI tune takes two workers, one playing and one encoding at the same
// time, joined by a MessageChannel's ports:
//   player:  {midi: Uint8Array, frames, port}  sends the port its samples
//   encoder: {port, frames}                    encodes what comes through it
// Decoded samples take one: {channels: [Float32Array, ...]}.
// Out: {progress: fraction} ..., then {mp3: Uint8Array, frames, stages} from
// the encoder, or {problem: "font" | "synth" | "play" | "stopped" | "encoder"
// | "browser", detail} from either.
"use strict";

var settings = TormelinTuneSettings;
var block = settings.block_frames;

class Problem extends Error {
  constructor(why) {
    super(why);
    this.why = why;
  }
}

// The packed piece `name` as bytes.
function unpack(name) {
  var text = atob(TormelinTunePacked[name]);
  var gz = new Uint8Array(text.length);
  for (var i = 0; i < text.length; ++i) gz[i] = text.charCodeAt(i);
  var stream = new Blob([gz]).stream().pipeThrough(new DecompressionStream("gzip"));
  return new Response(stream).arrayBuffer().then(function (b) { return new Uint8Array(b); });
}

// FluidSynth's module, which its glue (after this file) starts at once: it
// asks for its WebAssembly through instantiateWasm and gets it once the
// bytes are unpacked.
var synthAsked = new Promise(function (asked) {
  self.Module = {
    print: function () {},
    printErr: function () {},
    instantiateWasm: function (imports, done) {
      asked({imports: imports, done: done});
      return {};
    },
  };
});
var synthReady = new Promise(function (resolve) {
  self.Module.onRuntimeInitialized = function () { resolve(self.Module); };
});

function startSynth() {
  return Promise.all([unpack("fluidsynth"), synthAsked]).then(function (got) {
    return WebAssembly.instantiate(got[0], got[1].imports).then(function (r) {
      got[1].done(r.instance, r.module);
      return synthReady;
    });
  });
}

function startLame() {
  return unpack("lame").then(function (bytes) {
    return new Promise(function (resolve, reject) {
      TormelinLame({
        instantiateWasm: function (imports, done) {
          WebAssembly.instantiate(bytes, imports).then(function (r) {
            done(r.instance, r.module);
          }, reject);
          return {};
        },
      }).then(resolve, reject);
    });
  });
}

// A C string in FluidSynth's memory (freed by the caller).
function cString(F, text) {
  var size = F.lengthBytesUTF8(text) + 1;
  var at = F._malloc(size);
  F.stringToUTF8(text, at, size);
  return at;
}

// Encodes 16-bit stereo, block by block, as the native packer's Mp3Encoder.
class Encoder {
  constructor(lame) {
    this.lame = lame;
    this.parts = [];
    if (lame._tune_lame_open() !== 0) throw new Problem("encoder");
    this.input = lame._tune_lame_input(block);
    if (!this.input) throw new Problem("encoder");
  }

  keep(bytes) {
    if (bytes < 0) throw new Problem("encoder");
    var out = this.lame._tune_lame_output();
    this.parts.push(this.lame.HEAPU8.slice(out, out + bytes));
  }

  // `frames` frames (at most a block) of interleaved samples.
  add(samples, frames) {
    this.lame.HEAP16.set(samples.subarray(0, frames * 2), this.input >> 1);
    this.keep(this.lame._tune_lame_encode(frames));
  }

  finish() {
    this.keep(this.lame._tune_lame_flush());
    var size = 0;
    this.parts.forEach(function (p) { size += p.length; });
    var mp3 = new Uint8Array(size);
    var at = 0;
    this.parts.forEach(function (p) { mp3.set(p, at); at += p.length; });
    // The first frame LAME wrote is a place for its tag, which only now
    // knows the number of frames, the delay and the padding.
    var tag = this.lame._tune_lame_tag();
    if (tag === 0 || tag > size) throw new Problem("encoder");
    var out = this.lame._tune_lame_output();
    mp3.set(this.lame.HEAPU8.subarray(out, out + tag), 0);
    this.lame._tune_lame_close();
    return mp3;
  }
}

// Tells the page how far the work is, a few times a second.
var told = 0;
function progress(fraction) {
  var now = performance.now();
  if (now - told < 100) return;
  told = now;
  postMessage({progress: fraction});
}

// Plays the MIDI tune for exactly `total` frames into `sink`, with the
// same settings as the native packer's render_midi; sink.add(samples,
// frames) may return a promise to wait for.
async function render(F, font, smf, total, sink) {
  for (var level = 0; level <= 4; ++level) F._fluid_set_log_function(level, 0, 0);
  var strings = [];
  var c = function (text) { var at = cString(F, text); strings.push(at); return at; };
  var s = F._new_fluid_settings();
  if (!s) throw new Problem("synth");
  F._fluid_settings_setnum(s, c("synth.sample-rate"), settings.rate_hz);
  F._fluid_settings_setstr(s, c("player.timing-source"), c(settings.player_timing_source));
  F._fluid_settings_setint(s, c("synth.lock-memory"), 0);
  // Only the instruments the tune plays are unpacked from the SF3 (its
  // samples are Ogg Vorbis): the same samples, a fraction of the work.
  F._fluid_settings_setint(s, c("synth.dynamic-sample-loading"), 1);
  var synth = F._new_fluid_synth(s);
  if (!synth) throw new Problem("synth");
  F.FS.writeFile("/tune.sf", font);
  if (F._fluid_synth_sfload(synth, c("/tune.sf"), 1) === -1) throw new Problem("font");
  F._fluid_synth_set_gain(synth, settings.synth_gain);
  var player = F._new_fluid_player(synth);
  var midi = F._malloc(smf.length);
  F.HEAPU8.set(smf, midi);
  if (!player || F._fluid_player_add_mem(player, midi, smf.length) !== 0 ||
      F._fluid_player_play(player) !== 0)
    throw new Problem("play");
  var buffer = F._malloc(block * 4);
  for (var done = 0; done < total;) {
    var n = Math.min(block, total - done);
    if (F._fluid_synth_write_s16(synth, n, buffer, 0, 2, buffer, 1, 2) !== 0)
      throw new Problem("stopped");
    var wait = sink.add(F.HEAP16.subarray(buffer >> 1, (buffer >> 1) + 2 * n), n);
    if (wait) await wait;
    done += n;
  }
  F._fluid_player_stop(player);
  F._delete_fluid_player(player);
  F._delete_fluid_synth(synth);
  F._delete_fluid_settings(s);
  [midi, buffer].concat(strings).forEach(function (at) { F._free(at); });
}

// Sends the player's samples through `port` in pieces of some blocks, and
// waits while the encoder has more than a few pieces still to do (so that
// a long tune does not pile up in memory when playing is the faster).
class PortSink {
  constructor(port) {
    this.port = port;
    this.piece = new Int16Array(PIECE_BLOCKS * block * 2);
    this.frames = 0;
    this.waiting = 0;
    this.resume = null;
    var sink = this;
    port.onmessage = function () {
      --sink.waiting;
      if (sink.resume) {
        sink.resume();
        sink.resume = null;
      }
    };
  }

  add(samples, frames) {
    this.piece.set(samples.subarray(0, frames * 2), this.frames * 2);
    this.frames += frames;
    if (this.frames + block <= PIECE_BLOCKS * block) return null;
    return this.send();
  }

  send() {
    var piece = this.piece.slice(0, this.frames * 2);
    this.port.postMessage({samples: piece, frames: this.frames}, [piece.buffer]);
    this.frames = 0;
    ++this.waiting;
    if (this.waiting < PIECES_AHEAD) return null;
    var sink = this;
    return new Promise(function (resolve) { sink.resume = resolve; });
  }

  end() {
    if (this.frames > 0) this.send();
    this.port.postMessage({end: true});
  }
}
var PIECE_BLOCKS = 32;
var PIECES_AHEAD = 8;

// Encodes what the player sends through `port`; the MP3 when it has all.
function encodeFromPort(port, total, encoder) {
  return new Promise(function (resolve, reject) {
    var done = 0;
    port.onmessage = function (e) {
      try {
        if (e.data.end) {
          resolve(done);
          return;
        }
        var samples = e.data.samples;
        for (var at = 0; at < e.data.frames; at += block) {
          var n = Math.min(block, e.data.frames - at);
          encoder.add(samples.subarray(2 * at, 2 * (at + n)), n);
        }
        done += e.data.frames;
        port.postMessage(null);  // one piece fewer to do
        progress(done / total);
      } catch (error) {
        reject(error);
      }
    };
  });
}

// Decoded samples (one or two channels of floats) to 16-bit stereo.
function encodeChannels(channels, encoder) {
  var left = channels[0], right = channels[channels.length > 1 ? 1 : 0];
  var total = left.length;
  var samples = new Int16Array(block * 2);
  var s16 = function (x) {
    var v = Math.round(x * 32768);
    return v > 32767 ? 32767 : v < -32768 ? -32768 : v;
  };
  for (var done = 0; done < total;) {
    var n = Math.min(block, total - done);
    for (var i = 0; i < n; ++i) {
      samples[2 * i] = s16(left[done + i]);
      samples[2 * i + 1] = s16(right[done + i]);
    }
    encoder.add(samples, n);
    done += n;
    progress(done / total);
  }
  return total;
}

onmessage = function (e) {
  var job = e.data;
  var work;
  var started = performance.now();
  var stages = {};
  var lap = function (name) { stages[name] = Math.round(performance.now() - started); };
  if (job.midi) {
    // The player: tells the page nothing but a problem.
    Promise.all([startSynth(), unpack("soundfont")]).then(function (got) {
      var sink = new PortSink(job.port);
      return render(got[0], got[1], job.midi, job.frames, sink).then(function () { sink.end(); });
    }).catch(function (error) {
      postMessage({problem: error instanceof Problem ? error.why : "browser",
                   detail: String(error && error.message || error)});
    });
    return;
  }
  if (job.port) {
    work = startLame().then(function (lame) {
      lap("started");
      var encoder = new Encoder(lame);
      return encodeFromPort(job.port, job.frames, encoder).then(function (frames) {
        lap("encoded");
        return {mp3: encoder.finish(), frames: frames, stages: stages};
      });
    });
  } else {
    work = startLame().then(function (lame) {
      var encoder = new Encoder(lame);
      var frames = encodeChannels(job.channels, encoder);
      return {mp3: encoder.finish(), frames: frames};
    });
  }
  work.then(function (result) {
    postMessage(result, [result.mp3.buffer]);
  }, function (error) {
    // Anything else: the browser did not compile or run the WebAssembly.
    postMessage({problem: error instanceof Problem ? error.why : "browser",
                 detail: String(error && error.message || error)});
  });
};
