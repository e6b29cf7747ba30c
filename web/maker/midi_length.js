// The playing time of a Standard MIDI File, read from its bytes, as the
// viewers play it: up to the latest end of track, so a closing rest counts;
// tempo changes from every track apply to the song. A track that breaks off
// (cut short, or an event that cannot be read) ends at its last readable
// event. The same rule as the native reader (common/media/midi_length.cpp),
// held to it by a test over a table of files.
// Needs TormelinTuneSettings (tune_settings.js) for the default tempo.
var TormelinMidiLength = (function () {
  "use strict";

  // Reads big-endian numbers and variable-length quantities; every read
  // returns null when the bytes are not there.
  function Reader(bytes, from, to) {
    this.b = bytes;
    this.at = from;
    this.end = to;
  }
  Reader.prototype.done = function () { return this.at >= this.end; };
  Reader.prototype.byte = function () {
    return this.at < this.end ? this.b[this.at++] : null;
  };
  Reader.prototype.be = function (count) {
    var v = 0;
    for (var i = 0; i < count; ++i) {
      var c = this.byte();
      if (c === null) return null;
      v = v * 256 + c;
    }
    return v;
  };
  // At most four bytes of seven bits.
  Reader.prototype.varlen = function () {
    var v = 0;
    for (var i = 0; i < 4; ++i) {
      var c = this.byte();
      if (c === null) return null;
      v = v * 128 + (c & 0x7f);
      if (!(c & 0x80)) return v;
    }
    return null;
  };
  // Up to `n` bytes (fewer where the data ends); how many there were.
  Reader.prototype.take = function (n) {
    var k = Math.min(n, this.end - this.at);
    this.at += k;
    return k;
  };

  function channelDataBytes(status) {
    var kind = status >> 4;
    return kind === 0xc || kind === 0xd ? 1 : 2;
  }

  // Walks one track, collecting its tempo changes ({tick, us}) into
  // song.tempos and counting its sounding notes in song.notes; returns the
  // tick at which it ends.
  function trackEnd(bytes, from, to, song) {
    var r = new Reader(bytes, from, to);
    var tick = 0, running = 0;
    while (!r.done()) {
      var delta = r.varlen();
      if (delta === null) break;
      var at = tick + delta;
      var status = r.byte();
      if (status === null) break;
      if (status === 0xff) {
        var type = r.byte();
        var len = type === null ? null : r.varlen();
        if (len === null) break;
        var start = r.at;
        if (r.take(len) < len) break;
        tick = at;
        running = 0;  // meta events cancel the running status
        if (type === 0x2f) return tick;
        if (type === 0x51 && len === 3) {
          var us = bytes[start] * 65536 + bytes[start + 1] * 256 + bytes[start + 2];
          if (us > 0) song.tempos.push({tick: tick, us: us});
        }
        continue;
      }
      if (status === 0xf0 || status === 0xf7) {  // system exclusive
        var size = r.varlen();
        if (size === null || r.take(size) < size) break;
        tick = at;
        running = 0;
        continue;
      }
      var data = [];
      if (status & 0x80) {
        if (status > 0xef) break;  // no other system message belongs in a file
        running = status;
      } else {
        if (!running) break;  // a data byte without a status before it
        data.push(status);    // that was the first data byte
        status = running;
      }
      var count = channelDataBytes(status);
      while (data.length < count) {
        var c = r.byte();
        if (c === null) break;
        data.push(c);
      }
      if (data.length < count) break;
      tick = at;
      if (status >> 4 === 0x9 && data[1] > 0) ++song.notes;
    }
    return tick;
  }

  // The header, tempo map and end of a file, as far as they can be read:
  // {division, smpte, fps, tempos, end, notes}, or null when the bytes hold
  // no header with a usable division or no track.
  function readSong(bytes) {
    var r = new Reader(bytes, 0, bytes.length);
    var id = r.be(4), headerLen = r.be(4);
    if (id !== 0x4d546864 /* MThd */ || headerLen === null || headerLen < 6) return null;
    r.take(4);  // format and number of tracks: not needed
    var division = r.be(2);
    if (division === null || r.take(headerLen - 6) < headerLen - 6) return null;
    var song = {
      division: division,
      smpte: (division & 0x8000) !== 0,
      fps: -(((division >> 8) << 24) >> 24),  // the high byte as a signed number
      tempos: [],
      end: 0,
      notes: 0,
    };
    if (song.smpte ? song.fps <= 0 || (division & 0xff) === 0 : division === 0) return null;
    var found = false;
    while (!r.done()) {
      var chunk = r.be(4), len = r.be(4);
      if (len === null) break;
      var from = r.at;
      var to = from + r.take(len);  // a cut-off chunk: what is there
      if (chunk === 0x4d54726b /* MTrk */) {
        found = true;
        song.end = Math.max(song.end, trackEnd(bytes, from, to, song));
      }
    }
    if (!found) return null;
    song.tempos.sort(function (a, b) { return a.tick - b.tick; });  // stable
    return song;
  }

  // Milliseconds, or null when the bytes are no readable MIDI file.
  function lengthMs(bytes) {
    var song = readSong(bytes);
    if (!song) return null;
    var end = song.end, division = song.division;
    if (song.smpte) return end / (song.fps * (division & 0xff) / 1000.0);
    var us = 0, tempo = TormelinTuneSettings.default_tempo_us, last = 0;
    for (var i = 0; i < song.tempos.length && song.tempos[i].tick < end; ++i) {
      us += (song.tempos[i].tick - last) * tempo / division;
      last = song.tempos[i].tick;
      tempo = song.tempos[i].us;
    }
    us += (end - last) * tempo / division;
    return us / 1000.0;
  }

  // Whether a readable MIDI file sounds a note (a note-on with a velocity)
  // before its tracks end.
  function hasNotes(bytes) {
    var song = readSong(bytes);
    return song !== null && song.notes > 0;
  }

  return {lengthMs: lengthMs, hasNotes: hasNotes};
})();
