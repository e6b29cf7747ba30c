// Tormelin-Werkstatt in the browser: the document. A picture, ten hotspot
// slots, a tune, the start mode, the kind of show and its name, with an
// undo stack over every change. No page elements: the page only shows and
// edits this model, and the tests drive it without a browser window.
(function (root) {
  'use strict';

  const Rules = typeof module === 'object' && module.exports ? require('./rules.js') : root.TormelinRules;

  const freeSlot = () => ({ used: false, x: 0, y: 0, text: '' });
  const sameSlot = (a, b) => a.used === b.used && a.x === b.x && a.y === b.y && a.text === b.text;

  class ShowModel {
    constructor() {
      this.picture = null;   // {bytes, name, format, type, width, height, original, difference}
      this.state = ShowModel.emptyState();
      this.undoStack = [];   // {name, before, after, merge}
      this.index = 0;        // steps done
      this.clean = 0;        // the index at which the document was saved
      this.listeners = [];
    }

    static emptyState() {
      const slots = [];
      for (let k = 0; k < Rules.SLOTS; ++k) slots.push(freeSlot());
      return { slots, sound: null, start: 'K', kind: 'wide', name: '' };
    }

    onChange(listener) { this.listeners.push(listener); }
    emit(what) { for (const l of this.listeners) l(what); }

    hasPicture() { return this.picture !== null; }
    slot(i) { return this.state.slots[i]; }
    get sound() { return this.state.sound; }
    get start() { return this.state.start; }
    get kind() { return this.state.kind; }
    get name() { return this.state.name; }
    get modified() { return this.index !== this.clean; }

    // A new document: nothing to undo, nothing unsaved (unless told).
    load(picture, state, unsaved) {
      this.picture = picture;
      const base = ShowModel.emptyState();
      this.state = Object.assign(base, state || {});
      this.state.slots = base.slots.map((s, k) => Object.assign({}, (state && state.slots && state.slots[k]) || s));
      if (!state || !state.kind) this.state.kind = Rules.kindFor(picture.width, picture.height);
      this.undoStack = [];
      this.index = 0;
      this.clean = unsaved ? -1 : 0;
      this.emit('reset');
    }

    markSaved() { this.clean = this.index; this.emit('saved'); }

    // ---- undo ------------------------------------------------------------

    // Makes `after` the state, as one step named `name`; a step with the
    // same `merge` key as the last one done joins it.
    push(name, after, merge) {
      const before = this.state;
      this.state = after;
      const last = this.undoStack[this.index - 1];
      if (merge && last && last.merge === merge && this.index === this.undoStack.length &&
          this.clean !== this.index) {
        last.after = after;
      } else {
        this.undoStack.length = this.index;
        if (this.clean > this.index) this.clean = -1;  // the saved state can no longer come back
        this.undoStack.push({ name, before, after, merge });
        ++this.index;
      }
      this.emit('change');
    }

    canUndo() { return this.index > 0; }
    canRedo() { return this.index < this.undoStack.length; }
    undoName() { return this.canUndo() ? this.undoStack[this.index - 1].name : ''; }
    redoName() { return this.canRedo() ? this.undoStack[this.index].name : ''; }
    undo() {
      if (!this.canUndo()) return;
      this.state = this.undoStack[--this.index].before;
      this.emit('change');
    }
    redo() {
      if (!this.canRedo()) return;
      this.state = this.undoStack[this.index++].after;
      this.emit('change');
    }

    withSlot(i, slot) {
      const slots = this.state.slots.slice();
      slots[i] = slot;
      return Object.assign({}, this.state, { slots });
    }

    // ---- hotspots --------------------------------------------------------

    nextFree() { return this.state.slots.findIndex((s) => !s.used); }

    // Where a marker may stand: inside the picture, on whole pixels.
    clampPoint(x, y) {
      const fit = (v, extent) => (Number.isFinite(v) ? Math.min(Math.max(Math.floor(v), 0), Math.max(0, extent - 1)) : 0);
      return { x: fit(x, this.picture ? this.picture.width : 0), y: fit(y, this.picture ? this.picture.height : 0) };
    }

    // Puts the next free slot's marker at (x, y) picture pixels; its index,
    // -1 when all ten are used.
    place(x, y) {
      const i = this.nextFree();
      if (i < 0 || !this.picture) return -1;
      const p = this.clampPoint(x, y);
      this.push('Hotspot ' + (i + 1) + ' setzen', this.withSlot(i, { used: true, x: p.x, y: p.y, text: '' }));
      return i;
    }

    move(i, x, y) { this.moveMarker(i, x, y, null); }

    // Moves slot i by (dx, dy) picture pixels; the moves of one run of keys
    // are one step.
    step(i, dx, dy, run) {
      const s = this.state.slots[i];
      if (s) this.moveMarker(i, s.x + dx, s.y + dy, 'keys:' + i + ':' + run);
    }

    moveMarker(i, x, y, merge) {
      const s = this.state.slots[i];
      if (!s || !s.used) return;
      const p = this.clampPoint(x, y);
      const after = Object.assign({}, s, p);
      if (sameSlot(after, s)) return;
      this.push('Hotspot ' + (i + 1) + ' verschieben', this.withSlot(i, after), merge);
    }

    remove(i) {
      const s = this.state.slots[i];
      if (!s || !s.used) return;
      this.push('Hotspot ' + (i + 1) + ' entfernen', this.withSlot(i, freeSlot()));
    }

    // Changes slot i's text; consecutive changes of one slot are one step.
    // A refused text changes nothing: its reason (German) comes back.
    setText(i, text) {
      const s = this.state.slots[i];
      if (!s || !s.used || s.text === text) return '';
      const why = Rules.textRefusal(text);
      if (why) return why;
      this.push('Text von Hotspot ' + (i + 1), this.withSlot(i, Object.assign({}, s, { text })), 'text:' + i);
      return '';
    }

    // The placed slots without a text: the show has no marker for them.
    textless() {
      const r = [];
      this.state.slots.forEach((s, k) => { if (s.used && s.text === '') r.push(k); });
      return r;
    }

    // ---- the rest --------------------------------------------------------

    setValue(key, value, name, merge) {
      if (this.state[key] === value) return;
      this.push(name, Object.assign({}, this.state, { [key]: value }), merge);
    }
    setSound(sound) { this.setValue('sound', sound, sound ? 'Klang wählen' : 'Klang entfernen'); }
    setStart(mode) { if (mode === 'A' || mode === 'K') this.setValue('start', mode, 'Start ändern'); }
    setKind(kind) { if (kind === 'wide' || kind === 'tall') this.setValue('kind', kind, 'Art der Show ändern'); }
    setName(name) { this.setValue('name', name, 'Name ändern', 'name'); }

    // What a page of this show is made of, for the page writer (the
    // picture and the tune as the page carries them are the caller's).
    pageShow() {
      return { kind: this.state.kind, start: this.state.start, spots: this.state.slots,
                original: this.picture ? this.picture.original : null };
    }
  }

  const api = { ShowModel };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.TormelinModel = api;
})(typeof self !== 'undefined' ? self : globalThis);
