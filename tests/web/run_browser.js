#!/usr/bin/env node
// The web page of the game in headless Chromium, driven over the DevTools
// protocol (through --remote-debugging-pipe: no modules beyond Node's own).
// The page and the recorded games are served on 127.0.0.1; then:
//   - every recorded game of tests/data with reference frames replays in the
//     page, and the pictures of those frames have the reference hashes;
//   - Return on the start-up screen and on the title starts level 1, and the
//     sound then carries signal;
//   - the best score saved by a game is still there after a reload.
// KORVALIN_WEB_SCREENSHOT=<file.png> also saves a picture of the page in
// level 1 (with the on-screen buttons shown) to that file.
// Exit status 0 when all pass, 1 otherwise, 77 (skip) where the web build
// has not been configured at all.
//   run_browser.js <web build> <tests/data folder> [chromium]
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');

const [webBuild, data, chromiumArg] = process.argv.slice(2);
if (!webBuild || !data) {
  console.error('usage: run_browser.js <web build> <tests/data folder> [chromium]');
  process.exit(2);
}
if (!fs.existsSync(path.join(webBuild, 'CMakeCache.txt'))) {
  console.log('no web build configured in ' + webBuild + ' (make web): skipped');
  process.exit(77);
}
const www = path.join(webBuild, 'www');
const chromium = chromiumArg || '/usr/bin/chromium';

// Replays with the settings their game starts from (as the host's end-to-end
// replays run them), and the best score a finished game leaves behind.
const replaySettings = {
  level2: 'reached8.cfg', level3: 'reached8.cfg', level4: 'reached8.cfg', level5: 'reached8.cfg',
  level6: 'reached8.cfg', level7: 'reached8.cfg', level8: 'reached8.cfg', endless: 'won.cfg',
};
const replaySettingsMatch = {
  levels: /BEST +\t[1-9][0-9]*\.000000/, gameover: /BEST +\t[1-9][0-9]*\.000000/,
  endless: /ENDLESSBEST +\t[1-9][0-9]*\.000000/,
};

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
function serve() {
  const roots = [['/replays/', data], ['/', www]];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = null;
    for (const [prefix, dir] of roots) {
      if (!url.pathname.startsWith(prefix)) continue;
      const rel = decodeURIComponent(url.pathname.slice(prefix.length)) || 'index.html';
      const full = path.resolve(dir, rel);
      if (full.startsWith(path.resolve(dir) + path.sep)) file = full;
      break;
    }
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    const body = fs.readFileSync(file);
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': body.length, 'Cache-Control': 'no-store' });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// One DevTools connection over the pipe: messages are JSON, each ended by a NUL.
class Browser {
  constructor() {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvalin-chromium-'));
    this.proc = spawn(chromium, ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--remote-debugging-pipe', '--user-data-dir=' + this.profile, '--window-size=1000,800', 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    this.log = '';
    this.proc.stderr.on('data', (d) => { this.log = (this.log + d).slice(-4000); });
    this.next = 1;
    this.waiting = new Map();
    this.events = [];
    let buffer = Buffer.alloc(0);
    this.proc.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      let end;
      while ((end = buffer.indexOf(0)) >= 0) {
        const msg = JSON.parse(buffer.slice(0, end).toString());
        buffer = buffer.slice(end + 1);
        if (msg.id && this.waiting.has(msg.id)) {
          const { resolve, reject } = this.waiting.get(msg.id);
          this.waiting.delete(msg.id);
          if (msg.error) reject(new Error(JSON.stringify(msg.error))); else resolve(msg.result);
        } else if (msg.method) {
          this.events.push(msg);
        }
      }
    });
    this.proc.on('exit', (code) => {
      for (const { reject } of this.waiting.values()) reject(new Error('chromium ended (' + code + '): ' + this.log));
      this.waiting.clear();
    });
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { resolve, reject });
      this.proc.stdio[3].write(JSON.stringify(msg) + '\0');
    });
  }
  async open() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    this.session = sessionId;
    await this.page('Page.enable');
    await this.page('Runtime.enable');
    // Every buffer of sound the page schedules is measured: its peak sample.
    await this.page('Page.addScriptToEvaluateOnNewDocument', { source: `
      window.korvalinAudio = { buffers: 0, peak: 0 };
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...args) {
        const b = this.buffer;
        if (b) {
          window.korvalinAudio.buffers++;
          for (let c = 0; c < b.numberOfChannels; c++)
            for (const v of b.getChannelData(c)) if (Math.abs(v) > window.korvalinAudio.peak) window.korvalinAudio.peak = Math.abs(v);
        }
        return start.apply(this, args);
      };` });
  }
  page(method, params) { return this.send(method, params, this.session); }
  async eval(expression) {
    const r = await this.page('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(expression + ': ' + JSON.stringify(r.exceptionDetails));
    return r.result.value;
  }
  async waitFor(expression, seconds) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const v = await this.eval(expression);
      if (v) return v;
      if (Date.now() > until) throw new Error('timed out waiting for ' + expression);
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  async key(code, key, vk, holdMs = 120) {
    const common = { code, key, windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk };
    await this.page('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...common });
    await new Promise((r) => setTimeout(r, holdMs));
    await this.page('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
  }
  async close() {
    if (this.proc.exitCode === null) {
      const ended = new Promise((r) => this.proc.once('exit', r));
      this.proc.kill();
      await ended;
    }
    // Chromium's helper processes may still write into the profile a moment
    // after the browser has ended.
    for (let tries = 0; ; tries++) {
      try {
        fs.rmSync(this.profile, { recursive: true, force: true });
        return;
      } catch (e) {
        if (tries >= 20) {
          console.log('note: profile ' + this.profile + ' left behind: ' + e.message);
          return;
        }
        await new Promise((r) => setTimeout(r, 250));
      }
    }
  }
}

// The white pixels (every channel 0xE0 or above) of the left 90 columns of
// a 320 x 240 picture, as a string of 0 and 1 by rows; runs in the page.
const LABEL_W = 90, LABEL_H = 14, W = 320, H = 240;
const whiteMask = `function (src) {
  const c = new OffscreenCanvas(${W}, ${H});
  const g = c.getContext('2d');
  g.drawImage(src, 0, 0, ${W}, ${H});
  const d = g.getImageData(0, 0, ${LABEL_W}, ${H}).data;
  let out = '';
  for (let i = 0; i < d.length; i += 4) out += Math.min(d[i], d[i + 1], d[i + 2]) >= 0xE0 ? '1' : '0';
  return out;
}`;
// How many white pixels of the level's label ("LEVEL 1" at the left edge:
// the first line from the top with some white in the reference) are not
// white in the picture at the best height; -1 when the reference has none.
function labelMissing(ref, pic) {
  const white = (m, x, y) => m[y * LABEL_W + x] === '1';
  const band = (m, top) => {
    const set = [];
    for (let y = 0; y < LABEL_H; y++) for (let x = 0; x < LABEL_W; x++) if (white(m, x, top + y)) set.push(y * LABEL_W + x);
    return set;
  };
  let first = 0;
  for (let top = 0; top <= H - LABEL_H; top++) {
    let n = 0;
    for (let x = 0; x < LABEL_W; x++) n += white(ref, x, top);
    if (n >= 3) { first = top; break; }
  }
  const label = band(ref, first);
  if (label.length < 20) return -1;
  let best = label.length;
  for (let top = 0; top <= H - LABEL_H; top++) {
    const here = new Set(band(pic, top));
    best = Math.min(best, label.filter((p) => !here.has(p)).length);
  }
  return best;
}

async function main() {
  if (!fs.existsSync(path.join(www, 'korvalin.js')) || !fs.existsSync(path.join(www, 'index.html'))) {
    console.error('no web page in ' + www + ' (make web builds it)');
    process.exit(1);
  }
  if (!fs.existsSync(chromium)) {
    console.error('no chromium at ' + chromium);
    process.exit(1);
  }
  const server = await serve();
  const origin = 'http://127.0.0.1:' + server.address().port;
  const browser = new Browser();
  let failed = 0;
  let labelRef = null;
  const check = (ok, what) => {
    console.log((ok ? 'ok   ' : 'FAIL ') + what);
    if (!ok) failed++;
  };
  const fresh = () => browser.page('Storage.clearDataForOrigin', { origin, storageTypes: 'indexeddb' });
  const load = async (query) => {
    await browser.page('Page.navigate', { url: origin + '/index.html' + query });
    await browser.waitFor(`window.korvalin && korvalin.state !== 'loading'`, 60);
  };

  try {
    await browser.open();

    // Every recorded game with reference frames, its frames compared.
    const names = fs.readdirSync(data).filter((f) => f.endsWith('.sha256')).map((f) => f.slice(0, -7))
      .filter((n) => fs.existsSync(path.join(data, n + '.replay'))).sort();
    for (const name of names) {
      const ref = fs.readFileSync(path.join(data, name + '.sha256'), 'utf8').split('\n')
        .map((l) => /^frame([0-9]+) +([0-9a-f]{64})/.exec(l)).filter(Boolean);
      await fresh();
      // Level 1's frame 280 shows its label: the reference for the key test below.
      const frames = ref.map((m) => m[1]).concat(name === 'level1' ? ['280'] : []);
      let query = `?fast=1&replay=/replays/${name}.replay&shots=${frames.join(',')}`;
      if (replaySettings[name]) query += `&settings=/replays/${replaySettings[name]}`;
      const started = Date.now();
      await load(query);
      const state = await browser.waitFor(`korvalin.state !== 'running' && korvalin.state`, 600);
      let same = 0;
      for (const [, frame, want] of ref) {
        let got = '';
        try { got = await browser.eval(`korvalin.shotHash(${frame})`); } catch (e) { got = 'no picture'; }
        if (got === want) same++;
        else console.log(`     ${name} frame${frame}: ${got}, reference ${want}`);
      }
      if (name === 'level1') {
        labelRef = await browser.eval(`createImageBitmap(new Blob([Module.FS.readFile('/shots/frame280.png')]))
          .then((b) => (${whiteMask})(b))`);
      }
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      check(state === 'ended' && same === ref.length,
        `replay ${name}: ${same} of ${ref.length} reference frames equal (${state}, ${seconds} s)`);
      if (replaySettingsMatch[name]) {
        check(replaySettingsMatch[name].test(await browser.eval('korvalin.settings()')), `replay ${name}: best score saved`);
      }
    }

    // The best score of a game lost, still there after a reload.
    await fresh();
    await load('?fast=1&replay=/replays/gameover.replay');
    await browser.waitFor(`korvalin.state === 'ended' && korvalin.savesDone === korvalin.saves && korvalin.saves > 0`, 300);
    const best = /BEST +\t([0-9.]+)/.exec(await browser.eval('korvalin.settings()'));
    await load('');
    const kept = /BEST +\t([0-9.]+)/.exec(await browser.eval('korvalin.settings()'));
    check(best && kept && Number(best[1]) > 0 && kept[1] === best[1],
      `best score kept across a reload (${best && best[1]} then ${kept && kept[1]})`);

    // Return on the start-up screen, Return on the title: level 1, with sound.
    await fresh();
    if (process.env.KORVALIN_WEB_SCREENSHOT) {
      await browser.page('Emulation.setDeviceMetricsOverride', { width: 1200, height: 1000, deviceScaleFactor: 1, mobile: false });
    }
    await load(process.env.KORVALIN_WEB_SCREENSHOT ? '?touch=1' : '');
    await browser.waitFor('korvalin.frames > 30', 30);
    // Return until level 1 shows (once for the start-up screen, once on the
    // title; more where a press came while a screen was still loading).
    const labelBefore = labelRef ? labelMissing(labelRef, await browser.eval(`(${whiteMask})(document.getElementById('canvas'))`)) : -1;
    let missing = -1;
    for (let presses = 0; presses < 6 && missing !== 0; presses++) {
      await browser.key('Enter', 'Enter', 13);
      for (let polls = 0; polls < 12 && missing !== 0; polls++) {
        await new Promise((r) => setTimeout(r, 250));
        if (labelRef) missing = labelMissing(labelRef, await browser.eval(`(${whiteMask})(document.getElementById('canvas'))`));
      }
    }
    check(labelBefore > 0 && missing === 0, `Return from the title into level 1 (its label on the screen: ` +
      `${labelBefore} pixels missing before, ${missing} after)`);
    await new Promise((r) => setTimeout(r, 2000));
    const audio = await browser.eval(`({ state: SDL.audioContext && SDL.audioContext.state,
      ahead: SDL.audio.bufferingDelay + SDL.audio.bufferDurationSecs * SDL.audio.numSimultaneouslyQueuedBuffers,
      ...window.korvalinAudio })`);
    check(audio.state === 'running' && audio.buffers > 0 && audio.peak > 0.01 && audio.ahead <= 0.15,
      `sound after the first key: ${audio.state}, ${audio.buffers} blocks, peak ${audio.peak.toFixed(3)}, ` +
      `${audio.ahead.toFixed(3)} s ahead`);
    if (process.env.KORVALIN_WEB_SCREENSHOT) {
      const shot = await browser.page('Page.captureScreenshot', { format: 'png', captureBeyondViewport: true });
      fs.writeFileSync(process.env.KORVALIN_WEB_SCREENSHOT, Buffer.from(shot.data, 'base64'));
    }
    const figures = await browser.eval('({ first: korvalin.firstFrameMs, frame: korvalin.frameMs })');
    console.log(`first picture ${figures.first.toFixed(0)} ms after the page's script started, ` +
      `${figures.frame.toFixed(2)} ms a browser frame`);
  } catch (e) {
    console.log('FAIL ' + (e.stack || e));
    failed++;
  } finally {
    await browser.close();
    server.close();
  }
  console.log(failed ? `${failed} check(s) failed` : 'all browser checks passed');
  process.exit(failed ? 1 : 0);
}
main();
