// The page's own service worker. The game's threads share memory, which a browser gives only to a
// cross-origin isolated page; a static host that sets no headers cannot make the page isolated, so
// this worker serves the game's own files again with the two headers that do (and one that lets
// the isolated page load them). Nothing else of its folder is touched: another page served from
// the same folder or below keeps its responses as the host sent them. The page registers the
// worker and loads once more (page.js). It stores nothing and fetches nothing of its own.
const folder = new URL('./', self.location.href).pathname;
const gameFiles = new Set(['', 'index.html', 'page.js', 'page.css', 'tarrowgate.js',
                           'tarrowgate.wasm', 'tarrowgate.worker.js', 'tarrowgate_single.js',
                           'tarrowgate_single.wasm']);

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.pathname.startsWith(folder)) return;
  const name = url.pathname.slice(folder.length);
  if (!gameFiles.has(name)) return;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(fetch(request).then((response) => {
    // The game is gone from the folder: the worker leaves with it.
    if (request.mode === 'navigate' && response.status === 404) self.registration.unregister();
    if (response.status === 0) return response;
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    headers.set('Cross-Origin-Resource-Policy', 'same-origin');
    return new Response(response.body,
                        { status: response.status, statusText: response.statusText, headers });
  }));
});
