// The page's own service worker. The game's runtime runs threads that share memory, which a
// browser gives only to a cross-origin isolated page; a static host that sets no headers cannot
// make the page isolated, so this worker serves every response of the page's folder again with
// the two headers that do (and one that lets the isolated page load its own files). The page
// registers it and reloads once (page.js). It stores nothing and fetches nothing of its own.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin) return;
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin') return;
  event.respondWith(fetch(request).then((response) => {
    if (response.status === 0) return response;
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    headers.set('Cross-Origin-Resource-Policy', 'same-origin');
    return new Response(response.body,
                        { status: response.status, statusText: response.statusText, headers });
  }));
});
