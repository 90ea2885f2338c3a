// The page's offline copy. The build writes the version and the list of the page's
// files in place of the two lines below; a new version installs beside the old,
// takes over at once and drops the old copy. Each file comes from the network
// while there is one (so a new version of the page is the one a visit gets) and
// from the copy without it.
'use strict';
var Version = 'dev';
var Files = ['index.html'];
var Cache = 'zemk-' + Version;

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(Cache).then(function (cache) {
    return cache.addAll(Files.map(function (f) { return new Request(f, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('zemk-') === 0 && n !== Cache; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (e) {
  var request = e.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  // Every address of the page (with a key script or not) is index.html offline.
  var key = request.mode === 'navigate' ? 'index.html' : request;
  // Checked with the server every time: the browser's own cache may hold an old version.
  var fromNetwork = request.mode === 'navigate' ? fetch(request.url, { cache: 'no-cache' })
                                                : fetch(request, { cache: 'no-cache' });
  e.respondWith(fromNetwork.then(function (response) {
    if (response.ok && (request.mode === 'navigate' || Files.indexOf(new URL(request.url).pathname.split('/').pop()) >= 0)) {
      var copy = response.clone();
      caches.open(Cache).then(function (cache) { cache.put(key, copy); });
    }
    return response;
  }).catch(function () {
    return caches.open(Cache).then(function (cache) { return cache.match(key, { ignoreSearch: true }); })
      .then(function (cached) { return cached || Response.error(); });
  }));
});
