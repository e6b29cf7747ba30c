// The picture's preview for a page (see the player): the native writers'
// own code in WebAssembly, so that this page writes the preview they write.
// The build puts libjpeg's and that code's module (TormelinPreviewModule)
// before this script.
(function (root) {
  'use strict';

  /* global TormelinPreviewModule */
  let instance = null;

  // The preview of the JPEG `bytes`, as a Uint8Array; empty when the
  // picture gets none.
  async function make(bytes) {
    if (!instance) instance = TormelinPreviewModule();
    const m = await instance;
    const input = m._malloc(bytes.length);
    const size = m._malloc(4);
    if (!input || !size) throw new Error('zu wenig Arbeitsspeicher für die Vorschau des Bildes');
    try {
      m.HEAPU8.set(bytes, input);
      const out = m._tormelin_preview(input, bytes.length, size);
      const n = m.HEAPU32[size >> 2];
      const preview = m.HEAPU8.slice(out, out + n);
      m._free(out);
      return preview;
    } finally {
      m._free(input);
      m._free(size);
    }
  }

  const api = { make };
  if (typeof module === 'object' && module.exports) module.exports = api;
  else root.TormelinPreview = api;
})(typeof self !== 'undefined' ? self : globalThis);
