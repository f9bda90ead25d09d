// The page around the game: it opens the data folder's storage, takes the data folder's lock,
// fetches a touch script when the address asks for one, then starts the game with the address's
// options. Trace lines (?trace=console) are the only console.log lines; the page's own notes go
// to console.info, problems to console.error.
"use strict";
(function () {
  const status = document.getElementById("status");
  const canvas = document.getElementById("canvas");
  const params = new URLSearchParams(location.search);
  let failed = false;
  let releaseLock = null;

  function show(text, isError) {
    status.textContent = text;
    status.className = isError ? "error" : "";
    status.hidden = false;
  }
  function fail(line) {
    if (failed) return;
    failed = true;
    console.error("plume: " + line);
    show(line, true);
  }

  // Offline: the service worker keeps the site's files once they were seen.
  if ("serviceWorker" in navigator && (location.protocol === "https:" || location.hostname === "127.0.0.1" || location.hostname === "localhost")) {
    navigator.serviceWorker.register("sw.js").catch((e) => console.info("plume: no offline copy (" + e.message + ")"));
  }

  // Device pixels of the viewport and its safe-area insets: width, height, ratio, left, top, right, bottom.
  function viewport() {
    const dpr = window.devicePixelRatio || 1;
    const w = canvas.clientWidth || window.innerWidth, h = canvas.clientHeight || window.innerHeight;
    const s = getComputedStyle(document.getElementById("safe"));
    const px = (v) => (parseFloat(v) || 0) * dpr;
    return [Math.round(w * dpr), Math.round(h * dpr), dpr, px(s.paddingLeft), px(s.paddingTop), px(s.paddingRight), px(s.paddingBottom)];
  }

  // A rotation or resize, once it has settled, lays the game out again.
  let resizeTimer = 0;
  const resized = () => {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(() => { if (Module["_plume_viewport_changed"]) Module["_plume_viewport_changed"](); }, 150);
  };
  window.addEventListener("resize", resized);
  window.addEventListener("orientationchange", resized);

  function whenHidden() {
    if (Module["_plume_storage_flush"]) Module["_plume_storage_flush"]();
  }
  document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") whenHidden(); });
  // Leaving (a reload, another address): what changed goes to storage and the lock is let go at
  // once, so the next page gets it. A page brought back from the history cache starts afresh.
  window.addEventListener("pagehide", () => {
    whenHidden();
    if (releaseLock) { releaseLock(); releaseLock = null; }
  });
  window.addEventListener("pageshow", (e) => { if (e.persisted) location.reload(); });
  // Sound may start with the first touch: browsers let an audio context run only after a gesture
  // that counts as one (a touch's end, a click, a key; not a touch's start).
  const resumeSound = () => {
    const sdl = window.Module && Module["SDL2"];
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume().catch(() => {});
  };
  for (const kind of ["touchend", "pointerup", "click", "keydown"]) document.addEventListener(kind, resumeSound, true);
  // No scrolling or zooming under a finger, even where touch-action is not honoured.
  for (const kind of ["touchmove", "gesturestart", "dblclick"]) document.addEventListener(kind, (e) => e.preventDefault(), { passive: false });

  async function start() {
    // One tab at a time on the data folder, as one process at a time on the desktop's.
    const lockName = "plume-data-folder";
    if (navigator.locks && navigator.locks.request) {
      // A reload's old page may still hold the lock for a moment: wait a little for it.
      const waited = new AbortController();
      const timer = setTimeout(() => waited.abort(), 3000);
      const held = await new Promise((resolve) => {
        navigator.locks.request(lockName, { signal: waited.signal }, () => {
          clearTimeout(timer);
          resolve(true);
          return new Promise((r) => { releaseLock = r; });  // held until the page goes away
        }).catch(() => resolve(false));
      });
      if (!held) { fail("Plume is already open in another tab of this browser: close that tab, or play there."); return; }
    } else {
      console.info("plume: this browser cannot lock the data folder; a second tab would share it");
    }
    Module["plumeDataLockHeld"] = true;

    const input = params.get("input");
    if (input !== null && input !== "") {
      let text;
      try {
        const response = await fetch(input, { cache: "no-store" });
        if (!response.ok) throw new Error("HTTP " + response.status);
        text = await response.text();
      } catch (e) {
        fail("input: cannot fetch '" + input + "': " + e.message);
        return;
      }
      FS.mkdirTree("/input");
      FS.writeFile("/input/touches.jsonl", text);
    }
    status.hidden = true;
    canvas.focus();
    Module["callMain"]([location.search]);
  }

  window.Module = {
    canvas: canvas,
    noInitialRun: true,
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
    plumeFail: fail,
    plumeViewport: viewport,
    plumeFinished: (code) => console.info("plume: the run ended (exit code " + code + ")"),
    setStatus: (text) => { if (!failed && text) show(text.replace(/\(.*\)/, "").trim() || "Loading Plume…", false); },
    preRun: [function () {
      // The data folder lives in the browser's storage; it is read once before the game starts.
      FS.mkdir("/data");
      FS.mount(IDBFS, {}, "/data");
      Module["addRunDependency"]("plume-data");
      FS.syncfs(true, (err) => {
        if (err) console.error("plume: the browser's storage could not be read (" + (err.message || err) + "); progress will not be kept");
        Module["removeRunDependency"]("plume-data");
      });
    }],
    onRuntimeInitialized: () => { start().catch((e) => fail("could not start: " + e.message)); },
    onAbort: (what) => fail("the game stopped: " + what),
  };
  window.addEventListener("error", (e) => { if (!failed && /plume/.test(e.filename || "")) fail("the game stopped: " + e.message); });
})();
