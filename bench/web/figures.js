// The page's figures in headless Chromium on this machine, as one JSON object on stdout:
//   bytesGzip9     the files the first visit loads, each gzip -9, summed (and per file)
//   firstFrameMs   navigation start to the first drawn frame, loopback
//   frameStats     the frameStats reports of a main-game autoplay (work per frame, ms)
//   node bench/web/figures.js --site build/web/site [--seconds 40] [--scale 2]
"use strict";
const fs = require("fs");
const path = require("path");
const http = require("http");
const zlib = require("zlib");
const { chromium } = require(path.join(__dirname, "../../tests/web/node_modules/playwright-core"));

const args = { seconds: "40", scale: "2" };
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
if (!args.site) { console.error("usage: node bench/web/figures.js --site DIR [--seconds S] [--scale R]"); process.exit(2); }
const site = path.resolve(args.site);
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".png": "image/png" };

(async () => {
  const server = http.createServer((req, res) => {
    let file = path.join(site, new URL(req.url, "http://x").pathname);
    if (file.endsWith("/")) file += "index.html";
    fs.readFile(file, (err, body) => {
      if (err || !file.startsWith(site)) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
      res.end(body);
    });
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
  const context = await browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: +args.scale, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  const files = {};
  page.on("response", async (r) => {
    if (!r.url().startsWith(base)) return;
    try { files[new URL(r.url()).pathname] = zlib.gzipSync(await r.body(), { level: 9 }).length; } catch (e) {}
  });
  const stats = [];
  page.on("console", (m) => { const t = m.text(); if (t.includes('"frameStats"')) stats.push(JSON.parse(t)); });
  await page.goto(base + "?trace=console&autoplay");
  await page.waitForFunction(() => window.Module && Module.plumeFirstFrameMs, null, { timeout: 60000 });
  const firstFrameMs = await page.evaluate(() => Module.plumeFirstFrameMs);
  await page.waitForTimeout(+args.seconds * 1000);
  const bytesGzip9 = Object.values(files).reduce((a, b) => a + b, 0);
  console.log(JSON.stringify({ bytesGzip9, files, firstFrameMs: Math.round(firstFrameMs), frameStats: stats.map(({ frame, medianMs, p95Ms }) => ({ frame, medianMs, p95Ms })),
    viewport: "844x390", deviceScaleFactor: +args.scale }, null, 1));
  await browser.close();
  server.close();
})().catch((e) => { console.error("figures: " + e.message); process.exit(1); });
