// The page in Debian's Chromium (headless, a phone-sized viewport with touch): title drawn,
// three stages by the bot, progress kept across a reload, a touch script through ?input=, real
// touch strokes from both hinges, an offline start, a second tab refused, a bad option refused.
// Prints one line per check and "N passed, N failed" last; exit 0 when all passed.
//
//   node browser_test.js --site DIR [--plume DESKTOP_BINARY] [--only NAME,...]
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const http = require("http");
const zlib = require("zlib");
const { execFileSync } = require("child_process");
const { chromium } = require("playwright-core");

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
if (!args.site) { console.error("usage: node browser_test.js --site DIR [--plume BINARY] [--only NAME,...]"); process.exit(2); }
args.site = path.resolve(args.site);
const only = args.only ? args.only.split(",") : null;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "plume-browser-test-"));
// A phone held sideways; the touch check also at the phone's pixel ratio.
const PHONE = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true };
const PHONE_HIDPI = { ...PHONE, deviceScaleFactor: 2 };

// A plain static server over the site, and /fixtures/ over the scratch folder.
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".png": "image/png", ".webmanifest": "application/manifest+json", ".jsonl": "application/x-ndjson" };
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://x");
    let file = url.pathname.startsWith("/fixtures/") ? path.join(scratch, url.pathname.slice(10)) : path.join(args.site, url.pathname);
    if (file.endsWith("/")) file += "index.html";
    if (!file.startsWith(scratch) && !file.startsWith(path.resolve(args.site))) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, body) => {
      if (err) { res.writeHead(404); res.end("not found"); return; }
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
      res.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The trace lines a page writes (?trace=console), and everything else it says.
function watch(page) {
  const w = { events: [], errors: [], waiters: [] };
  page.on("console", (m) => {
    const text = m.text();
    if (m.type() === "log" && text.startsWith("{")) {
      try { w.events.push(JSON.parse(text)); } catch (e) { w.errors.push("not JSON: " + text); }
      w.waiters = w.waiters.filter((f) => !f());
    } else if (m.type() === "error") {
      w.errors.push(text);
      w.waiters = w.waiters.filter((f) => !f());
    }
  });
  page.on("pageerror", (e) => w.errors.push("page error: " + e.message));
  w.until = (test, what, ms = 60000) => new Promise((resolve, reject) => {
    const check = () => { const r = test(w); if (r) { clearTimeout(timer); resolve(r); return true; } return false; };
    const timer = setTimeout(() => reject(new Error("timed out waiting for " + what + "; errors: " + w.errors.join(" | "))), ms);
    if (!check()) w.waiters.push(check);
  });
  w.named = (name) => w.events.filter((e) => e.event === name);
  return w;
}

// Whether a PNG's pixels are not all one colour (8-bit RGB or RGBA, as Chromium writes them).
function pngColours(buffer) {
  let pos = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (pos < buffer.length) {
    const len = buffer.readUInt32BE(pos), type = buffer.toString("ascii", pos + 4, pos + 8), data = buffer.subarray(pos + 8, pos + 8 + len);
    if (type === "IHDR") { width = data.readUInt32BE(0); height = data.readUInt32BE(4); channels = data[9] === 6 ? 4 : 3; }
    if (type === "IDAT") idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * channels, out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? out[y * stride + x - channels] : 0, b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (f === 1) v += a; else if (f === 2) v += b; else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      out[y * stride + x] = v & 255;
    }
  }
  const seen = new Set();
  for (let i = 0; i < out.length && seen.size < 64; i += channels * 7) seen.add(out.readUIntBE(i, 3));
  return seen.size;
}

const PLAY_EVENTS = new Set(["stageBuilt", "stateChanged", "cleared"]);
const playSequence = (events) => events.filter((e) => PLAY_EVENTS.has(e.event)).map((e) => {
  const { frame, time, ...rest } = e;
  return JSON.stringify(rest);
});

async function main() {
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({ executablePath: process.env.PLUME_CHROMIUM || "/usr/bin/chromium", args: ["--no-sandbox"] });
  let passed = 0, failed = 0;
  const pages = [];
  const check = async (name, body) => {
    if (only && !only.includes(name)) return;
    const started = Date.now();
    try {
      await body();
      passed++;
      console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed++;
      console.log(`FAIL ${name}: ${e.message}`);
    }
    // A failed check leaves nothing open (an open page would hold the data folder's lock).
    for (const p of pages.splice(0)) await p.close().catch(() => {});
  };
  const expect = (cond, what) => { if (!cond) throw new Error(what); };
  const open = async (context, query) => {
    const page = await context.newPage();
    pages.push(page);
    const w = watch(page);
    await page.goto(base + query);
    return { page, w };
  };

  // One context keeps its storage: the autoplay's progress is read back by the reload.
  const kept = await browser.newContext(PHONE);
  await check("title", async () => {
    const { page, w } = await open(kept, "?trace=console");
    await w.until((w) => w.named("stateChanged").some((e) => e.state === "Title"), "the title");
    await page.waitForTimeout(500);
    const colours = pngColours(await page.screenshot());
    expect(colours > 8, `the title screen has ${colours} colours`);
    // The offline copy is ready once a service worker controls a page.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.close();
  });

  let desktop = null;
  await check("autoplay", async () => {
    const query = "?trace=console&autoplay&stages=3&fixed-dt=0.02&seed=7";
    const { page, w } = await open(kept, query);
    await w.until((w) => w.named("quit").length > 0, "the end of three attempts", 900000);
    const cleared = w.named("cleared").map((e) => e.stage);
    expect(JSON.stringify(cleared) === "[1,2,3]", `cleared ${JSON.stringify(cleared)}`);
    if (args.plume) {
      const trace = path.join(scratch, "desktop.jsonl");
      execFileSync(args.plume, ["--headless", "--autoplay", "--stages", "3", "--fixed-dt", "0.02", "--seed", "7",
        "--data-dir", path.join(scratch, "desktop-data"), "--trace", trace], { stdio: "ignore" });
      desktop = fs.readFileSync(trace, "utf8").trim().split("\n").map((l) => JSON.parse(l));
      const a = playSequence(w.events), b = playSequence(desktop);
      expect(JSON.stringify(a) === JSON.stringify(b), `the play events differ from the desktop's:\n  page    ${a.join(" ")}\n  desktop ${b.join(" ")}`);
      const pageEnd = w.named("quit")[0].frame, desktopEnd = desktop.find((e) => e.event === "quit").frame;
      expect(Math.abs(pageEnd - desktopEnd) <= 0.05 * desktopEnd, `the page took ${pageEnd} frames, the desktop ${desktopEnd}`);
      console.log(`     autoplay: the page ended at frame ${pageEnd}, the desktop at ${desktopEnd}; ${a.length} play events alike`);
    }
    await page.close();
  });

  await check("reload", async () => {
    const { page, w } = await open(kept, "?trace=console");
    const loaded = await w.until((w) => w.named("saveLoaded")[0], "saveLoaded");
    expect(loaded.stage === 4 && loaded.created === false, `saveLoaded ${JSON.stringify(loaded)}`);
    await page.close();
  });

  await check("second-tab", async () => {
    const first = await open(kept, "?trace=console");
    await first.w.until((w) => w.named("saveLoaded").length > 0, "the first tab's start");
    const second = await open(kept, "?trace=console");
    await second.w.until((w) => w.errors.some((e) => /another tab/.test(e)), "the second tab's refusal", 20000);
    const shown = await second.page.textContent("#status");
    expect(/another tab/.test(shown), `the page shows '${shown}'`);
    expect(second.w.events.length === 0, "the second tab ran the game");
    await second.page.close();
    await first.page.close();
  });

  await check("offline", async () => {
    await kept.setOffline(true);
    const { page, w } = await open(kept, "?trace=console");
    // Past stage 1 the game starts straight at its stage: a built stage is a started game.
    const built = await w.until((w) => w.named("stageBuilt")[0], "a stage built with the network gone");
    expect(built.stage === 4, `the offline start built stage ${built.stage}`);
    await page.close();
    await kept.setOffline(false);
  });

  await check("resize", async () => {
    const context = await browser.newContext(PHONE);
    const { page, w } = await open(context, "?trace=console");
    await w.until((w) => w.named("stateChanged").some((e) => e.state === "Title"), "the title");
    // A narrower window: the interface is laid out again for the new screen.
    await page.setViewportSize({ width: 700, height: 390 });
    const laid = await w.until((w) => w.named("uiLayout").find((e) => e.screen[2] === 700 && e.screen[3] === 390), "a layout for 700x390");
    expect(laid.usable[2] === 700 && laid.stage[0] + laid.stage[2] <= 700, `the layout after the resize: ${JSON.stringify(laid.stage)}`);
    await context.close();
  });

  await check("bad-option", async () => {
    const context = await browser.newContext(PHONE);
    const { page, w } = await open(context, "?trace=console&seed=seven");
    await w.until((w) => w.errors.length > 0, "the refusal", 20000);
    const shown = await page.textContent("#status");
    expect(shown === "seed: 'seven' is not a whole number from 0 to 18446744073709551615", `the page shows '${shown}'`);
    await page.waitForTimeout(500);
    expect(w.events.length === 0, "the game ran");
    await context.close();
  });

  await check("input", async () => {
    expect(args.plume, "needs --plume to record a touch script");
    const touches = path.join(scratch, "stage1.jsonl");
    execFileSync(args.plume, ["--headless", "--device", "phone", "--autoplay", "--stages", "1", "--fixed-dt", "0.02", "--seed", "3",
      "--data-dir", path.join(scratch, "record-data"), "--record-input", touches], { stdio: "ignore" });
    const context = await browser.newContext(PHONE);
    const { page, w } = await open(context, "?trace=console&device=phone&fixed-dt=0.02&seed=3&input=fixtures/stage1.jsonl");
    const cleared = await w.until((w) => w.named("cleared")[0], "stage 1 cleared by the script", 120000);
    expect(cleared.stage === 1, `cleared ${JSON.stringify(cleared)}`);
    await context.close();
  });

  await check("touch", async () => {
    const context = await browser.newContext(PHONE_HIDPI);
    const { page, w } = await open(context, "?trace=console");
    const cdp = await context.newCDPSession(page);
    const touch = async (type, x, y) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
    const layout = () => w.named("uiLayout").at(-1);
    // Screen pixels (origin bottom-left) to the page's CSS pixels: the canvas fills the viewport.
    const css = (x, y) => { const s = layout().screen; return [x * PHONE.viewport.width / s[2], PHONE.viewport.height - y * PHONE.viewport.height / s[3]]; };
    await w.until((w) => w.named("loadingView").some((e) => e.phase === "hidden"), "the title, the loading view gone");
    await page.waitForTimeout(300);
    // A tap leaves the title for the tutorial, another the tutorial for drawing.
    for (const state of ["Tutorial", "Draw"]) {
      await touch("touchStart", 422, 200);
      await page.waitForTimeout(60);
      await touch("touchEnd");
      await w.until((w) => w.named("stateChanged").some((e) => e.state === state), `the ${state} state`);
      await page.waitForTimeout(300);
    }
    await page.waitForTimeout(500);
    const crane = layout().crane;
    for (const [arm, fx, dx] of [["left", 0.19, -1], ["right", 0.81, 1]]) {
      const [x0, y0] = css(crane[0] + fx * crane[2], crane[1] + 0.05 * crane[3]);
      await touch("touchStart", x0, y0);
      for (let i = 1; i <= 12; i++) {
        await touch("touchMove", x0 + dx * i * 4, y0 + i * 8);
        await page.waitForTimeout(30);
      }
      await touch("touchEnd");
      await w.until((w) => w.named("strokeEnded").some((e) => e.arm === arm), `the ${arm} stroke's end`, 20000);
      expect(w.named("strokeStarted").some((e) => e.arm === arm), `no strokeStarted for the ${arm} arm`);
      await page.waitForTimeout(300);
    }
    await context.close();
  });

  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}
main().catch((e) => { console.error("browser test: " + e.stack); process.exit(1); });
