// Plays media files in Debian's chromium, headless, over its DevTools protocol: each file must
// reach its end in a <video> with pictures (a width, and a drawn frame that is not blank).
// Usage: node plays_in_browser.mjs FILE...   Prints one line per file, then "N passed, M failed".

import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const PLAY_TIMEOUT_MS = 60000;
const types = { '.mp4': 'video/mp4', '.webm': 'video/webm', '.mkv': 'video/x-matroska' };

function findOnPath(names) {
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  return null;
}

// Serves the files by number, with byte ranges as the browser's media loader asks for them;
// "/" is an empty page of the same origin, so that drawn frames can be read back.
function serve(files) {
  const server = http.createServer((request, response) => {
    const match = /^\/media\/(\d+)$/.exec(request.url);
    if (!match || !files[Number(match[1])]) {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end('<!doctype html><title>playback</title><body></body>');
      return;
    }
    const file = files[Number(match[1])];
    const size = fs.statSync(file).size;
    const type = types[path.extname(file)] || 'application/octet-stream';
    const range = /^bytes=(\d*)-(\d*)$/.exec(request.headers.range || '');
    if (!range) {
      response.writeHead(200, { 'Content-Type': type, 'Content-Length': size, 'Accept-Ranges': 'bytes' });
      fs.createReadStream(file).pipe(response);
      return;
    }
    const start = range[1] ? Number(range[1]) : Math.max(0, size - Number(range[2]));
    const end = range[1] && range[2] ? Math.min(Number(range[2]), size - 1) : size - 1;
    if (start >= size || start > end) {
      response.writeHead(416, { 'Content-Range': `bytes */${size}` });
      response.end();
      return;
    }
    response.writeHead(206, {
      'Content-Type': type,
      'Content-Length': end - start + 1,
      'Content-Range': `bytes ${start}-${end}/${size}`,
      'Accept-Ranges': 'bytes',
    });
    fs.createReadStream(file, { start, end }).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Runs in the page: plays the video to its end, drawing one frame on the way.
async function playInPage(source) {
  const video = document.createElement('video');
  video.muted = true;
  video.playsInline = true;
  video.preload = 'auto';
  document.body.appendChild(video);
  const canvas = document.createElement('canvas');
  let frame = null;
  const draw = () => {
    if (frame || video.videoWidth === 0) return;
    canvas.width = video.videoWidth;
    canvas.height = video.videoHeight;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(video, 0, 0);
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let sum = 0;
    let squares = 0;
    const count = pixels.length / 4;
    for (let i = 0; i < pixels.length; i += 4) {
      const luma = 0.299 * pixels[i] + 0.587 * pixels[i + 1] + 0.114 * pixels[i + 2];
      sum += luma;
      squares += luma * luma;
    }
    const mean = sum / count;
    frame = { mean, deviation: Math.sqrt(Math.max(0, squares / count - mean * mean)) };
  };
  return new Promise((resolve) => {
    video.addEventListener('timeupdate', () => {
      if (video.currentTime > 0.2) draw();
    });
    video.addEventListener('ended', () => {
      draw();
      resolve({
        ended: true,
        width: video.videoWidth,
        height: video.videoHeight,
        duration: video.duration,
        frame,
      });
    });
    video.addEventListener('error', () => {
      resolve({ ended: false, error: video.error ? `${video.error.code} ${video.error.message}` : 'error' });
    });
    video.src = source;
    video.play().catch((error) => resolve({ ended: false, error: `play: ${error.message}` }));
  });
}

function verdict(result) {
  if (!result.ended) return `did not play: ${result.error}`;
  if (!(result.width > 0)) return 'no picture size';
  if (!result.frame) return 'no frame drawn';
  if (result.frame.deviation < 10) return `blank frame (deviation ${result.frame.deviation.toFixed(1)})`;
  return null;
}

async function main() {
  const files = process.argv.slice(2).map((file) => path.resolve(file));
  if (files.length === 0) {
    console.error('usage: node plays_in_browser.mjs FILE...');
    process.exit(2);
  }
  const chromium = findOnPath(['chromium', 'chromium-browser']);
  if (!chromium) {
    console.error('chromium is not on PATH');
    process.exit(2);
  }
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kivo-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${userDataDir}`,
  ];
  // The browser's sandbox cannot start for the root user.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');

  const server = await serve(files);
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await puppeteer.launch({ executablePath: chromium, ignoreDefaultArgs: true, args });
  let failed = 0;
  try {
    for (let i = 0; i < files.length; ++i) {
      const page = await browser.newPage();
      await page.goto(`${base}/`);
      let timer;
      const timeout = new Promise((resolve) => {
        timer = setTimeout(() => resolve({ ended: false, error: 'timed out' }), PLAY_TIMEOUT_MS);
      });
      const result = await Promise.race([page.evaluate(playInPage, `/media/${i}`), timeout]);
      clearTimeout(timer);
      await page.close();
      const problem = verdict(result);
      if (problem) ++failed;
      console.log(`${files[i]}: ${problem ? `FAIL ${problem}` : 'played'} ${JSON.stringify(result)}`);
    }
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(userDataDir, { recursive: true, force: true });
  }
  console.log(`${files.length - failed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
