// Tormelin-Werkstatt in the browser: the page. It shows the model
// (model.js) and edits it: the picture view with its markers, the panel
// with the show's settings, the tune and the ten hotspots, the files that
// come in and the page that goes out (page_writer.js), and the rescue of
// unsaved work in the browser's own storage.
(function () {
  'use strict';

  const Rules = window.TormelinRules;
  const Pictures = window.TormelinPicture;
  const Page = window.TormelinPage;
  const Rescue = window.TormelinRescue;
  const Preview = window.TormelinPreview;  // not in the sanitizer builds' page
  const model = new window.TormelinModel.ShowModel();

  const $ = (id) => document.getElementById(id);
  const templates = JSON.parse($('templates').textContent);

  const ZOOM_STEP = 1.25;          // one wheel notch or key press
  const MIN_ZOOM = 1 / 64, MAX_ZOOM = 32;
  const CLICK_SLOP = 5;            // CSS px a press may move and still be a click
  const JPEG_QUALITY = 0.92;       // of a picture made anew for the page
  const BIG_PAGE = 20 * 1024 * 1024;

  // ---- status and dialogs --------------------------------------------------

  function say(text, error) {
    const s = $('status');
    s.textContent = text;
    s.classList.toggle('error', !!error);
    s.setAttribute('role', error ? 'alert' : 'status');
  }

  // A question with buttons ([text, value]); resolves with the value chosen
  // (Esc: the last button's).
  function ask(text, buttons) {
    return new Promise((resolve) => {
      const box = $('dialog'), row = $('dialog-buttons');
      const before = document.activeElement;
      $('dialog-text').textContent = text;
      row.textContent = '';
      const done = (value) => {
        box.hidden = true;
        document.removeEventListener('keydown', onKey, true);
        if (before && before.focus) before.focus();
        resolve(value);
      };
      const onKey = (e) => {
        if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); done(buttons[buttons.length - 1][1]); }
      };
      for (const [label, value] of buttons) {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = label;
        b.addEventListener('click', () => done(value));
        row.appendChild(b);
      }
      document.addEventListener('keydown', onKey, true);
      box.hidden = false;
      row.firstChild.focus();
    });
  }

  function kilobytes(n) { return Math.max(1, Math.round(n / 1024)).toLocaleString('de-DE') + ' KB'; }
  function megabytes(n) {
    if (n < 1048576) return kilobytes(n);
    return (n / 1048576).toLocaleString('de-DE', { maximumFractionDigits: 1 }) + ' MB';
  }
  function minutes(seconds) {
    const s = Math.round(seconds);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0') + ' min';
  }

  // ---- the picture view ----------------------------------------------------

  const view = $('view'), canvas = $('canvas'), marks = $('marks');
  const zoom = { scale: 1, x: 0, y: 0 };  // screen = picture * scale + (x, y), CSS px
  let selected = -1;
  let markerEls = [];
  let shown = null;  // {element, url} of the picture on the screen

  function applyZoom() {
    canvas.style.transform = 'translate(' + zoom.x + 'px,' + zoom.y + 'px) scale(' + zoom.scale + ')';
    view.classList.toggle('pixels', zoom.scale * devicePixelRatio >= 2);
    $('zoom').textContent = model.hasPicture() ? Math.round(zoom.scale * devicePixelRatio * 100) + ' %' : '';
    placeMarkers();
  }

  function zoomAt(factor, cx, cy) {
    const s = Math.min(Math.max(zoom.scale * factor, MIN_ZOOM), MAX_ZOOM);
    zoom.x = cx - (cx - zoom.x) * s / zoom.scale;
    zoom.y = cy - (cy - zoom.y) * s / zoom.scale;
    zoom.scale = s;
    applyZoom();
  }

  function zoomCentre(factor) { zoomAt(factor, view.clientWidth / 2, view.clientHeight / 2); }

  function fit() {
    if (!model.hasPicture()) return;
    const p = model.picture;
    zoom.scale = Math.min(view.clientWidth / p.width, view.clientHeight / p.height);
    zoom.x = (view.clientWidth - p.width * zoom.scale) / 2;
    zoom.y = (view.clientHeight - p.height * zoom.scale) / 2;
    applyZoom();
  }

  // One picture pixel on one screen pixel, around the view's centre.
  function actualSize() { zoomCentre(1 / devicePixelRatio / zoom.scale); }

  function toPicture(clientX, clientY) {
    const r = view.getBoundingClientRect();
    return { x: (clientX - r.left - zoom.x) / zoom.scale, y: (clientY - r.top - zoom.y) / zoom.scale };
  }

  function buildMarkers() {
    marks.textContent = '';
    markerEls = [];
    const tall = model.kind === 'tall';
    view.classList.toggle('tall', tall);
    for (let i = 0; i < Rules.SLOTS; ++i) {
      const m = document.createElement('button');
      m.type = 'button';
      m.className = 'marker';
      m.dataset.n = String(i + 1);
      m.textContent = tall ? '(' + (i + 1) + ')' : '[' + (i + 1) + ']';
      m.setAttribute('aria-label', 'Hotspot ' + (i + 1));
      m.hidden = true;
      marks.appendChild(m);
      markerEls.push(m);
    }
    placeMarkers();
  }

  function placeMarkers() {
    markerEls.forEach((m, i) => {
      const s = model.slot(i);
      m.hidden = !s.used;
      if (!s.used) return;
      m.style.left = (s.x * zoom.scale + zoom.x) + 'px';
      m.style.top = (s.y * zoom.scale + zoom.y) + 'px';
      m.classList.toggle('selected', i === selected);
      m.classList.toggle('textless', s.text === '');
      m.title = s.text || 'ohne Text: in der Show nicht zu sehen';
    });
  }

  function select(i, focusText) {
    selected = i;
    placeMarkers();
    rows.forEach((r, k) => r.li.classList.toggle('selected', k === i));
    if (i >= 0 && focusText) {
      rows[i].text.focus();
      rows[i].li.scrollIntoView({ block: 'nearest' });
    }
  }

  // Pointer handling: a click on the picture places a hotspot, a marker
  // dragged moves, anything else dragged (or with the right or middle
  // button) pans; two fingers pinch.
  const pointers = new Map();  // id -> {x, y}
  let press = null;            // {kind: 'place'|'pan'|'marker', ...}
  let pinch = null;            // {distance, scale}
  let dragSerial = 0;

  function viewPoint(e) {
    const r = view.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
  }

  view.addEventListener('pointerdown', (e) => {
    if (!model.hasPicture()) return;
    view.setPointerCapture(e.pointerId);
    pointers.set(e.pointerId, viewPoint(e));
    if (pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y) || 1 };
      press = null;
      return;
    }
    if (pointers.size > 2) return;
    const p = viewPoint(e);
    const marker = e.target.closest && e.target.closest('.marker');
    if (marker && e.button === 0) {
      const i = Number(marker.dataset.n) - 1;
      select(i, false);
      const s = model.slot(i);
      const at = toPicture(e.clientX, e.clientY);
      press = { kind: 'marker', i, start: p, dx: at.x - s.x, dy: at.y - s.y, serial: ++dragSerial, moved: false };
      e.preventDefault();
      marker.focus();
      return;
    }
    press = { kind: e.button === 0 ? 'place' : 'pan', start: p, last: p, moved: false };
    if (e.button !== 0) view.classList.add('panning');
    e.preventDefault();
    view.focus({ preventScroll: true });
  });

  view.addEventListener('pointermove', (e) => {
    if (!pointers.has(e.pointerId)) return;
    const p = viewPoint(e);
    pointers.set(e.pointerId, p);
    if (pinch && pointers.size === 2) {
      const [a, b] = [...pointers.values()];
      const d = Math.hypot(a.x - b.x, a.y - b.y) || 1;
      zoomAt(d / pinch.distance, (a.x + b.x) / 2, (a.y + b.y) / 2);
      pinch.distance = d;
      return;
    }
    if (!press) return;
    if (!press.moved && Math.hypot(p.x - press.start.x, p.y - press.start.y) < CLICK_SLOP) return;
    press.moved = true;
    if (press.kind === 'marker') {
      const at = toPicture(e.clientX, e.clientY);
      model.moveMarker(press.i, at.x - press.dx, at.y - press.dy, 'drag:' + press.serial);
      return;
    }
    // A left press that moves pans as well.
    press.kind = 'pan';
    view.classList.add('panning');
    zoom.x += p.x - press.last.x;
    zoom.y += p.y - press.last.y;
    press.last = p;
    applyZoom();
  });

  function endPointer(e, cancelled) {
    if (!pointers.delete(e.pointerId)) return;
    if (pointers.size < 2) pinch = null;
    const p = press;
    press = null;
    view.classList.remove('panning');
    if (!p || cancelled || p.moved || p.kind !== 'place') return;
    const at = toPicture(e.clientX, e.clientY);
    if (at.x < 0 || at.y < 0 || at.x >= model.picture.width || at.y >= model.picture.height) return;
    const i = model.place(at.x, at.y);
    if (i < 0) {
      say('Alle zehn Hotspots sind belegt. Entfernen Sie einen, um einen neuen zu setzen.');
      return;
    }
    select(i, true);
    say('Hotspot ' + (i + 1) + ' gesetzt. Sein Text erscheint in der Show, wenn die Maus über die Marke geht.');
  }
  view.addEventListener('pointerup', (e) => endPointer(e, false));
  view.addEventListener('pointercancel', (e) => endPointer(e, true));
  view.addEventListener('contextmenu', (e) => { if (model.hasPicture()) e.preventDefault(); });
  view.addEventListener('auxclick', (e) => e.preventDefault());

  view.addEventListener('wheel', (e) => {
    if (!model.hasPicture()) return;
    e.preventDefault();
    const lines = e.deltaMode === 1 ? e.deltaY * 33 : e.deltaMode === 2 ? e.deltaY * 400 : e.deltaY;
    const p = viewPoint(e);
    zoomAt(Math.pow(ZOOM_STEP, -lines / 100), p.x, p.y);
  }, { passive: false });

  let keyRun = 0, lastKeyAt = 0;
  marks.addEventListener('keydown', (e) => {
    const marker = e.target.closest('.marker');
    if (!marker) return;
    const i = Number(marker.dataset.n) - 1;
    const by = e.shiftKey ? 10 : 1;
    const moves = { ArrowLeft: [-by, 0], ArrowRight: [by, 0], ArrowUp: [0, -by], ArrowDown: [0, by] };
    if (moves[e.key]) {
      e.preventDefault();
      // Keys pressed in one go are one step to undo.
      if (e.timeStamp - lastKeyAt > 1000 || !e.repeat && e.timeStamp - lastKeyAt > 600) ++keyRun;
      lastKeyAt = e.timeStamp;
      model.step(i, moves[e.key][0], moves[e.key][1], keyRun);
      select(i, false);
    } else if (e.key === 'Delete') {
      e.preventDefault();
      removeSlot(i);
    } else if (e.key === 'Enter') {
      e.preventDefault();
      select(i, true);
    }
  });
  marks.addEventListener('focusin', (e) => {
    const marker = e.target.closest('.marker');
    if (marker) select(Number(marker.dataset.n) - 1, false);
  });

  function removeSlot(i) {
    if (!model.slot(i).used) return;
    model.remove(i);
    if (selected === i) select(-1, false);
    say('Hotspot ' + (i + 1) + ' entfernt.');
    view.focus({ preventScroll: true });
  }

  // ---- the hotspot list ------------------------------------------------------

  const rows = [];
  function buildRows() {
    const list = $('slot-list');
    for (let i = 0; i < Rules.SLOTS; ++i) {
      const li = document.createElement('li');
      li.className = 'slot';
      const head = document.createElement('div');
      head.className = 'head';
      const number = document.createElement('span');
      number.className = 'number';
      number.textContent = String(i + 1);
      const where = document.createElement('span');
      where.className = 'where';
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'remove';
      remove.textContent = '✕';
      remove.title = 'Hotspot entfernen (Entf)';
      remove.setAttribute('aria-label', 'Hotspot ' + (i + 1) + ' entfernen');
      remove.addEventListener('click', () => removeSlot(i));
      const text = document.createElement('textarea');
      text.id = 'slot' + (i + 1);
      text.rows = 3;
      text.placeholder = 'Text des Hotspots';
      text.setAttribute('aria-label', 'Text von Hotspot ' + (i + 1));
      text.spellcheck = true;
      const note = document.createElement('p');
      note.className = 'note';
      const refusal = document.createElement('p');
      refusal.className = 'refusal';
      refusal.setAttribute('role', 'alert');
      refusal.hidden = true;
      text.addEventListener('input', () => {
        const why = model.setText(i, text.value);
        if (why) {
          // Refused as typed: the text stays as it was.
          const caret = text.selectionStart - (text.value.length - model.slot(i).text.length);
          text.value = model.slot(i).text;
          text.setSelectionRange(Math.max(0, caret), Math.max(0, caret));
          refusal.textContent = why;
          refusal.hidden = false;
        } else refusal.hidden = true;
        grow(text);
      });
      text.addEventListener('focus', () => select(i, false));
      text.addEventListener('blur', () => { refusal.hidden = true; });
      head.append(number, where, remove);
      li.append(head, text, note, refusal);
      li.addEventListener('pointerdown', () => { if (model.slot(i).used) select(i, false); });
      list.appendChild(li);
      rows.push({ li, where, remove, text, note, refusal });
    }
  }

  // The text box grows with its text up to its largest height, then scrolls.
  function grow(text) {
    text.style.height = 'auto';
    text.style.height = text.scrollHeight + 2 + 'px';
  }

  function showRows() {
    rows.forEach((r, i) => {
      const s = model.slot(i);
      r.where.textContent = s.used ? 'X ' + s.x + '   Y ' + s.y : 'frei';
      r.remove.hidden = !s.used;
      r.text.hidden = !s.used;
      if (r.text.value !== s.text) {
        r.text.value = s.text;
        r.text.setSelectionRange(0, 0);
        r.text.scrollTop = 0;
        grow(r.text);
      }
      r.note.hidden = !s.used || s.text !== '';
      r.note.textContent = 'Ohne Text zeigt die Show diesen Hotspot nicht.';
      if (!s.used) r.refusal.hidden = true;
    });
  }

  // ---- the panel ---------------------------------------------------------------

  function showPanel() {
    const has = model.hasPicture();
    for (const id of ['name', 'kind-box', 'start-box', 'sound-box']) $(id).disabled = !has;
    for (const id of ['save', 'preview', 'zoom-out', 'zoom-fit', 'zoom-one', 'zoom-in']) $(id).disabled = !has;
    if ($('name').value !== model.name) $('name').value = model.name;
    $('kind-' + model.kind).checked = true;
    $('start-' + model.start.toLowerCase()).checked = true;
    const tall = model.kind === 'tall';
    $('start-k-text').textContent = tall ? 'Oben beginnen' : 'Kontinuierlich';
    $('start-a-text').textContent = tall ? 'Unten beginnen' : 'Alternierend';
    const s = model.sound;
    $('sound-name').textContent = s ? soundText(s) : 'kein Klang';
    const busy = tune.abort !== null;  // a tune is being made
    $('sound-listen').disabled = !s || busy;
    $('sound-remove').disabled = !s || busy;
    $('sound-choose').disabled = busy;
    $('undo').disabled = !model.canUndo();
    $('redo').disabled = !model.canRedo();
    $('undo').title = 'Rückgängig' + (model.canUndo() ? ': ' + model.undoName() : '') + ' (Strg+Z)';
    $('redo').title = 'Wiederholen' + (model.canRedo() ? ': ' + model.redoName() : '') + ' (Strg+Y)';
    document.title = (model.modified ? '• ' : '') + (has ? (model.name || 'Ohne Namen') : 'Keine Show') +
                     ' – Tormelin-Werkstatt';
  }

  function soundText(s) {
    const kind = s.kind === 'midi' ? 'MIDI' : 'MP3';
    let t = s.name + ' (' + kind + ', ' + kilobytes(s.bytes.length);
    if (s.tune) t += ', ' + minutes(s.tune.seconds) + '; in der Webseite ' + megabytes(s.tune.mp3.length);
    return t + ')';
  }

  $('name').addEventListener('input', () => model.setName($('name').value));
  for (const id of ['kind-wide', 'kind-tall']) {
    $(id).addEventListener('change', (e) => model.setKind(e.target.value));
  }
  for (const id of ['start-k', 'start-a']) {
    $(id).addEventListener('change', (e) => model.setStart(e.target.value));
  }

  let shownKind = null;
  model.onChange((what) => {
    if (what === 'reset' || model.kind !== shownKind) {
      shownKind = model.kind;
      buildMarkers();
    }
    placeMarkers();
    showRows();
    showPanel();
    if (model.modified) Rescue.keep(model); else Rescue.forget();
  });

  // ---- opening files -------------------------------------------------------------

  async function confirmDiscard() {
    if (!model.modified) return true;
    const answer = await ask('Die Show hat ungespeicherte Änderungen. Zuerst als Webseite speichern?',
      [['Speichern', 'save'], ['Verwerfen', 'discard'], ['Abbrechen', 'cancel']]);
    if (answer === 'save') return save();
    return answer === 'discard';
  }

  function bytesOf(file) {
    return file.arrayBuffer().then((b) => new Uint8Array(b));
  }

  function stem(name) { return name.replace(/\.[^.]*$/, ''); }

  // Whether the browser decodes `bytes`; its pixels as a bitmap when
  // `resize` asks for it.
  async function decode(bytes, type, resize) {
    const blob = new Blob([bytes], { type });
    const options = resize ? { resizeWidth: resize.width, resizeHeight: resize.height, resizeQuality: 'high' } : {};
    return createImageBitmap(blob, options);
  }

  function encode(bitmap, type) {
    const c = document.createElement('canvas');
    c.width = bitmap.width;
    c.height = bitmap.height;
    const g = c.getContext('2d');
    g.fillStyle = '#000';  // what is transparent shows over black, as in the viewers
    g.fillRect(0, 0, c.width, c.height);
    g.drawImage(bitmap, 0, 0);
    return new Promise((resolve, reject) => c.toBlob((b) => (b ? resolve(b) : reject(new Error('toBlob'))),
      type, JPEG_QUALITY)).then(bytesOf);
  }

  // The picture for the screen, decoded once, before it replaces the one
  // shown: a picture the browser cannot decode is refused by the throw.
  async function pictureElement(picture) {
    const url = URL.createObjectURL(new Blob([picture.bytes], { type: picture.type }));
    const element = new Image();
    element.id = 'picture';
    element.alt = '';
    element.src = url;
    try {
      await element.decode();
    } catch (err) {
      URL.revokeObjectURL(url);
      throw err;
    }
    return { element, url };
  }

  function cannotDecode(name, err) {
    return { error: Rules.quoted(name) + ' kann dieser Browser nicht lesen (' + (err && err.name || 'Fehler') +
                    '). Bitte als JPEG oder PNG speichern und noch einmal öffnen.' };
  }

  // The picture of a show from a file's bytes, with its element for the
  // screen, or a German refusal ({error}). A picture larger than a page
  // carries is scaled now: the maker places hotspots on what the page will
  // show.
  async function makePicture(name, bytes) {
    const info = Pictures.inspect(bytes);
    const why = Pictures.refusal(name, info);
    if (why) return { error: why };
    let picture = { bytes, name, format: info.format, type: info.type, width: info.width,
                    height: info.height, difference: info.difference, original: null };
    const size = Rules.webSize(info.width, info.height);
    try {
      if (size.width !== info.width || size.height !== info.height) {
        const bitmap = await decode(bytes, info.type, size);
        const type = info.format === 'jpeg' ? 'image/jpeg' : 'image/png';
        const made = await encode(bitmap, type);
        bitmap.close();
        picture = Object.assign(picture, { bytes: made, format: type.slice(6), type, width: size.width,
                                           height: size.height, difference: '',
                                           original: { width: info.width, height: info.height } });
      }
      return { picture, screen: await pictureElement(picture) };
    } catch (err) {
      return cannotDecode(name, err);
    }
  }

  function showPicture(picture, screen) {
    if (shown) {
      shown.element.remove();
      URL.revokeObjectURL(shown.url);
    }
    shown = screen;
    screen.element.width = picture.width;
    screen.element.height = picture.height;
    canvas.appendChild(screen.element);
    view.classList.remove('empty');
    select(-1, false);
    fit();
  }

  function bigNote(picture) {
    if (!picture.original) return '';
    const o = picture.original;
    return ' Das Bild hat ' + Math.round(o.width * o.height / 1e6) + ' Megapixel. Browser brauchen für so ' +
           'große Bilder viele Sekunden und Gigabytes: die Webseite zeigt es mit ' +
           Rules.WEB_MAX_PIXELS / 1e6 + ' Megapixeln (' + picture.width + ' x ' + picture.height +
           ' Pixel); die Hotspots setzen Sie auf dieses Bild.';
  }

  async function openPicture(file) {
    if (!(await confirmDiscard())) return;
    say('„' + file.name + '“ wird gelesen…');
    const made = await makePicture(file.name, await bytesOf(file));
    if (made.error) { say(made.error, true); return; }
    const picture = made.picture;
    model.load(picture, { name: stem(file.name) });
    showPicture(picture, made.screen);
    say(picture.width + ' × ' + picture.height + ' Pixel. Ein Klick ins Bild setzt den nächsten Hotspot.' +
        bigNote(picture));
  }

  async function openPage(file) {
    if (!(await confirmDiscard())) return;
    say('„' + file.name + '“ wird gelesen…');
    const read = Page.read(await file.text());
    if (!read) {
      say(Rules.quoted(file.name) + ': Diese Webseite ist keine Show der Tormelin-Werkstatt.', true);
      return;
    }
    const made = await makePicture(file.name, read.picture);
    if (made.error) {
      say(Rules.quoted(file.name) + ': Das Bild dieser Show kann nicht gelesen werden.', true);
      return;
    }
    const picture = made.picture;
    picture.original = picture.original || read.original;
    const sound = read.sound ? {
      name: 'Klang der Webseite', kind: 'mp3', bytes: read.sound.mp3,
      tune: { mp3: read.sound.mp3, seconds: read.sound.seconds, delay: read.sound.delay, made: 'as it is' },
    } : null;
    model.load(picture, { name: stem(file.name), kind: read.kind, start: read.start, slots: read.spots, sound });
    showPicture(picture, made.screen);
    say('„' + file.name + '“ ist geöffnet: ' + picture.width + ' × ' + picture.height + ' Pixel, ' +
        read.spots.filter((s) => s.used).length + ' Hotspots.');
  }

  function openAny(file) {
    const head = file.slice(0, 15);
    return bytesOf(head).then((b) => (Page.isPage(b) ? openPage(file) : openPicture(file)));
  }

  function chooser(input, open) {
    input.addEventListener('change', () => {
      const file = input.files && input.files[0];
      input.value = '';
      if (file) open(file).catch(fault);
    });
  }
  chooser($('picture-file'), openAny);
  chooser($('page-file'), openAny);
  chooser($('sound-file'), chooseSound);
  $('open-picture').addEventListener('click', () => $('picture-file').click());
  $('open-page').addEventListener('click', () => $('page-file').click());

  // A file dropped anywhere on the page.
  let dragDepth = 0;
  document.addEventListener('dragenter', (e) => {
    if (![...(e.dataTransfer && e.dataTransfer.types || [])].includes('Files')) return;
    ++dragDepth;
    $('drop').hidden = false;
  });
  document.addEventListener('dragleave', () => { if (--dragDepth <= 0) { dragDepth = 0; $('drop').hidden = true; } });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    dragDepth = 0;
    $('drop').hidden = true;
    const file = e.dataTransfer && e.dataTransfer.files[0];
    if (!file) return;
    const sound = /\.(mid|midi|mp3)$/i.test(file.name);
    (sound && model.hasPicture() ? chooseSound(file) : openAny(file)).catch(fault);
  });

  function fault(err) {
    say('Das ging nicht: ' + (err && err.message ? err.message : String(err)), true);
  }

  // ---- the tune ----------------------------------------------------------------

  const tune = { abort: null, audio: null, url: null };  // abort: while a tune is made

  async function chooseSound(file) {
    const bytes = await bytesOf(file);
    if (!window.TormelinTune) {
      say('Diese Fassung der Werkstatt kann keine Klänge aufnehmen.', true);
      return;
    }
    stopListening();
    tune.abort = new AbortController();
    $('sound-work').hidden = false;
    $('sound-progress').value = 0;
    showPanel();
    const midi = bytes.length >= 4 && String.fromCharCode(bytes[0], bytes[1], bytes[2], bytes[3]) === 'MThd';
    say(midi ? '„' + file.name + '“ wird für die Webseite gespielt und als MP3 geschrieben…'
             : '„' + file.name + '“ wird gelesen…');
    try {
      const made = await window.TormelinTune.make(bytes, {
        signal: tune.abort.signal,
        onProgress: (f) => { $('sound-progress').value = f; },
      });
      model.setSound({ name: file.name, kind: midi ? 'midi' : 'mp3', bytes, tune: made });
      say('Klang: ' + soundText(model.sound) + '.');
    } catch (err) {
      if (err && err.name === 'AbortError') say('Abgebrochen: der Klang ist nicht geändert.');
      else say(Rules.quoted(file.name) + ': ' +
               (err && err.german ? err.german : 'Der Klang kann nicht in die Webseite: ' +
                String(err && err.message || err)), true);
    } finally {
      tune.abort = null;
      $('sound-work').hidden = true;
      showPanel();
    }
  }

  function stopListening() {
    if (tune.audio) { tune.audio.pause(); tune.audio = null; }
    if (tune.url) { URL.revokeObjectURL(tune.url); tune.url = null; }
    $('sound-listen').textContent = '▶ Anhören';
  }

  $('sound-choose').addEventListener('click', () => $('sound-file').click());
  $('sound-cancel').addEventListener('click', () => { if (tune.abort) tune.abort.abort(); });
  $('sound-remove').addEventListener('click', () => { stopListening(); model.setSound(null); say('Der Klang ist entfernt.'); });
  $('sound-listen').addEventListener('click', () => {
    const s = model.sound;
    if (tune.audio || !s || !s.tune) { stopListening(); return; }
    tune.url = URL.createObjectURL(new Blob([s.tune.mp3], { type: 'audio/mpeg' }));
    tune.audio = new Audio(tune.url);
    tune.audio.loop = true;
    tune.audio.play().then(() => { $('sound-listen').textContent = '■ Stopp'; }, (err) => {
      stopListening();
      say('Der Klang kann nicht abgespielt werden: ' + (err && err.message || 'der Browser spielt ihn nicht') + '.', true);
    });
  });

  // ---- the page ----------------------------------------------------------------

  // The picture as the page carries it: as it is when a browser shows it
  // as the viewers do, else made anew (turned, without its profile, over
  // black).
  async function pagePicture(p) {
    if (!p.difference) return p;
    const bitmap = await decode(p.bytes, p.type);
    const type = p.format === 'jpeg' ? 'image/jpeg' : 'image/png';
    const bytes = await encode(bitmap, type);
    bitmap.close();
    return Object.assign({}, p, { bytes, type, width: bitmap.width || p.width, height: bitmap.height || p.height });
  }

  async function pageBlob() {
    const picture = await pagePicture(model.picture);
    const preview = picture.type === 'image/jpeg' && Preview ? await Preview.make(picture.bytes) : null;
    const show = Object.assign(model.pageShow(), {
      picture, preview, sound: model.sound ? model.sound.tune : null, version: templates.version,
    });
    return new Blob(await Page.write(templates, show), { type: 'text/html' });
  }

  function fileName() {
    const n = (model.name || 'Show').replace(/[\\/:*?"<>|\u0000-\u001f]/g, '_').trim() || 'Show';
    return n + '.html';
  }

  // Saves the page; true when it was written (or handed to the browser's
  // downloads).
  async function save() {
    if (!model.hasPicture()) return false;
    say('Die Webseite wird geschrieben…');
    let blob;
    try {
      blob = await pageBlob();
    } catch (err) {
      say('Die Webseite wurde nicht gespeichert: ' + (err && err.message || err), true);
      return false;
    }
    const name = fileName();
    if (blob.size > BIG_PAGE) {
      const reason = model.sound && model.sound.tune ? ' (der Klang allein: ' + megabytes(model.sound.tune.mp3.length) +
        ', ' + minutes(model.sound.tune.seconds) + ')' : '';
      const go = await ask('Die Webseite wird ' + megabytes(blob.size) + ' groß' + reason +
        '. Große Seiten öffnen auf Telefonen langsam. Trotzdem speichern?', [['Speichern', true], ['Abbrechen', false]]);
      if (!go) { say('Nicht gespeichert.'); return false; }
    }
    try {
      if (window.showSaveFilePicker) {
        let handle;
        try {
          handle = await window.showSaveFilePicker({ suggestedName: name, types: [
            { description: 'Webseiten', accept: { 'text/html': ['.html'] } }] });
        } catch (err) {
          if (err && err.name === 'AbortError') { say('Nicht gespeichert.'); return false; }
          throw err;
        }
        const out = await handle.createWritable();
        await out.write(blob);
        await out.close();
      } else {
        const a = document.createElement('a');
        a.href = URL.createObjectURL(blob);
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(a.href), 60000);
      }
    } catch (err) {
      say('Die Webseite wurde nicht gespeichert: ' + (err && err.message || err), true);
      return false;
    }
    model.markSaved();
    Rescue.forget();
    const textless = model.textless().map((i) => i + 1);
    say('Als Webseite gespeichert: ' + name + ' (' + megabytes(blob.size) + ')' +
        (textless.length ? ' – ohne Text und in der Show nicht zu sehen: Hotspot ' + textless.join(', ') : '') + '.');
    document.body.dataset.saved = String(blob.size);
    return true;
  }

  $('save').addEventListener('click', () => save().catch(fault));

  let previewUrl = null;
  async function preview() {
    if (!model.hasPicture()) return;
    say('Die Vorschau wird vorbereitet…');
    const blob = await pageBlob();
    previewUrl = URL.createObjectURL(blob);
    $('preview-frame').src = previewUrl;
    $('preview-box').hidden = false;
    $('preview-frame').focus();
    say('Vorschau läuft – Esc oder „Vorschau schließen“ kehrt zurück.');
  }
  function closePreview() {
    if ($('preview-box').hidden) return;
    $('preview-box').hidden = true;
    $('preview-frame').src = 'about:blank';
    if (previewUrl) URL.revokeObjectURL(previewUrl);
    previewUrl = null;
    say('Vorschau beendet.');
    view.focus({ preventScroll: true });
  }
  $('preview').addEventListener('click', () => preview().catch(fault));
  $('preview-close').addEventListener('click', closePreview);
  $('preview-frame').addEventListener('load', () => {
    // Esc inside the show closes the preview too.
    try {
      $('preview-frame').contentWindow.addEventListener('keydown', (e) => { if (e.key === 'Escape') closePreview(); });
    } catch (err) { /* a frame of another origin keeps its keys */ }
  });

  // ---- keys and buttons ----------------------------------------------------------

  function editing(target) {
    return target && (target.tagName === 'TEXTAREA' || (target.tagName === 'INPUT' && target.type === 'text'));
  }

  document.addEventListener('keydown', (e) => {
    if (!$('dialog').hidden) return;
    if (!$('preview-box').hidden) { if (e.key === 'Escape') closePreview(); return; }
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key.toLowerCase();
    if (ctrl && (key === 'y' || (key === 'z' && e.shiftKey))) { e.preventDefault(); model.redo(); return; }
    if (ctrl && key === 'z') { e.preventDefault(); model.undo(); return; }
    if (ctrl && key === 's') { e.preventDefault(); save().catch(fault); return; }
    if (ctrl && key === 'o') { e.preventDefault(); $('picture-file').click(); return; }
    if (ctrl || e.altKey || editing(e.target) || !model.hasPicture()) return;
    if (e.key === '0') fit();
    else if (e.key === '1') actualSize();
    else if (e.key === '+' || e.key === '=') zoomCentre(ZOOM_STEP);
    else if (e.key === '-') zoomCentre(1 / ZOOM_STEP);
    else if (e.key === 'Delete' && selected >= 0 && e.target === view) removeSlot(selected);
    else return;
    e.preventDefault();
  });

  $('undo').addEventListener('click', () => model.undo());
  $('redo').addEventListener('click', () => model.redo());
  $('zoom-in').addEventListener('click', () => zoomCentre(ZOOM_STEP));
  $('zoom-out').addEventListener('click', () => zoomCentre(1 / ZOOM_STEP));
  $('zoom-fit').addEventListener('click', fit);
  $('zoom-one').addEventListener('click', actualSize);

  window.addEventListener('beforeunload', (e) => {
    if (!model.modified) return;
    Rescue.keepNow(model);
    e.preventDefault();
    e.returnValue = '';
  });

  let lastSize = null;
  new ResizeObserver(() => {
    const size = view.clientWidth + 'x' + view.clientHeight;
    if (size !== lastSize && model.hasPicture() && lastSize !== null) {
      // Keep the picture's centre in the centre.
      const [w, h] = lastSize.split('x').map(Number);
      zoom.x += (view.clientWidth - w) / 2;
      zoom.y += (view.clientHeight - h) / 2;
      applyZoom();
    }
    lastSize = size;
  }).observe(view);

  // ---- start ---------------------------------------------------------------------

  buildRows();
  buildMarkers();
  view.classList.add('empty');
  showRows();
  showPanel();
  say('Öffnen Sie ein Panoramabild: „Bild öffnen…“ oder hierher ziehen.');

  // Work left unsaved when the page was closed last time.
  Rescue.find().then(async (kept) => {
    if (!kept || model.hasPicture()) return;
    const when = new Date(kept.at);
    const answer = await ask('Von „' + (kept.state.name || 'Ohne Namen') + '“ gibt es ungespeicherte Änderungen vom ' +
      when.toLocaleDateString('de-DE') + ', ' + when.toLocaleTimeString('de-DE', { hour: '2-digit', minute: '2-digit' }) +
      '. Sollen sie wieder geöffnet werden?', [['Öffnen', true], ['Verwerfen', false]]);
    if (!answer) { Rescue.forget(); return; }
    const screen = await pictureElement(kept.picture);
    model.load(kept.picture, kept.state, true);
    showPicture(kept.picture, screen);
    say('Die gesicherten Änderungen an „' + (kept.state.name || 'Ohne Namen') + '“ sind geöffnet; sie sind noch nicht gespeichert.');
  }).catch(() => { /* no storage: nothing was kept */ }).finally(() => {
    document.body.dataset.ready = '1';
  });
})();
