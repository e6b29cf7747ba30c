'use strict';
// Shows the page's picture (the full player replaces this first version).
(function () {
  const show = JSON.parse(document.getElementById('show').textContent);
  const bytes = Uint8Array.from(atob(document.getElementById('picture').textContent), (c) => c.charCodeAt(0));
  const url = URL.createObjectURL(new Blob([bytes], { type: show.picture.type }));
  const img = document.createElement('img');
  img.className = 'copy';
  img.src = url;
  document.getElementById('strip').appendChild(img);
})();
