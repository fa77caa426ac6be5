// The page around the game (korvalin.js / korvalin.wasm, built by Emscripten).
// It downloads the program and the archive with a progress bar, prepares the
// file system (the working folder /game with korvalin.daz; zq58.cfg there a
// link into /save, kept in IndexedDB), starts the program and then shows its
// pictures on the canvas at the largest integer scale that fits, hands it the
// keys (by physical code), the pointer and the on-screen buttons.
//
// Query parameters, for recorded games (the tests use them):
//   replay=<path>    play this recorded input file (same origin) instead of the keys
//   settings=<path>  start with this zq58.cfg in place of the stored one
//   shots=<n>,<n>    keep the pictures of these frames (korvalin.shotHash)
//   fast=1           run as many frames as fit into each browser frame
//   touch=1          show the on-screen buttons on any screen
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const ctx = canvas.getContext('2d', { alpha: false });
  const screenBox = document.getElementById('screen');
  const statusText = document.getElementById('status');
  const progress = document.getElementById('progress');
  const soundNote = document.getElementById('sound');
  const scriptStart = performance.now();

  // What the tests (and the curious) can read.
  const korvalin = window.korvalin = {
    state: 'loading', firstFrameMs: 0, frameMs: 0, frames: 0, saves: 0, savesDone: 0, error: '',
    shotHash: async function (n) {
      const data = Module.FS.readFile('/shots/frame' + n + '.png');
      const digest = await crypto.subtle.digest('SHA-256', data);
      return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
    },
    settings: function () {
      try { return Module.FS.readFile('/save/zq58.cfg', { encoding: 'utf8' }); } catch (e) { return ''; }
    },
  };

  function fail(text) {
    korvalin.state = 'failed';
    korvalin.error = text;
    statusText.textContent = text;
    progress.hidden = true;
  }

  // Only files of this site are fetched for a query parameter.
  function sameOrigin(path) {
    const url = new URL(path, location.href);
    if (url.origin !== location.origin) throw new Error('not a file of this site: ' + path);
    return url.href;
  }

  // Downloads, summed up in one progress bar.
  const loads = [];
  function download(url) {
    const load = { done: 0, total: 0 };
    loads.push(load);
    return fetch(url).then(async (response) => {
      if (!response.ok) throw new Error(url + ': ' + response.status);
      load.total = Number(response.headers.get('Content-Length')) || 0;
      const reader = response.body.getReader();
      const parts = [];
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        load.done += value.length;
        showProgress();
      }
      const out = new Uint8Array(load.done);
      let at = 0;
      for (const p of parts) { out.set(p, at); at += p.length; }
      return out;
    });
  }
  function showProgress() {
    let done = 0, total = 0;
    for (const l of loads) { done += l.done; total += Math.max(l.total, l.done); }
    if (total > 0) progress.value = done / total;
    statusText.textContent = 'Loading… ' + Math.round(done / 1024) + ' KB';
  }

  // The integer scale of 320 x 240 that fits the window (or the screen).
  function fit() {
    const full = document.fullscreenElement === screenBox;
    const room = full ? [window.innerWidth, window.innerHeight]
      : [Math.min(window.innerWidth - 32, 1280), window.innerHeight - (touchShown ? 330 : 90)];
    const scale = Math.max(1, Math.floor(Math.min(room[0] / canvas.width, room[1] / canvas.height)));
    canvas.style.width = canvas.width * scale + 'px';
    canvas.style.height = canvas.height * scale + 'px';
  }
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  document.getElementById('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (screenBox.requestFullscreen) screenBox.requestFullscreen().catch(() => {});
    canvas.focus();
  });
  document.getElementById('again').addEventListener('click', () => location.reload());

  // Keys, pointer and on-screen buttons, once the program runs.
  let running = false;
  function key(code, down) {
    return running && Module.ccall('drv_web_Key', 'number', ['string', 'number'], [code, down ? 1 : 0]) === 1;
  }
  document.addEventListener('keydown', (e) => { if (key(e.code, true)) e.preventDefault(); });
  document.addEventListener('keyup', (e) => { if (key(e.code, false)) e.preventDefault(); });
  window.addEventListener('blur', () => { if (running) Module._drv_web_ReleaseAll(); });
  function pointer(e) {
    if (!running) return;
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    const y = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    const b = e.buttons;
    Module._drv_web_Pointer(x, y, (b & 1) | ((b & 2) ? 2 : 0) | ((b & 4) ? 4 : 0));
  }
  for (const type of ['mousemove', 'mousedown', 'mouseup']) canvas.addEventListener(type, pointer);
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  const touch = document.getElementById('touch');
  const touchShown = params.get('touch') === '1' || navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
  touch.hidden = !touchShown;
  for (const button of touch.querySelectorAll('button[data-key]')) {
    const code = button.dataset.key;
    const press = (e) => { e.preventDefault(); button.setPointerCapture(e.pointerId); button.classList.add('held'); key(code, true); };
    const release = (e) => { e.preventDefault(); button.classList.remove('held'); key(code, false); };
    button.addEventListener('pointerdown', press);
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    button.addEventListener('contextmenu', (e) => e.preventDefault());
  }
  fit();

  // The sound note goes once the browser lets the sound play.
  const soundWatch = setInterval(() => {
    const audio = window.SDL && window.SDL.audioContext;
    if (audio && audio.state === 'running') {
      soundNote.textContent = 'Sound on.';
      clearInterval(soundWatch);
    }
  }, 500);

  // Stored settings reach IndexedDB after every save, one write at a time.
  let syncing = false, syncAgain = false;
  function syncSaves() {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    korvalin.saves++;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('korvalin: settings not stored', err);
      korvalin.savesDone++;
      if (syncAgain) { syncAgain = false; syncSaves(); }
    });
  }

  const shots = params.get('shots');
  const env = { KORVALIN_PACE: '0' };
  const files = [download('korvalin.wasm'), download('korvalin.daz')];
  try {
    if (params.get('replay')) {
      files.push(download(sameOrigin(params.get('replay'))));
      env.KORVALIN_REPLAY = '/input/replay.txt';
    } else {
      files.push(Promise.resolve(null));
    }
    files.push(params.get('settings') ? download(sameOrigin(params.get('settings'))) : Promise.resolve(null));
    if (shots !== null) {
      if (!/^[0-9]+(,[0-9]+)*$/.test(shots)) throw new Error('shots: frame numbers and commas only');
      env.KORVALIN_SHOTS = '/shots:' + shots;
    }
    if (params.get('fast') === '1') env.KORVALIN_FAST = '1';
  } catch (e) {
    fail(String(e.message || e));
    return;
  }

  Promise.all(files).then(([wasm, archive, replay, settings]) => {
    statusText.textContent = 'Starting…';
    window.Module = {
      canvas: canvas,
      wasmBinary: wasm,
      doNotCaptureKeyboard: true,
      SDL_numSimultaneouslyQueuedBuffers: 4,
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      preRun: [() => {
        const FS = Module.FS;
        FS.mkdir('/save');
        FS.mount(Module.IDBFS || IDBFS, {}, '/save');
        FS.mkdir('/game');
        FS.mkdir('/input');
        FS.mkdir('/shots');
        FS.writeFile('/game/korvalin.daz', archive);
        FS.symlink('/save/zq58.cfg', '/game/zq58.cfg');
        if (replay) FS.writeFile('/input/replay.txt', replay);
        FS.chdir('/game');
        Object.assign(Module.ENV, env);
        Module.addRunDependency('settings');
        FS.syncfs(true, (err) => {
          if (err) console.warn('korvalin: no stored settings', err);
          if (settings) FS.writeFile('/save/zq58.cfg', settings);
          Module.removeRunDependency('settings');
        });
      }],
      onRuntimeInitialized: () => {
        running = true;
        korvalin.state = 'running';
        document.getElementById('loading').hidden = true;
        canvas.focus();
      },
      korvalinPresent: (ptr, w, h) => {
        if (!korvalin.firstFrameMs) korvalin.firstFrameMs = performance.now() - scriptStart;
        korvalin.frames++;
        ctx.putImageData(new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, ptr, w * h * 4), w, h), 0, 0);
      },
      korvalinFrameTime: (ms, frame) => { korvalin.frameMs = ms; korvalin.gameFrames = frame; },
      korvalinSaved: syncSaves,
      korvalinEnded: (code) => {
        running = false;
        korvalin.state = code ? 'failed' : 'ended';
        document.getElementById('ended').hidden = false;
      },
      onAbort: (what) => fail('The game stopped: ' + what),
    };
    const script = document.createElement('script');
    script.src = 'korvalin.js';
    script.onerror = () => fail('korvalin.js could not be loaded');
    document.body.appendChild(script);
  }).catch((e) => fail('Loading failed: ' + (e.message || e)));
})();
