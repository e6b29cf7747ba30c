// Tormelin-Werkstatt in the browser: unsaved work kept in the browser's own
// storage (IndexedDB, on this computer only), so that it survives a reload,
// a closed tab or a crash and is offered when the page opens again.
(function (root) {
  'use strict';

  const DB = 'tormelin-werkstatt';
  const STORE = 'rescue';
  const DELAY_MS = 400;  // changes in a row are kept together

  let opening = null;
  let timer = 0;
  let keptPicture = null;  // the picture already in the store

  function db() {
    if (!opening) {
      opening = new Promise((resolve, reject) => {
        const r = indexedDB.open(DB, 1);
        r.onupgradeneeded = () => r.result.createObjectStore(STORE);
        r.onsuccess = () => resolve(r.result);
        r.onerror = () => reject(r.error);
      });
      opening.catch(() => { /* told to each caller */ });
    }
    return opening;
  }

  function run(mode, work) {
    return db().then((d) => new Promise((resolve, reject) => {
      const t = d.transaction(STORE, mode);
      const store = t.objectStore(STORE);
      const result = work(store);
      t.oncomplete = () => resolve(result && result.result);
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error);
    }));
  }

  // Stores the model's state now (and its picture when it is new).
  function keepNow(model) {
    clearTimeout(timer);
    timer = 0;
    if (!model.hasPicture()) return Promise.resolve();
    const picture = model.picture;
    const state = model.state;
    return run('readwrite', (store) => {
      if (keptPicture !== picture) store.put(picture, 'picture');
      store.put({ at: Date.now(), state }, 'state');
    }).then(() => { keptPicture = picture; }, () => { /* no storage: nothing to keep in */ });
  }

  function keep(model) {
    clearTimeout(timer);
    timer = setTimeout(() => keepNow(model), DELAY_MS);
  }

  function forget() {
    clearTimeout(timer);
    timer = 0;
    keptPicture = null;
    return run('readwrite', (store) => store.clear()).catch(() => {});
  }

  // What was kept: {at, picture, state}, or null.
  function find() {
    let picture, state;
    return run('readonly', (store) => {
      const p = store.get('picture');
      const s = store.get('state');
      p.onsuccess = () => { picture = p.result; };
      s.onsuccess = () => { state = s.result; };
    }).then(() => (picture && state && picture.bytes ? { at: state.at, picture, state: state.state } : null));
  }

  const api = { keep, keepNow, forget, find };
  root.TormelinRescue = api;
})(typeof self !== 'undefined' ? self : globalThis);
