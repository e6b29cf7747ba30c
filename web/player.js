// Tormelin web show: the player. It shows the panorama of the page it sits
// in as the two viewers do: a wide picture glides endlessly or swings, a
// tall one moves up and down; speed and size bars, dragging, hotspot
// markers with their texts, the background tune, the keys.
//
// Units: the picture's places and sizes are device pixels (one picture pixel
// is one screen pixel at 100 %); the tool bar and the markers are CSS pixels.
// The movement goes by time: a speed bar value v means one CSS pixel every
// 101 - v milliseconds, whatever the display's refresh rate.
(function () {
  'use strict';

  // ---- constants ---------------------------------------------------------

  const STRIP_WIDTH = 40;         // CSS px, the tall viewer's right strip
  const BOTTOM_STRIP = 10;        // CSS px, the tall viewer's bottom strip
  const BAR_FRAME_WIDTH = 877;    // CSS px, the wide viewer's bar fits in this
  const MENU_FRAME_HEIGHT = 590;  // CSS px, the tall viewer's menu in this
  const MARGIN = 10;              // CSS px left of and above the tall picture
  const MENU_HIDE_MS = 10000;     // the side menu hides this long after showing
  const DESIGN_INTERVAL_MS = 25;  // tick interval until the speed bar is touched
  const LONGEST_FRAME_MS = 250;   // a frame after a pause moves no further than this
  const WIDE_STEP = 5;            // size and speed bars' large change (wide)
  const TALL_STEP = 1;            // the same in the tall viewer
  const ALT_ROOM_PX = 20;         // swinging needs a picture this much wider than the window
  const ARROW_DELAY_MS = 400;     // a held arrow starts repeating after this
  const ARROW_REPEAT_MS = 50;     // and then steps this often
  const WHEEL_STEP = 100;         // wheel travel (pixels) per size step
  const WHEEL_LINE = 100 / 3;     // pixels per wheel line (three lines a notch)
  const GAPLESS_SLACK_S = 0.005;  // a decoded tune this much longer kept the MP3's padding
  const MAX_SCALED_PIXELS = 30000000;
  const MAX_EDGE = 16380;         // px, the largest side a size may give
  const MAX_PERCENT = 32000;

  const NO_PICTURE = 'Das Panoramabild kann in diesem Browser nicht angezeigt werden.';
  const HOT_SHOW = 'Hotspots anzeigen';
  const HOT_HIDE = 'Hotspots verbergen';

  // ---- the page ----------------------------------------------------------

  const $ = (id) => document.getElementById(id);
  const body = document.body;
  const show = JSON.parse($('show').textContent);
  const wide = show.kind !== 'tall';
  const stage = $('stage'), strip = $('strip'), popup = $('popup');
  const toolbar = $('toolbar'), frame = $('frame');
  const speedBar = $('speed'), sizeBar = $('size');
  const speedLabel = $('speed-label'), sizeLabel = $('size-label');
  const pan = $('pan'), modeLabel = $('mode-label'), glyph = $('menu-glyph');
  const btn = {
    hot: $('hot'), sound: $('sound'), about: $('about-button'), alt: $('alt'),
    left: $('left'), right: $('right'), play: $('play'), full: $('full'),
  };
  const largeStep = wide ? WIDE_STEP : TALL_STEP;  // both bars alike

  body.classList.add(wide ? 'wide' : 'tall');
  body.dataset.moving = '0';
  body.dataset.sound = show.sound ? 'waiting' : 'off';

  // ---- state -------------------------------------------------------------

  const pic = { w: show.picture.width, h: show.picture.height };
  const view = {
    percent: 100,     // the size shown
    pw: 0, ph: 0,     // the picture as shown, device px
    x: 0, y: 0,       // its top left in the stage, device px
  };
  let timerOn = false;       // the movement runs
  let scrollOn = false;      // started by the start button more recently than stopped
  let step = 1;              // CSS px per tick; follows the mouse on the pan strip
  let altStep = 1;           // swinging (wide) / up-down (tall): +1 right / up
  let alternating = false;   // wide: swinging instead of gliding
  let goingLeft = true;      // wide: the direction of gliding
  let interval = DESIGN_INTERVAL_MS;
  let copies = [];           // .copy, one or two: an img, or a div of bands
  let markers = [];          // {el, spot, copy}

  // ---- small helpers -----------------------------------------------------

  function ratio() { return window.devicePixelRatio || 1; }
  function toDevice(css) { return Math.floor(css * ratio() + 0.5); }
  // Rounds to the nearest integer, halves to the even one.
  function roundEven(v) {
    const r = Math.round(v);
    return (Math.abs(v % 1) === 0.5 && r % 2 !== 0) ? r - 1 : r;
  }
  // Halves an integer, truncating toward zero.
  function half(v) { return Math.trunc(roundEven(v) / 2); }
  function usable(el) { return !el.hidden && !el.disabled; }
  // A control's tool tip, and its name for screen readers (the tip itself
  // unless a shorter one is given).
  function tip(el, text, name) {
    el.title = text;
    el.setAttribute('aria-label', name || text.trim());
  }

  function stageWidth() { return toDevice(stage.clientWidth); }
  function stageHeight() { return toDevice(stage.clientHeight); }
  // The part of the stage the tool bar leaves free, CSS px.
  function visibleHeight() {
    return stage.clientHeight - barHeight();
  }
  // The height of the bar over the wide picture's stage, CSS px.
  function barHeight() { return wide ? toolbar.offsetHeight : 0; }

  // A touch screen, or a window too small for the viewers' own bar or
  // menu, gets the bar for fingers (see the style sheet).
  const coarse = window.matchMedia ? window.matchMedia('(pointer: coarse)') : null;
  function setLayout() {
    const touch = (coarse && coarse.matches) ||
      (wide ? window.innerWidth < BAR_FRAME_WIDTH : window.innerHeight < MENU_FRAME_HEIGHT);
    body.classList.toggle('touch', touch);
    if (touch && !wide) { frame.hidden = false; glyph.hidden = true; }
  }
  function touchLayout() { return body.classList.contains('touch'); }
  function reducedMotion() {
    return !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
  }

  // ---- the size bar's range ----------------------------------------------

  // A plain scroll bar model: a value outside the range is refused, a bound
  // moved past the value takes the value along.
  function rangeModel(min, max, value) {
    const fits = (v) => Number.isFinite(v) && v >= -32768 && v <= 32767;
    const m = {
      min, max, value,
      setBound(name, v) {
        if (!fits(v)) return;
        m[name] = v;
        m.value = Math.min(Math.max(m.value, Math.min(m.min, m.max)), Math.max(m.min, m.max));
      },
      setValue(v) {
        if (fits(v) && v >= Math.min(m.min, m.max) && v <= Math.max(m.min, m.max)) m.value = v;
      },
    };
    return m;
  }

  function copySide(side, percent) { return roundEven(percent * side / 100); }
  function copyAllowed(w, h, percent) {
    const cw = copySide(w, percent), ch = copySide(h, percent);
    return cw >= 1 && ch >= 1 && cw <= MAX_EDGE && ch <= MAX_EDGE && cw * ch <= MAX_SCALED_PIXELS;
  }

  // The size range of a w x h picture: `along` is its side in the moving
  // direction, `room` the window's in device px. The largest size keeps
  // the picture within 30 megapixels and 16380 px a side; a picture
  // shorter than the room starts at the size that fills it.
  function sizeRange(w, h, along, room) {
    const bar = rangeModel(25, 200, 100);
    const f = Math.fround;
    if (w * h > 0) bar.setBound('max', roundEven(Math.sqrt(MAX_SCALED_PIXELS / (w * h)) * 100));
    if (bar.max < 100) bar.setBound('max', 100);
    if (bar.max > 200) bar.setBound('max', 200);
    if (w * bar.max / 100 > MAX_EDGE && w > 0) bar.setBound('max', Math.floor(f(f(MAX_EDGE / w) * 100)));
    if (h * bar.max / 100 > MAX_EDGE && h > 0) bar.setBound('max', Math.floor(f(f(MAX_EDGE / h) * 100)));
    if (bar.max > 200) bar.setBound('max', 200);
    if (along < room) {
      const m = Math.min(100 * (along > 0 ? room / along : 0) * 2, MAX_PERCENT);
      bar.setBound('max', roundEven(m));
      bar.setValue(roundEven(m / 2));
      bar.setBound('min', bar.value);
    } else {
      bar.setBound('min', roundEven(100 / (along / room)));
      bar.setValue(100);
    }
    // Narrowed to the sizes whose copies may be made.
    if (w <= 0 || h <= 0 || w * h > MAX_SCALED_PIXELS) return { min: 100, max: 100, value: 100 };
    let lo = 1;
    while (lo <= MAX_PERCENT && !copyAllowed(w, h, lo)) ++lo;
    if (lo > MAX_PERCENT) return { min: 100, max: 100, value: 100 };
    let hi = lo;
    while (hi < MAX_PERCENT && copyAllowed(w, h, hi + 1)) ++hi;
    const clamp = (v) => Math.min(Math.max(v, lo), hi);
    const r = { min: clamp(bar.min), max: clamp(bar.max) };
    if (r.min > r.max) r.min = r.max;
    r.value = Math.min(Math.max(bar.value, r.min), r.max);
    return r;
  }

  // ---- laying out --------------------------------------------------------

  // The copies (and their markers) at the size shown, in CSS px.
  function sizeCopies() {
    const d = ratio();
    copies.forEach((img, i) => {
      img.style.width = view.pw / d + 'px';
      img.style.height = view.ph / d + 'px';
      img.style.left = i * view.pw / d + 'px';
      // Bands (see sharpen()) meet on whole device pixels: no seam.
      for (const b of img.bands || []) {
        const top = Math.round(b.top * view.ph / pic.h);
        const bottom = Math.round((b.top + b.height) * view.ph / pic.h);
        b.el.style.top = top / d + 'px';
        b.el.style.height = (bottom - top) / d + 'px';
      }
    });
    for (const m of markers) {
      const left = m.copy * view.pw + m.spot.x * view.pw / pic.w;
      const top = m.spot.y * view.ph / pic.h;
      m.el.style.left = Math.round(left) / d + 'px';
      m.el.style.top = Math.round(top) / d + 'px';
    }
  }

  // The picture back at its start place: the wide one at the left edge,
  // centred above the tool bar; the tall one centred across, its top or
  // its bottom in view by the start mode.
  function startPlace() {
    if (wide) {
      view.x = 0;
      view.y = half(stageHeight() - view.ph - toDevice(barHeight()));
    } else {
      if (show.start === 'K') view.y = 0;
      if (show.start === 'A') view.y = stageHeight() - view.ph;
      view.x = half(stageWidth() - view.pw);
    }
    draw();
  }

  // The window changed its size (or its pixel ratio).
  function onResize() {
    setLayout();
    layoutStage();
    if (started && !sizeBar.disabled) newRange();
    sizeCopies();
    if (!wide) {
      view.x = half(stageWidth() - view.pw);
      view.y = Math.min(Math.max(view.y, Math.min(stageHeight() - view.ph, 0)), 0);
    } else {
      view.y = Math.round((stageHeight() - view.ph - toDevice(barHeight())) / 2);
      updateAltButton();
    }
    draw();
  }

  // The tall picture's area ends on whole device pixels at both strips.
  function layoutStage() {
    if (wide) return;
    const d = ratio();
    const m = toDevice(MARGIN) / d;
    stage.style.left = m + 'px';
    stage.style.top = m + 'px';
    // With the bar for fingers the picture's area ends above it.
    const right = touchLayout() ? MARGIN : STRIP_WIDTH;
    const below = touchLayout() ? toolbar.offsetHeight : BOTTOM_STRIP;
    stage.style.width = Math.max(0, toDevice(window.innerWidth - right) / d - m) + 'px';
    stage.style.height = Math.max(0, toDevice(window.innerHeight - below) / d - m) + 'px';
  }

  function updateAltButton() {
    btn.alt.disabled = !(stageWidth() + ALT_ROOM_PX < view.pw);
  }

  // ---- drawing and the movement ------------------------------------------

  let frameId = 0;
  let lastTime = 0;

  // Asks for a frame: it draws, and goes on moving while the movement runs.
  function draw() {
    if (!frameId) frameId = requestAnimationFrame(onFrame);
  }

  function onFrame(time) {
    frameId = 0;
    if (timerOn) {
      if (lastTime) advance(Math.min(time - lastTime, LONGEST_FRAME_MS) / 1000);
      lastTime = time;
      frameId = requestAnimationFrame(onFrame);
    } else {
      lastTime = 0;
    }
    // Moving, the strip may stand between pixels (one element, so no seam);
    // still, it stands on whole device pixels and is drawn sharp.
    const x = timerOn ? view.x : Math.round(view.x);
    const y = timerOn ? view.y : Math.round(view.y);
    const d = ratio();
    strip.style.transform = 'translate3d(' + x / d + 'px,' + y / d + 'px,0)';
    followPopup();
  }

  // One stretch of movement, `seconds` long.
  function advance(seconds) {
    const px = ratio() * seconds * 1000 / interval;  // device px for one step per tick
    if (wide && !alternating) {
      view.x = wrap(view.x + (goingLeft ? -1 : 1) * step * px);
    } else if (wide) {
      // Swinging between the left and the right end.
      const room = stageWidth() - view.pw;
      view.x += altStep * px;
      if (room >= 0) view.x = 0;
      else if (view.x > 0) { view.x = 0; altStep = -Math.abs(altStep); }
      else if (view.x < room) { view.x = room; altStep = Math.abs(altStep); }
    } else {
      // Up until the bottom is in view, down until the top is. A picture
      // shorter than the area goes up to the top and stays.
      const bottom = stageHeight() - view.ph;
      if (bottom >= 0) {
        altStep = 1;
        view.y = Math.max(view.y - px, 0);
        return;
      }
      view.y -= altStep * px;
      if (view.y < bottom) { view.y = bottom; altStep = -1; }
      if (view.y > 0) { view.y = 0; altStep = Math.round(step); }
    }
  }

  // Gliding wraps: the strip's left edge stays within one picture width
  // left of the stage's left edge, so the two copies always cover it.
  function wrap(x) {
    if (view.pw <= 0) return 0;
    x %= view.pw;
    return x > 0 ? x - view.pw : x;
  }

  function setTimer(on) {
    timerOn = on;
    body.dataset.moving = on ? '1' : '0';
    btn.play.classList.toggle('stop', on);
    btn.play.classList.toggle('start', !on);
    tip(btn.play, on ? ' Bildlauf stoppen' : ' Bildlauf starten');
    draw();
  }

  function startButton() { scrollOn = true; step = 1; setTimer(true); }
  function stopButton() { scrollOn = false; setTimer(false); }
  function startStop() { if (timerOn) stopButton(); else startButton(); }

  function direction(left) {
    goingLeft = left;
    btn.left.classList.toggle('on', left);
    btn.right.classList.toggle('on', !left);
    setTimer(true);
  }

  // The wide viewer's mode button: swinging and gliding.
  function switchMode() {
    if (!alternating) {
      btn.alt.textContent = 'K';
      tip(btn.alt, 'Umschalten auf "Kontinuierlichen Bildlauf". [z.Z. aktiv "Alternierender Bildlauf"]',
        'Umschalten auf kontinuierlichen Bildlauf');
      alternating = true;
      strip.classList.add('single');
      sizeTo100();
      view.y = Math.round((stageHeight() - view.ph - toDevice(barHeight())) / 2);
      pan.hidden = true;
      modeLabel.hidden = false;
      btn.left.hidden = btn.right.hidden = true;
      view.x = 0;
      altStep = Math.round(step);
    } else {
      btn.alt.textContent = 'A';
      tip(btn.alt, 'Umschalten auf "Alternierenden Bildlauf". [z.Z. aktiv "Kontinuierlicher  Bildlauf"]',
        'Umschaltung auf alternierenden Bildlauf');
      alternating = false;
      strip.classList.remove('single');
      btn.left.hidden = btn.right.hidden = false;
      view.x = 0;
      pan.hidden = false;
      modeLabel.hidden = true;
    }
    closePopup();
    draw();
  }

  // ---- speed and size ----------------------------------------------------

  function speedChange() {
    interval = 101 - Number(speedBar.value);
    speedLabel.textContent = (wide ? 'Speed: ' : 'V: ') + speedBar.value;
  }

  function sizeText() { return (wide ? 'Size: ' : '') + sizeBar.value + ' %'; }

  // A new size: the movement stops, the picture is shown at that size back
  // at its start place, and runs again if it was switched on. Markers show
  // only at 100 %.
  function sizeChange() {
    const wasOn = scrollOn;
    stopButton();
    const v = Number(sizeBar.value);
    if (v !== view.percent) showSize(v);
    startPlace();
    if (wasOn) startButton();
    sizeLabel.textContent = sizeText();
    if (v !== 100) {
      hideMarkers();
      tip(btn.hot, HOT_SHOW);
    }
    if (wide) updateAltButton();
  }

  function showSize(percent) {
    view.percent = percent;
    view.pw = copySide(pic.w, percent);
    view.ph = copySide(pic.h, percent);
    sizeCopies();
  }

  // Sets the size bar as code does: a value outside its range is refused;
  // a change resizes.
  function setSize(v) {
    if (!usable(sizeBar) || v < Number(sizeBar.min) || v > Number(sizeBar.max)) return;
    if (v === Number(sizeBar.value)) return;
    sizeBar.value = String(v);
    sizeChange();
  }

  function sizeTo100() {
    const min = Number(sizeBar.min);
    setSize(min > 100 ? min : 100);
  }

  // One step of a bar: `by` 1 as a click on its arrow, or its large
  // change as a click into its trough.
  function stepBar(bar, up, by) {
    if (!usable(bar)) return;
    const v = Math.min(Math.max(Number(bar.value) + (up ? by : -by), Number(bar.min)), Number(bar.max));
    if (v === Number(bar.value)) return;
    bar.value = String(v);
    if (bar === speedBar) speedChange(); else sizeChange();
  }

  // ---- hotspots ----------------------------------------------------------

  function buildMarkers() {
    const count = wide ? 2 : 1;
    for (let copy = 0; copy < count; ++copy) {
      for (const spot of show.hotspots) {
        const el = document.createElement('span');
        el.className = copy ? 'marker second' : 'marker';
        el.dataset.n = String(spot.n);
        el.textContent = wide ? '[' + spot.n + ']' : '(' + spot.n + ')';
        el.hidden = true;
        strip.appendChild(el);
        markers.push({ el, spot, copy });
      }
    }
  }

  function hideMarkers() {
    for (const m of markers) m.el.hidden = true;
    closePopup();
  }

  // The H button: hidden markers are shown at the picture's own size (or
  // the smallest size offered, when that is more), shown ones hidden.
  function toggleHotspots() {
    const hidden = markers.length > 0 && markers[0].el.hidden;
    if (hidden) sizeTo100();
    for (const m of markers) m.el.hidden = !hidden;
    if (!hidden) closePopup();
    tip(btn.hot, btn.hot.title === HOT_HIDE ? countTip() : HOT_HIDE);
  }

  function countTip() { return 'Hotspots anzeigen, Anzahl: ' + show.hotspots.length; }

  // ---- the info popup ----------------------------------------------------

  let popupOf = null;  // the marker whose text is open

  // Opens the text of a marker beside it; an open popup keeps its text.
  function openPopup(m) {
    if (popupOf || m.el.hidden) return;
    popupOf = m;
    popup.textContent = m.spot.text;
    popup.style.maxHeight = '';
    popup.hidden = false;
    followPopup();
  }

  function closePopup() {
    popupOf = null;
    popup.hidden = true;
  }

  // The popup sits at its marker's left, 10 px above its top, kept inside
  // the picture's top, bottom and right edges and inside the window; a
  // text taller than the window scrolls.
  function followPopup() {
    if (!popupOf) return;
    const d = ratio();
    const m = popupOf;
    const boxLeft = (Math.round(view.x) + m.copy * view.pw) / d;
    const boxTop = Math.round(view.y) / d;
    const boxW = view.pw / d, boxH = view.ph / d;
    const markerLeft = boxLeft + m.spot.x * boxW / pic.w;
    const markerTop = boxTop + m.spot.y * boxH / pic.h;
    const roomW = stage.clientWidth, roomH = visibleHeight();
    if (markerLeft > roomW || markerTop > roomH ||
        markerLeft + m.el.offsetWidth < 0 || markerTop + m.el.offsetHeight < 0) {
      closePopup();  // its marker has left the window
      return;
    }
    popup.style.maxHeight = Math.max(0, roomH - 8) + 'px';
    const w = popup.offsetWidth, h = popup.offsetHeight;
    let left = markerLeft, top = markerTop - 10;
    if (top < boxTop) top = boxTop;
    if (top + h > boxTop + boxH) top = boxTop + boxH - h;
    if (left + w > boxLeft + boxW) left = boxLeft + boxW - w;
    left = Math.max(0, Math.min(left, roomW - w));
    top = Math.max(0, Math.min(top, roomH - h));
    popup.style.left = Math.round((stage.offsetLeft + left) * d) / d + 'px';
    popup.style.top = Math.round((stage.offsetTop + top) * d) / d + 'px';
  }

  function markerOf(target) {
    return markers.find((m) => m.el === target) || null;
  }

  // ---- dragging, soft panning, pinching ----------------------------------

  const touches = new Map();  // pointer id -> last client position, on the stage
  let drag = null;            // {id, cx, cy, x, y}
  let pinch = null;           // {distance, value}

  function onStageDown(e) {
    const m = markerOf(e.target);
    if (m) {
      // A tap opens the text of the marker tapped, not only the first one.
      if (e.pointerType !== 'mouse') closePopup();
      openPopup(m);
      return;
    }
    closePopup();
    if (e.target.tagName !== 'IMG') return;  // the black around the picture
    e.preventDefault();
    stage.setPointerCapture(e.pointerId);
    touches.set(e.pointerId, { x: e.clientX, y: e.clientY });
    if (touches.size === 1) {
      if (wide && alternating) switchMode();
      setTimer(false);
      drag = { id: e.pointerId, cx: e.clientX, cy: e.clientY, x: view.x, y: view.y };
    } else if (touches.size === 2 && usable(sizeBar)) {
      drag = null;
      pinch = { distance: spread(), value: Number(sizeBar.value) };
    }
  }

  function spread() {
    const [a, b] = Array.from(touches.values());
    return Math.hypot(a.x - b.x, a.y - b.y) || 1;
  }

  function onStageMove(e) {
    if (e.pointerType === 'mouse' && !e.buttons) {
      // The mouse passing: over a marker its text opens, elsewhere on the
      // picture an open one closes.
      const m = markerOf(e.target);
      if (m) openPopup(m);
      else if (e.target.tagName === 'IMG') closePopup();
      return;
    }
    if (!touches.has(e.pointerId)) return;
    touches.set(e.pointerId, { x: e.clientX, y: e.clientY });
    closePopup();
    if (pinch && touches.size === 2) {
      // The label follows the fingers; the size is set when they let go.
      const v = Math.round(pinch.value * spread() / pinch.distance);
      sizeBar.value = String(Math.min(Math.max(v, Number(sizeBar.min)), Number(sizeBar.max)));
      sizeLabel.textContent = sizeText();
      return;
    }
    if (!drag || drag.id !== e.pointerId || e.buttons !== 1) return;
    const d = ratio();
    const x = drag.x + (e.clientX - drag.cx) * d;
    const y = drag.y + (e.clientY - drag.cy) * d;
    if (wide) {
      view.x = alternating ? x : wrap(x);
      view.y = y;
    } else {
      // The tall picture stops at its ends.
      view.x = x;
      view.y = Math.min(Math.max(y, Math.min(stageHeight() - view.ph, 0)), 0);
    }
    draw();
  }

  function onStageUp(e) {
    if (!touches.delete(e.pointerId)) return;
    if (pinch) {
      // The bar as it was, so that the size the fingers chose is a change.
      const v = Number(sizeBar.value);
      sizeBar.value = String(pinch.value);
      pinch = null;
      setSize(v);
    }
    if (drag && drag.id === e.pointerId) drag = null;
    // Let go, the picture moves on; asked for less motion, only when the
    // start button had started it.
    if (touches.size === 0 && (scrollOn || !reducedMotion())) setTimer(true);
  }

  // The pan strip: held down, the distance from the press point is the
  // speed and direction of the gliding.
  let panFrom = null;
  function onPanDown(e) {
    e.preventDefault();
    pan.setPointerCapture(e.pointerId);
    startButton();
    panFrom = { id: e.pointerId, x: e.clientX };
  }
  function onPanMove(e) {
    if (panFrom && panFrom.id === e.pointerId && e.buttons === 1) step = e.clientX - panFrom.x;
  }
  function onPanUp(e) {
    if (panFrom && panFrom.id === e.pointerId) { panFrom = null; step = 1; }
  }

  // A bar's arrow: one step per click, repeating while held.
  function arrow(el, bar, up) {
    let timer = 0;
    const stop = () => { clearTimeout(timer); timer = 0; };
    const again = (wait) => {
      stepBar(bar, up, 1);
      timer = setTimeout(() => again(ARROW_REPEAT_MS), wait);
    };
    el.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      stop();
      again(ARROW_DELAY_MS);
    });
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) el.addEventListener(type, stop);
  }

  // ---- the wheel ---------------------------------------------------------

  let wheelSum = 0, wheelOn = null;
  function onWheel(e) {
    const onBar = (bar) => bar.parentNode.contains(e.target);
    const bar = onBar(speedBar) ? speedBar : onBar(sizeBar) || stage.contains(e.target) ? sizeBar : null;
    if (!bar) return;
    e.preventDefault();
    // Lines, pages and pixels all count as pixels; partial steps add up.
    const unit = e.deltaMode === 1 ? WHEEL_LINE : e.deltaMode === 2 ? window.innerHeight : 1;
    const delta = e.deltaY * unit;
    if (wheelOn !== bar || Math.sign(delta) !== Math.sign(wheelSum)) wheelSum = 0;
    wheelOn = bar;
    wheelSum += delta;
    const steps = Math.trunc(wheelSum / WHEEL_STEP);
    wheelSum -= steps * WHEEL_STEP;
    // Over the picture, away from the user makes it larger; over a bar,
    // away from the user goes to its minimum.
    const up = steps < 0;
    const larger = stage.contains(e.target) ? up : !up;
    for (let i = 0; i < Math.abs(steps); ++i) stepBar(bar, larger, largeStep);
  }

  // ---- keys --------------------------------------------------------------

  // Every key does what a control does, wherever the focus is; a hidden or
  // disabled control takes no key. Held down, only size and speed repeat.
  function onKey(e) {
    if (e.metaKey || ((e.ctrlKey || e.altKey) && !(e.getModifierState && e.getModifierState('AltGraph')))) return;
    const k = e.key;
    const entry = KEYS[k.length === 1 ? k.toLowerCase() : k];
    if (!entry) return;
    e.preventDefault();
    if (e.repeat && !entry[0]) return;
    entry[1]();
  }

  // Key -> [repeats when held, action].
  const KEYS = {
    ' ': [false, () => startStop()],
    'ArrowLeft': [false, () => press(btn.left)],
    'ArrowRight': [false, () => press(btn.right)],
    'a': [false, () => press(btn.alt)],
    '+': [true, () => stepBar(sizeBar, true, largeStep)],
    '-': [true, () => stepBar(sizeBar, false, largeStep)],
    '0': [false, () => setSize(100)],
    '[': [true, () => stepBar(speedBar, false, 1)],
    ']': [true, () => stepBar(speedBar, true, 1)],
    'h': [false, () => press(btn.hot)],
    'm': [false, () => press(btn.sound)],
    'F1': [false, () => press(btn.about)],
    'F11': [false, () => fullScreen(!isFullScreen())],
    'Escape': [false, () => { closeAbout(); fullScreen(false); }],
  };

  function press(button) { if (usable(button)) button.click(); }

  // ---- full screen -------------------------------------------------------

  const root = document.documentElement;
  function canFullScreen() {
    return !!(document.fullscreenEnabled || document.webkitFullscreenEnabled);
  }
  function isFullScreen() {
    return !!(document.fullscreenElement || document.webkitFullscreenElement);
  }
  function fullScreen(on) {
    if (on === isFullScreen() || !canFullScreen()) return;
    const done = on
      ? (root.requestFullscreen ? root.requestFullscreen() : root.webkitRequestFullscreen())
      : (document.exitFullscreen ? document.exitFullscreen() : document.webkitExitFullscreen());
    if (done && done.catch) done.catch(() => {});
  }

  // ---- the about box -----------------------------------------------------

  function openAbout() {
    const about = $('about');
    about.textContent = (wide ? 'Tormelin' : 'Tormelin-vertikal') + ' ' + show.version +
      ' - Panorama-Betrachter: ziehen Sie das Bild mit der Maus oder dem Finger, Tempo und ' +
      'Größe stellen Sie mit den Schiebereglern ein.\n\nTasten:\n' +
      'Leertaste\tBildlauf starten / stoppen\n' +
      (wide ? '\u2190 \u2192\tBildlauf links / rechts\nA\talternierender / kontinuierlicher Bildlauf\n' : '') +
      '+ \u2212\tGröße (auch Mausrad über dem Bild, zwei Finger)\n' +
      '0\tGröße 100 %\n[ ]\tTempo langsamer / schneller\n' +
      'H\tHotspots anzeigen / verbergen\nM\tSound Start/Stop\n' +
      'F11\tVollbild an / aus (Esc: aus)\nF1\tdiese Hilfe';
    about.hidden = false;
  }
  function closeAbout() { $('about').hidden = true; }

  // ---- the tune ----------------------------------------------------------

  // A short tune loops through Web Audio without a gap. A longer one plays
  // through a media element, which decodes it as it plays: Web Audio holds
  // a tune decoded whole, and ten minutes take hundreds of megabytes.
  const LONG_TUNE_S = 30;

  const tune = {
    ctx: null, buffer: null, source: null, on: !!show.sound, decoding: false,
    long: false, media: null,
  };

  // The tune plays only while its context runs, or its element is not
  // paused: a phone suspends, interrupts or pauses it for a call, a locked
  // screen or another app.
  function sounding() {
    if (tune.long) return !!(tune.media && !tune.media.paused);
    return !!(tune.ctx && tune.source && tune.ctx.state === 'running');
  }

  function soundState() {
    if (!tune.ctx && !tune.long) return;
    body.dataset.sound = !tune.on ? 'stopped' : sounding() ? 'playing' : 'waiting';
    btn.sound.setAttribute('aria-pressed', String(sounding()));
  }

  // The tune's data follow this script in the page, so that the picture
  // need not wait for them to be read. They are decoded when the tune first
  // plays: decoded, a long tune takes hundreds of megabytes.
  function openTune() {
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', openTune);
      return;
    }
    const data = $('tune');
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!show.sound || !data || !data.firstChild) { noTune(); return; }
    tune.long = show.sound.seconds > LONG_TUNE_S && !!window.HTMLAudioElement;
    if (!tune.long && !AudioContext) { noTune(); return; }
    // On an iPhone the tune plays as media do, also with the silent switch on.
    try {
      if (navigator.audioSession) navigator.audioSession.type = 'playback';
    } catch (err) { /* an engine without audio sessions */ }
    if (tune.long) { playTune(); return; }
    tune.ctx = new AudioContext();
    tune.ctx.onstatechange = playTune;
    playTune();
  }

  function decodeTune() {
    if (tune.decoding) return;
    tune.decoding = true;
    let bytes;
    try { bytes = joined(pieces('tune')); } catch (err) { noTune(); return; }
    const done = (buffer) => { tune.buffer = buffer; tune.decoding = false; playTune(); };
    // The callback form too: older Safari returns no promise.
    const p = tune.ctx.decodeAudioData(bytes.buffer, done, noTune);
    if (p && p.catch) p.catch(() => {});
  }

  // A tune the browser cannot play: the page is silent, without the button.
  function noTune() {
    tune.on = false;
    btn.sound.hidden = true;
    body.dataset.sound = 'off';
    tune.ctx = null;
    tune.long = false;
    if (tune.media) {
      tune.media.pause();
      URL.revokeObjectURL(tune.media.src);
      tune.media.remove();
      tune.media = null;
    }
  }

  // Plays the tune from its start when it is switched on and the browser
  // lets it; otherwise it waits for the page's first key press or tap.
  function playTune() {
    if (tune.long) {
      // The browser says ahead whether it lets media play without a gesture
      // (Firefox); where it does not say, the element's play() tells.
      let allowed = true;
      try {
        if (navigator.getAutoplayPolicy) allowed = navigator.getAutoplayPolicy('mediaelement') === 'allowed';
      } catch (err) { /* asked in a way this engine does not know */ }
      if (tune.on && !sounding() && allowed) playMedia(); else soundState();
      return;
    }
    if (!tune.ctx || !tune.on || tune.source) { soundState(); return; }
    if (tune.ctx.state !== 'running') { soundState(); return; }
    if (!tune.buffer) { soundState(); decodeTune(); return; }
    const src = tune.ctx.createBufferSource();
    src.buffer = tune.buffer;
    src.loop = true;  // the whole buffer again, without a gap
    // A browser that does not read the MP3's gapless tag keeps the
    // encoder's silence before and after the tune: only the tune loops.
    const { seconds, delay } = show.sound;
    let offset = 0;
    if (seconds > 0 && tune.buffer.duration > seconds + GAPLESS_SLACK_S) {
      offset = delay || 0;
      src.loopStart = offset;
      src.loopEnd = offset + seconds;
    }
    src.connect(tune.ctx.destination);
    src.start(0, offset);
    tune.source = src;
    soundState();
  }

  // The long tune's element, made when it first plays, looping; its events
  // keep the sound button true to it.
  function playMedia() {
    if (!tune.media) {
      let url;
      try {
        url = URL.createObjectURL(new Blob(pieces('tune'), { type: show.sound.type || 'audio/mpeg' }));
      } catch (err) { noTune(); return; }
      const media = document.createElement('audio');
      media.loop = true;
      media.preload = 'auto';
      for (const type of ['play', 'playing', 'pause', 'ended']) media.addEventListener(type, soundState);
      media.addEventListener('error', noTune);
      media.src = url;
      // In the page, unseen (no controls), where its state can be read.
      body.appendChild(media);
      tune.media = media;
    }
    const p = tune.media.play();
    // Refused without a gesture, it waits for one; a tune that the browser
    // cannot play makes the page silent.
    if (p && p.then) {
      p.then(soundState, (err) => {
        if (err && err.name === 'NotSupportedError') noTune(); else soundState();
      });
    }
    soundState();
  }

  function unlockTune() {
    if (tune.long) {
      // A play() that the browser will refuse leaves the element looking
      // unpaused until it does: a tap's pointerdown, which is no activation
      // yet, leaves it to the pointerup or touchend that follows.
      const activation = navigator.userActivation;
      if (tune.on && !sounding() && (!activation || activation.isActive)) playMedia();
      return;
    }
    if (!tune.ctx || tune.ctx.state === 'running') return;
    const p = tune.ctx.resume();
    if (p && p.then) p.then(playTune, () => {});
  }

  // The sound button: stops the tune, or plays it again from its start.
  function toggleTune() {
    if (!tune.ctx && !tune.long) return;
    if (tune.on && !sounding()) {
      // Switched on but held back or interrupted: this press starts it.
      unlockTune();
      return;
    }
    if (tune.source) { tune.source.stop(); tune.source.disconnect(); tune.source = null; }
    tune.on = !tune.on;
    if (tune.media && !tune.on) { tune.media.pause(); tune.media.currentTime = 0; }
    if (tune.on) unlockTune();
    playTune();
  }

  // Browsers play sound only after a gesture: the first that reaches the
  // page starts the tune, and the first after an interruption resumes it
  // (the sound button and M do so themselves).
  function onGesture(e) {
    if (e.target === btn.sound || (e.key && e.key.toLowerCase() === 'm')) return;
    if (tune.on && !sounding()) unlockTune();
  }

  // ---- a picture over the browser's decode budget ------------------------

  // A browser may decode a picture larger than its budget for one picture
  // at a reduced scale (Chrome on Android: a share of the device's memory),
  // and the stretched picture looks soft. Its naturalWidth then says so. A
  // baseline JPEG is then shown in bands across its whole width, each band
  // a JPEG of its own within the budget: the entropy-coded data of its MCU
  // rows, coded again from their start (every band starts its DC
  // predictions anew, with a DC table that holds every difference). The
  // picture stays as the browser drew it until every band is decoded.

  // JPEG's example DC table (its Annex K), which codes all 12 categories.
  const DC_COUNTS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0];
  const DC_VALUES = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11];
  const BAND_SLICE_MS = 25;  // the bands are made in slices this long

  // A Huffman table's decoder: for every 16 bits the code that starts them,
  // its length << 8 | its symbol; 0 where no code starts them.
  function huffmanLookup(counts, values) {
    const look = new Int32Array(65536);
    let code = 0, k = 0;
    for (let len = 1; len <= 16; ++len) {
      for (let n = 0; n < counts[len - 1]; ++n, ++k, ++code) {
        const from = code << (16 - len), to = (code + 1) << (16 - len);
        if (to > 65536) return null;
        look.fill(len << 8 | values[k], from, to);
      }
      code <<= 1;
    }
    return look;
  }

  // The same table's coder: code and length by symbol.
  function huffmanCodes(counts, values) {
    const code = new Int32Array(256), length = new Int32Array(256);
    let c = 0, k = 0;
    for (let len = 1; len <= 16; ++len) {
      for (let n = 0; n < counts[len - 1]; ++n, ++k, ++c) { code[values[k]] = c; length[values[k]] = len; }
      c <<= 1;
    }
    return { code, length };
  }

  // The parts of a baseline JPEG that the bands need, or null for a JPEG
  // coded otherwise (progressive, arithmetic, 12 bits, several scans).
  function jpegLayout(u) {
    if (u[0] !== 0xFF || u[1] !== 0xD8) return null;
    const keep = [], dc = [], ac = [];
    let frame = null, scan = null, restart = 0, i = 2;
    while (!scan) {
      if (i + 4 > u.length || u[i] !== 0xFF) return null;
      const m = u[i + 1];
      if (m === 0xFF) { ++i; continue; }
      const end = i + 2 + (u[i + 2] << 8 | u[i + 3]);
      if (end > u.length) return null;
      const seg = u.subarray(i, end), b = u.subarray(i + 4, end);
      if (m === 0xC0 || m === 0xC1) {
        if (b[0] !== 8) return null;
        const comps = [];
        for (let c = 0; c < b[5]; ++c)
          comps.push({ id: b[6 + 3 * c], h: b[7 + 3 * c] >> 4, v: b[7 + 3 * c] & 15 });
        frame = { seg, height: b[1] << 8 | b[2], width: b[3] << 8 | b[4], comps };
      } else if (m >= 0xC2 && m <= 0xCF && m !== 0xC4 && m !== 0xCC) {
        return null;
      } else if (m === 0xC4) {
        for (let at = 0; at < b.length;) {
          const counts = b.subarray(at + 1, at + 17);
          const n = counts.reduce((s, v) => s + v, 0);
          const values = b.subarray(at + 17, at + 17 + n);
          const table = { look: huffmanLookup(counts, values) };
          if (!table.look) return null;
          (b[at] >> 4 ? ac : dc)[b[at] & 15] = table;
          at += 17 + n;
        }
        keep.push(seg);
      } else if (m === 0xDD) {
        restart = b[0] << 8 | b[1];
      } else if (m === 0xDA) {
        if (!frame) return null;
        const n = b[0];
        scan = { seg, comps: [] };
        for (let c = 0; c < n; ++c) {
          const fc = frame.comps.find((f) => f.id === b[1 + 2 * c]);
          if (!fc || !dc[b[2 + 2 * c] >> 4] || !ac[b[2 + 2 * c] & 15]) return null;
          scan.comps.push({ h: fc.h, v: fc.v, dcId: b[2 + 2 * c] >> 4,
            dc: dc[b[2 + 2 * c] >> 4], ac: ac[b[2 + 2 * c] & 15] });
        }
        if (n !== frame.comps.length || b[1 + 2 * n] !== 0 || b[2 + 2 * n] !== 63 || b[3 + 2 * n] !== 0)
          return null;
      } else if (m !== 0xE1) {
        keep.push(seg);  // JFIF, Adobe's colour tag, tables, comments; not EXIF
      }
      i = end;
    }
    if (!frame.height || !frame.width) return null;
    const hMax = Math.max(...frame.comps.map((c) => c.h));
    const vMax = Math.max(...frame.comps.map((c) => c.v));
    // One component is coded block by block, whatever its sampling.
    if (scan.comps.length === 1) { scan.comps[0].h = scan.comps[0].v = 1; }
    const mcuW = 8 * (scan.comps.length === 1 ? 1 : hMax);
    const mcuH = 8 * (scan.comps.length === 1 ? 1 : vMax);
    return { u, keep, frame, scan, restart, data: i, mcuH,
      across: Math.ceil(frame.width / mcuW), down: Math.ceil(frame.height / mcuH) };
  }

  // The bands of a JPEG laid out by jpegLayout(), each at most `rows` MCU
  // rows: {blob, top, height} (picture rows), made in slices of a few
  // milliseconds between the page's other tasks.
  async function jpegBands(L, rows) {
    const u = L.u;
    let pos = L.data, acc = 0, nbits = 0;
    const fill = () => {
      while (nbits <= 24) {
        let b = 0;
        if (pos < u.length) {
          b = u[pos];
          if (b === 0xFF) {
            if (u[pos + 1] === 0x00) pos += 2;
            else b = 0;  // a marker: zeros after the data's end
          } else {
            ++pos;
          }
        }
        acc = (acc << 8) | b;
        nbits += 8;
      }
    };
    const bits = (n) => {
      if (nbits < n) fill();
      nbits -= n;
      return (acc >>> nbits) & ((1 << n) - 1);
    };
    const symbol = (look) => {
      if (nbits < 16) fill();
      const e = look[(acc >>> (nbits - 16)) & 0xFFFF];
      if (!e) throw new Error('JPEG data');
      nbits -= e >> 8;
      return e;
    };
    // The band's coder.
    let out = new Uint8Array(1 << 16), n = 0, wacc = 0, wn = 0;
    const put = (code, len) => {
      wacc = (wacc << len) | code;
      wn += len;
      while (wn >= 8) {
        wn -= 8;
        const b = (wacc >>> wn) & 0xFF;
        if (n + 2 > out.length) { const more = new Uint8Array(out.length * 2); more.set(out); out = more; }
        out[n++] = b;
        if (b === 0xFF) out[n++] = 0;
      }
      wacc &= (1 << wn) - 1;
    };
    const dcCodes = huffmanCodes(DC_COUNTS, DC_VALUES);
    const ids = [...new Set(L.scan.comps.map((c) => c.dcId))];
    const dht = new Uint8Array(4 + ids.length * 29);
    dht.set([0xFF, 0xC4, (dht.length - 2) >> 8, (dht.length - 2) & 0xFF]);
    ids.forEach((id, k) => { dht[4 + 29 * k] = id; dht.set(DC_COUNTS, 5 + 29 * k); dht.set(DC_VALUES, 21 + 29 * k); });

    const comps = L.scan.comps;
    const pred = new Int32Array(comps.length), bandPred = new Int32Array(comps.length);
    const blobs = [];
    let mcus = 0, slice = performance.now();
    for (let top = 0; top < L.down; top += rows) {
      const last = Math.min(top + rows, L.down);
      n = 0; wacc = 0; wn = 0;
      bandPred.fill(0);
      for (let row = top; row < last; ++row) {
        if (performance.now() - slice > BAND_SLICE_MS) {
          await new Promise((ok) => setTimeout(ok, 0));
          slice = performance.now();
        }
        for (let x = 0; x < L.across; ++x) {
          if (L.restart && mcus && mcus % L.restart === 0) {
            // A restart marker: the data go on from its next byte.
            nbits = 0; acc = 0;
            while (pos + 1 < u.length && !(u[pos] === 0xFF && u[pos + 1] >= 0xD0 && u[pos + 1] <= 0xD7)) ++pos;
            pos += 2;
            pred.fill(0);
          }
          ++mcus;
          for (let c = 0; c < comps.length; ++c) {
            const comp = comps[c], acLook = comp.ac.look;
            for (let blk = comp.h * comp.v; blk > 0; --blk) {
              const s = symbol(comp.dc.look) & 0xFF;
              let diff = 0;
              if (s) { const v = bits(s); diff = v < (1 << (s - 1)) ? v - (1 << s) + 1 : v; }
              pred[c] += diff;
              const d = pred[c] - bandPred[c];
              bandPred[c] = pred[c];
              const cat = d ? 32 - Math.clz32(Math.abs(d)) : 0;
              put(dcCodes.code[cat], dcCodes.length[cat]);
              if (cat) put(d < 0 ? d + (1 << cat) - 1 : d, cat);
              for (let k = 1; k < 64;) {
                const e = symbol(acLook), len = e >> 8, r = (e >> 4) & 15, z = e & 15;
                const code = (acc >>> nbits) & ((1 << len) - 1);  // the code just read
                if (z) {
                  // The code and its value's bits written at once.
                  if (len + z <= 24) put(code << z | bits(z), len + z);
                  else { put(code, len); put(bits(z), z); }
                  k += r + 1;
                } else {
                  put(code, len);
                  if (r === 15) k += 16; else break;
                }
              }
            }
          }
        }
      }
      if (wn) put((1 << (8 - wn)) - 1, 8 - wn);
      const height = Math.min(last * L.mcuH, L.frame.height) - top * L.mcuH;
      const sof = L.frame.seg.slice();
      sof[5] = height >> 8; sof[6] = height & 0xFF;
      const blob = new Blob([new Uint8Array([0xFF, 0xD8]), ...L.keep, dht, sof, L.scan.seg,
        out.slice(0, n), new Uint8Array([0xFF, 0xD9])], { type: 'image/jpeg' });
      blobs.push({ blob, top: top * L.mcuH, height });
    }
    return blobs;
  }

  // Where the browser decoded the picture smaller than it is, a baseline
  // JPEG is shown in bands in place of the copies; elsewhere nothing changes.
  async function sharpen() {
    const first = copies[0];
    if (!first || !first.naturalWidth || show.picture.type !== 'image/jpeg' ||
        (first.naturalWidth >= pic.w && first.naturalHeight >= pic.h)) return;
    let layout = null;
    try { layout = jpegLayout(joined(pieces('picture'))); } catch (err) { /* left as drawn */ }
    if (!layout || layout.frame.width !== pic.w || layout.frame.height !== pic.h) return;
    // A band holds at most as many pixels as the browser decoded the whole
    // picture to; fewer where it still decodes a band smaller.
    let rows = Math.floor(first.naturalWidth * first.naturalHeight / (pic.w * layout.mcuH));
    for (rows = Math.max(1, rows); rows >= 1; rows = rows > 1 ? Math.floor(rows / 2) : 0) {
      let bands;
      try { bands = await jpegBands(layout, rows); } catch (err) { return; }
      const urls = bands.map((b) => URL.createObjectURL(b.blob));
      const made = copies.map((old) => {
        const copy = document.createElement('div');
        copy.className = old.className;
        copy.bands = bands.map((b, k) => {
          const el = document.createElement('img');
          el.className = 'band';
          el.alt = '';
          el.draggable = false;
          el.src = urls[k];
          copy.appendChild(el);
          return { el, top: b.top, height: b.height };
        });
        return copy;
      });
      const all = made.flatMap((c) => c.bands);
      const whole = await Promise.all(all.map((b) => drawable(b.el))).then(() =>
        all.every((b) => b.el.naturalWidth === pic.w && b.el.naturalHeight === b.height), () => false);
      if (whole) {
        copies.forEach((old, i) => old.replaceWith(made[i]));
        copies = made;
        sizeCopies();
        body.dataset.bands = String(bands.length);
        return;
      }
      urls.forEach((url) => URL.revokeObjectURL(url));
    }
  }

  // ---- the picture -------------------------------------------------------

  // The bytes of the picture or the tune: the base64 text of the element
  // with that id and of the pieces after it with that class, each piece
  // decoded alone (a page written without pieces has the one element).
  function pieces(id) {
    const els = [$(id)].concat(Array.from(document.querySelectorAll('script.' + id)));
    return els.map((el) => decodeBase64(el.textContent.trim()));
  }

  function joined(parts) {
    if (parts.length === 1) return parts[0];
    const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) { all.set(p, at); at += p.length; }
    return all;
  }

  function decodeBase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function pictureFailed() {
    const message = $('message');
    message.textContent = NO_PICTURE;
    message.hidden = false;
    strip.hidden = true;
    body.dataset.error = 'picture';
    setTimer(false);  // a preview may have started the movement
    // Nothing to move or size; the tune and full screen still work.
    for (const el of frame.querySelectorAll('button, input'))
      if (el !== btn.sound && el !== btn.full && el !== btn.about) el.disabled = true;
    pan.hidden = true;
  }

  // Settles once the picture can be drawn. A browser may refuse to decode a
  // large picture ahead (decode() rejects) that it can still draw: then its
  // load decides, and only a picture that does not load fails.
  function drawable(img) {
    const loaded = () => new Promise((ok, fail) => {
      if (img.complete) { if (img.naturalWidth) ok(); else fail(); return; }
      img.addEventListener('load', ok, { once: true });
      img.addEventListener('error', fail, { once: true });
    });
    return img.decode ? img.decode().catch(loaded) : loaded();
  }

  // The page's preview: a small JPEG of the picture that the player shows,
  // stretched to the picture's size, while the picture itself is read and
  // decoded. Pages of other pictures, and older pages, have none.
  function previewUrl() {
    const el = $('preview');
    const text = el ? el.textContent.trim() : '';
    return text ? 'data:image/jpeg;base64,' + text : '';
  }

  // The copies come at once, showing the preview where there is one; it
  // stays their background until the picture covers it, so nothing
  // flashes black as one gives way to the other.
  function loadPicture() {
    const first = previewUrl();
    strip.style.visibility = 'hidden';  // until start() gives the copies their size
    const markersFirst = strip.firstChild;  // the copies go under the markers
    for (let i = 0; i < (wide ? 2 : 1); ++i) {
      const img = document.createElement('img');
      img.className = i ? 'copy second' : 'copy';
      img.alt = '';
      img.draggable = false;
      img.decoding = 'async';
      if (first) {
        img.src = first;
        img.style.backgroundImage = 'url("' + first + '")';
      }
      strip.insertBefore(img, markersFirst);
      copies.push(img);
    }
    // With a preview the show starts at once: the copies have their size
    // from the page's settings, and the preview is painted when decoded.
    if (first) start();
    // The picture's pieces follow this script in the page. Reading them
    // keeps the browser busy for a while: the preview is painted first.
    const read = first ? () => requestAnimationFrame(() => setTimeout(loadFull, 0)) : loadFull;
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', read, { once: true });
    else read();
  }

  function loadFull() {
    let url;
    try {
      url = URL.createObjectURL(new Blob(pieces('picture'), { type: show.picture.type }));
    } catch (err) {
      pictureFailed();
      return;
    }
    // The preview, the copies' background, stays in view until the
    // picture is drawn over it. An element keeps its old picture until the
    // new one has loaded (and some engines decode that old one when asked),
    // so each copy is asked to decode once its load has come.
    const loaded = (img) => new Promise((ok, fail) => {
      img.addEventListener('load', ok, { once: true });
      img.addEventListener('error', fail, { once: true });
      img.src = url;
    }).then(() => drawable(img));
    Promise.all(copies.map(loaded)).then(() => {
      if (!started) start();
      requestAnimationFrame(() => requestAnimationFrame(() => {
        for (const img of copies) img.style.backgroundImage = '';
        body.dataset.ready = '1';
        sharpen();  // where the browser decoded it smaller than it is
      }));
    }, pictureFailed);
  }

  // ---- start-up ----------------------------------------------------------

  function title() {
    let name = location.pathname.split('/').pop() || '';
    try { name = decodeURIComponent(name); } catch (err) { /* keep it as it is */ }
    name = name.replace(/\.html$/i, '');
    // Browsers fold runs of blanks in titles; a no-break space keeps two.
    document.title = 'Zelvorin\u00a0 - Panorama: ' + name + '\u00a0 Groesse: ' +
      pic.w + 'x' + pic.h + ' Pixel';
  }

  // The window's room along the picture's movement, device px.
  function room() {
    return wide ? toDevice(window.innerWidth)
      : touchLayout() ? stageHeight()
        : toDevice(window.innerHeight) - toDevice(BOTTOM_STRIP) - toDevice(MARGIN);
  }

  // On a touch screen lower (the tall picture: narrower) than the picture
  // at the size it would start at, it starts at the size that fits across.
  function fittingStart(r) {
    if (!touchLayout()) return r.value;
    const across = wide ? toDevice(visibleHeight()) : stageWidth();
    const side = wide ? pic.h : pic.w;
    if (side * r.value / 100 <= across) return r.value;
    return Math.max(r.min, Math.min(r.value, Math.floor(100 * across / side)));
  }

  // A turned screen or a new window size: the size bar's range anew, the
  // size chosen kept where the new range has it.
  function newRange() {
    const r = sizeRange(pic.w, pic.h, wide ? pic.w : pic.h, room());
    sizeBar.min = String(r.min);
    sizeBar.max = String(r.max);
    const v = Math.min(Math.max(view.percent, r.min), r.max);
    sizeBar.value = String(v);
    if (v !== view.percent) sizeChange();
  }

  let started = false;

  function start() {
    started = true;
    layoutStage();
    // The size bar's range, from the window's size as the page opens.
    const r = sizeRange(pic.w, pic.h, wide ? pic.w : pic.h, room());
    r.value = fittingStart(r);
    sizeBar.min = String(r.min);
    sizeBar.max = String(r.max);
    sizeBar.value = String(r.value);
    sizeBar.disabled = pic.w * pic.h > MAX_SCALED_PIXELS;
    showSize(r.value);
    if (!wide || r.value !== 100) sizeLabel.textContent = sizeText();
    if (wide) {
      if (pic.w > room() && show.start === 'A') switchMode();
      updateAltButton();
      if (pic.w < room()) btn.alt.disabled = true;
    }
    startPlace();
    // Where the receiver asked for less motion the show starts still, its
    // start button showing how it starts.
    if (wide) direction(true); else setTimer(true);
    if (reducedMotion()) setTimer(false);
    scrollOn = !reducedMotion();
    strip.style.visibility = '';
    requestAnimationFrame(() => requestAnimationFrame(() => { body.dataset.shown = '1'; }));
  }

  function wire() {
    btn.play.addEventListener('click', startStop);
    btn.left.addEventListener('click', () => direction(true));
    btn.right.addEventListener('click', () => direction(false));
    btn.alt.addEventListener('click', switchMode);
    btn.hot.addEventListener('click', toggleHotspots);
    btn.sound.addEventListener('click', toggleTune);
    btn.about.addEventListener('click', openAbout);
    btn.full.addEventListener('click', () => fullScreen(!isFullScreen()));
    $('about').addEventListener('click', closeAbout);
    // A clicked control keeps no focus: Space and the arrows stay the page's.
    frame.addEventListener('pointerup', (e) => { if (e.target.blur) setTimeout(() => e.target.blur(), 0); });
    for (const bar of [speedBar, sizeBar]) {
      const ends = bar.parentNode.querySelectorAll('.arrow');
      arrow(ends[0], bar, false);
      arrow(ends[1], bar, true);
    }
    speedBar.addEventListener('input', speedChange);
    speedBar.addEventListener('change', speedChange);
    sizeBar.addEventListener('input', () => { sizeLabel.textContent = sizeText(); });
    sizeBar.addEventListener('change', sizeChange);
    stage.addEventListener('pointerdown', onStageDown);
    stage.addEventListener('pointermove', onStageMove);
    stage.addEventListener('pointerup', onStageUp);
    stage.addEventListener('pointercancel', onStageUp);
    stage.addEventListener('lostpointercapture', onStageUp);
    stage.addEventListener('contextmenu', (e) => e.preventDefault());
    popup.addEventListener('dblclick', closePopup);
    pan.addEventListener('pointerdown', onPanDown);
    pan.addEventListener('pointermove', onPanMove);
    pan.addEventListener('pointerup', onPanUp);
    pan.addEventListener('pointercancel', onPanUp);
    window.addEventListener('wheel', onWheel, { passive: false });
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', (e) => { if (e.key === ' ') e.preventDefault(); });
    window.addEventListener('resize', onResize);
    if (coarse && coarse.addEventListener) coarse.addEventListener('change', onResize);
    for (const type of ['keydown', 'pointerdown', 'pointerup', 'touchend', 'click'])
      window.addEventListener(type, onGesture, true);
    // Back in view, the tune resumes where the browser lets it without a gesture.
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden && tune.on && !sounding()) unlockTune();
    });
    if (!wide) wireMenu();
  }

  // The tall viewer's side menu hides itself ten seconds after it was shown
  // and comes back when the mouse moves onto the strip beside the glyph,
  // or on a tap anywhere on the strip.
  function wireMenu() {
    let hideTimer = 0;
    const showMenu = () => {
      frame.hidden = false;
      glyph.hidden = true;
      clearTimeout(hideTimer);
      hideTimer = setTimeout(() => {
        if (!touchLayout()) { frame.hidden = true; glyph.hidden = false; }
      }, MENU_HIDE_MS);
    };
    toolbar.addEventListener('pointermove', (e) => {
      if (e.pointerType === 'mouse' && e.target === toolbar) showMenu();
    });
    toolbar.addEventListener('pointerdown', (e) => {
      if (e.pointerType !== 'mouse' && (frame.hidden || e.target === toolbar)) showMenu();
    });
    glyph.hidden = true;
    showMenu();
  }

  title();
  setLayout();
  speedLabel.textContent = wide ? 'Speed: 75' : 'V:75';
  btn.hot.hidden = !show.hotspotButton;
  tip(btn.hot, countTip());
  btn.sound.hidden = !show.sound;
  btn.full.hidden = !canFullScreen();
  if (!wide) for (const el of [btn.alt, btn.left, btn.right, pan]) el.hidden = true;
  setTimer(false);
  wire();
  buildMarkers();  // before the picture: a preview starts the show at once
  loadPicture();
  openTune();
})();
