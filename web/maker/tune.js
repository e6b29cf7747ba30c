// A show's tune for the maker page, made as the native packer makes it
// (common/media/web_tune.cpp), with the same settings:
//
//   TormelinTune.make(bytes, {onProgress(fraction), signal})
//     -> Promise<{mp3, seconds, delay, made}>
//
// A MIDI tune is played through FluidSynth with the viewers' SoundFont and
// encoded by LAME to an MP3 with the gapless tag, exactly as long as the
// viewers play it; an MP3 with the gapless tag goes in as it is; any other
// MP3 is decoded by the browser and encoded again. The work runs on a
// worker made from the page's own source. A tune that cannot be made
// rejects with an Error whose `german` says why, for the maker, and whose
// `why` names the reason ("not-sound", "midi-unreadable", "no-notes",
// "too-long", "not-decoded", "silent", "font", "synth", "play", "stopped",
// "encoder", "browser", "aborted").
// Needs TormelinTuneSettings, TormelinMidiLength, TormelinMp3 and
// TormelinTuneWorkerSource (the worker's whole source).
var TormelinTune = (function () {
  "use strict";

  var settings = TormelinTuneSettings;
  var LEAD = "Der Klang kann nicht in die Webseite: er ist ";

  function fail(why, german) {
    var e = new Error(german);
    e.why = why;
    e.german = german;
    return e;
  }

  function minutes(seconds) { return Math.round(seconds / 60); }

  function tooLong(seconds) {
    return fail("too-long", LEAD + minutes(seconds) + " Minuten lang; eine Webseite nimmt " +
                "Melodien bis " + minutes(settings.max_seconds) + " Minuten");
  }

  var PROBLEMS = {
    font: "eine MIDI-Melodie, und der SoundFont der Seite kann nicht gelesen werden",
    synth: "eine MIDI-Melodie, für die der Synthesizer nicht startet",
    play: "eine MIDI-Melodie, die der Synthesizer nicht spielen kann",
    stopped: "eine MIDI-Melodie, bei der der Synthesizer stehen blieb",
    encoder: "eine Melodie, die der MP3-Kodierer nicht schreiben konnte",
    browser: "eine Melodie, und dieser Browser führt den Synthesizer und den MP3-Kodierer " +
             "der Seite nicht aus",
  };

  function aborted() {
    return fail("aborted", "Der Klang wurde nicht fertig: abgebrochen");
  }

  // Runs jobs ([{job, transfer}]) on fresh workers, one each; resolves
  // with the first answer that is a result, rejects with the first problem.
  function onWorkers(jobs, options) {
    return new Promise(function (resolve, reject) {
      var signal = options.signal;
      if (signal && signal.aborted) {
        reject(aborted());
        return;
      }
      var url = URL.createObjectURL(new Blob([TormelinTuneWorkerSource],
                                             {type: "text/javascript"}));
      var workers = [];
      var stop = function () {
        workers.forEach(function (w) { w.terminate(); });
        URL.revokeObjectURL(url);
        if (signal) signal.removeEventListener("abort", cancel);
      };
      var cancel = function () {
        stop();
        reject(aborted());
      };
      try {
        jobs.forEach(function () { workers.push(new Worker(url)); });
      } catch (e) {
        stop();
        reject(fail("browser", LEAD + PROBLEMS.browser));
        return;
      }
      if (signal) signal.addEventListener("abort", cancel);
      var onMessage = function (e) {
        var m = e.data;
        if ("progress" in m) {
          if (options.onProgress) options.onProgress(m.progress);
          return;
        }
        stop();
        if (m.problem) {
          var error = fail(m.problem, LEAD + (PROBLEMS[m.problem] || PROBLEMS.browser));
          error.detail = m.detail;
          reject(error);
        } else {
          resolve(m);
        }
      };
      // A worker could not start or run its code.
      var onError = function (e) {
        e.preventDefault();
        stop();
        reject(fail("browser", LEAD + PROBLEMS.browser));
      };
      workers.forEach(function (w, i) {
        w.onmessage = onMessage;
        w.onerror = onError;
        w.postMessage(jobs[i].job, jobs[i].transfer);
      });
    });
  }

  // The page's settings for an MP3 of `frames` frames encoded here.
  function encoded(made, answer) {
    var tag = TormelinMp3.gaplessTag(answer.mp3);
    if (!tag) throw fail("encoder", LEAD + PROBLEMS.encoder);
    return {
      mp3: answer.mp3,
      seconds: answer.frames / settings.rate_hz,
      delay: (tag.delay + settings.decoder_delay) / settings.rate_hz,
      made: made,
      stages: answer.stages,  // ms into the worker's work, for benchmarks
    };
  }

  function makeMidi(bytes, options) {
    var ms = TormelinMidiLength.lengthMs(bytes);
    if (ms === null)
      return Promise.reject(fail("midi-unreadable", LEAD +
          "eine MIDI-Datei, die der MIDI-Leser der Viewer nicht lesen kann"));
    if (ms / 1000 > settings.max_seconds) return Promise.reject(tooLong(ms / 1000));
    if (!TormelinMidiLength.hasNotes(bytes))
      return Promise.reject(fail("no-notes", LEAD + "eine MIDI-Datei ohne Noten"));
    // As many frames as the native packer renders.
    var frames = Math.round(ms * settings.rate_hz / 1000);
    // One worker plays, another encodes what it has played.
    var midi = bytes.slice();
    var channel = new MessageChannel();
    return onWorkers([
      {job: {midi: midi, frames: frames, port: channel.port1}, transfer: [midi.buffer, channel.port1]},
      {job: {frames: frames, port: channel.port2}, transfer: [channel.port2]},
    ], options).then(function (answer) { return encoded("rendered", answer); });
  }

  function asItIs(bytes, tag) {
    var samples = TormelinMp3.playedSamples(bytes, tag);
    if (samples === 0)
      return Promise.reject(fail("silent", LEAD + "ein MP3-Klang, dessen Audio nicht spielt"));
    var seconds = samples / tag.rate;
    if (seconds > settings.max_seconds) return Promise.reject(tooLong(seconds));
    return Promise.resolve({
      mp3: bytes.slice(),
      seconds: seconds,
      delay: (tag.delay + settings.decoder_delay) / tag.rate,
      made: "as it is",
    });
  }

  // An MP3 without the gapless tag: decoded by the browser at the tune's
  // rate, encoded again on the worker.
  function encodeAgain(bytes, options) {
    var context = new OfflineAudioContext(settings.channels, 1, settings.rate_hz);
    return context.decodeAudioData(bytes.slice().buffer).then(function (audio) {
      if (options.signal && options.signal.aborted) throw aborted();
      if (audio.length === 0) throw fail("silent", LEAD + "ein MP3-Klang, dessen Audio nicht spielt");
      if (audio.length / audio.sampleRate > settings.max_seconds)
        throw tooLong(audio.length / audio.sampleRate);
      var channels = [];
      for (var i = 0; i < Math.min(audio.numberOfChannels, 2); ++i)
        channels.push(audio.getChannelData(i).slice());
      return onWorkers([{job: {channels: channels},
                         transfer: channels.map(function (c) { return c.buffer; })}], options);
    }, function () {
      throw fail("not-decoded", LEAD + "ein MP3-Klang, dessen Audio nicht spielt");
    }).then(function (answer) { return encoded("encoded again", answer); });
  }

  function make(bytes, options) {
    options = options || {};
    var b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    if (b.length >= 4 && b[0] === 0x4d && b[1] === 0x54 && b[2] === 0x68 && b[3] === 0x64)
      return makeMidi(b, options);
    if (!TormelinMp3.looksLikeMp3(b))
      return Promise.reject(fail("not-sound", "Der Klang ist weder eine MIDI-Datei noch ein " +
          "MP3-Klang: die Viewer spielen MIDI-Dateien (sie beginnen mit MThd) und MP3-Klänge"));
    var tag = TormelinMp3.gaplessTag(b);
    return tag ? asItIs(b, tag) : encodeAgain(b, options);
  }

  // The readers beside it, for the page and its tests.
  return {make: make, midiLength: TormelinMidiLength, mp3: TormelinMp3};
})();
globalThis.TormelinTune = TormelinTune;
