// The page around the game module (web_page.cpp): canvas and its density, touches, keys,
// visibility, storage, the parental gate and the host's share and store-page calls.
"use strict";

var Module = typeof Module !== "undefined" ? Module : {};

(function () {
  const canvas = document.getElementById("game");
  const status = document.getElementById("status");
  const gate = document.getElementById("gate");
  const note = document.getElementById("note");
  const drawing = canvas.getContext("2d", { alpha: false });

  // The game's frame is 3:4, designed at 768 x 1024 units.
  const kDesignWidth = 768, kDesignHeight = 1024;

  const page = {
    startedAt: performance.now(),
    firstFrameMs: null,
    frames: 0,
    events: [],       // the game's events (the browser test reads them)
    shares: [],       // pictures handed on: {name, size, width, height, how}
    links: [],        // addresses opened
    gateAnswers: [],  // {purpose, passed}
    storageSaves: 0,
  };
  Module.webPage = page;
  Module.canvas = canvas;

  // ---- Density (web_density.js decides). The 2x pictures (18 MB) are a package of their own,
  // fetched only once the page first decides to go above scale 1; until they are in the file
  // system the page stays at scale 1, which costs a quarter of the pixels and looks the same as
  // 1x pictures stretched at a higher scale would. `?scale=S` pins the scale (1: never step up;
  // above 1: step to S, within the screen's density, as soon as the 2x pictures are in).
  const kDensePackage = "moonpetal-2x.data";
  let pinned = null;
  {
    const asked = new URLSearchParams(window.location.search).get("scale");
    if (asked !== null) {
      const value = Number(asked);
      if (Number.isFinite(value) && value >= 1) pinned = Math.min(value, MoonpetalDensity.kMaxScale);
      else console.log("web: scale=" + asked + " is no scale of 1 or more; the page chooses its own");
    }
  }
  const density = MoonpetalDensity.create(pinned);
  density.changes = [];  // {scale, why}: what the page decided, for the browser test and the curious
  page.density = density;

  // ---- Layout: the canvas fills the window in the 3:4 frame, centred (letterboxed).
  let ready = false;
  function layout() {
    const vw = window.innerWidth, vh = window.innerHeight;
    let w = vw, h = vw * kDesignHeight / kDesignWidth;
    if (h > vh) { h = vh; w = vh * kDesignWidth / kDesignHeight; }
    canvas.style.width = w + "px";
    canvas.style.height = h + "px";
    canvas.style.left = (vw - w) / 2 + "px";
    canvas.style.top = (vh - h) / 2 + "px";
    const ratio = window.devicePixelRatio || 1;
    const real = (w * ratio) / kDesignWidth;
    density.deviceScale = real;
    // A smaller window or another screen: never above what the canvas now shows.
    const steps = MoonpetalDensity.levels(density);
    if (density.scale > steps[steps.length - 1]) changeScale(steps[steps.length - 1], "the canvas is smaller now");
    const scale = density.scale > 1 ? density.scale : Math.min(1, real);
    const pw = Math.max(1, Math.round(kDesignWidth * scale)), ph = Math.max(1, Math.round(kDesignHeight * scale));
    if (ready) Module._web_resize(pw, ph);
  }
  function changeScale(scale, why) {
    density.scale = scale;
    density.times = [];
    density.changedAt = performance.now();
    density.changes.push({ scale, why });
    console.log("web: content scale " + +scale.toFixed(3) + " (" + why + ")");
  }
  // The 2x pictures into the module's file system, beside the 1x ones (pack_set.py's format).
  function fetchDense() {
    density.dense = "loading";
    fetch(kDensePackage)
      .then((response) => {
        if (!response.ok) throw new Error("HTTP " + response.status);
        return response.arrayBuffer();
      })
      .then((buffer) => {
        const head = new Uint8Array(buffer, 0, Math.min(12, buffer.byteLength));
        if (head.length < 12 || String.fromCharCode(...head.subarray(0, 6)) !== "MPSET1") throw new Error("not a picture package");
        const indexLength = new DataView(buffer).getUint32(8, true);
        const index = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 12, indexLength)));
        let end = 12 + indexLength;
        for (const [, size] of index.files) end += size;
        if (end !== buffer.byteLength) throw new Error("the package is cut short");
        let offset = 12 + indexLength;
        for (const [name, size] of index.files) {
          const path = "/resources/2x/" + name;
          Module.FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
          // The file keeps a view of the package's bytes rather than a copy.
          Module.FS.writeFile(path, new Uint8Array(buffer, offset, size), { canOwn: true });
          offset += size;
        }
        density.dense = "ready";
        console.log("web: the 2x pictures are in (" + index.files.length + " files, " + (buffer.byteLength / 1e6).toFixed(1) + " MB)");
        step();
      })
      .catch((error) => {
        density.dense = "failed";
        console.log("web: the 2x pictures could not be had (" + error.message + "); the game stays at scale 1");
      });
  }

  // After each frame: the frame's work in ms, and whether to step.
  function measured(workMs) {
    if (hidden) return;
    density.times.push(workMs);
    if (density.times.length > MoonpetalDensity.kWindow) density.times.shift();
    step();
  }
  function step() {
    const decision = MoonpetalDensity.decide(density, performance.now());
    if (decision.fetch) fetchDense();
    if (decision.scale !== undefined) {
      changeScale(decision.scale, decision.why);
      layout();
    }
  }
  window.addEventListener("resize", layout);

  // ---- The frame from the module's memory (a fresh view each time: memory growth replaces it).
  page.present = function (pixels, width, height, startedMs) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    drawing.putImageData(new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length), width, height), 0, 0);
    page.frames++;
    measured(performance.now() - startedMs);
    if (page.firstFrameMs === null) {
      page.firstFrameMs = performance.now() - page.startedAt;
      status.style.display = "none";
      console.log("web: first frame " + page.firstFrameMs.toFixed(0) + " ms after the page opened");
    }
  };

  // ---- Touches: every pointer (finger, pen, mouse) is a touch with its own id.
  const active = new Map();  // pointerId -> true while down on the canvas
  function at(event) {
    const box = canvas.getBoundingClientRect();
    return [(event.clientX - box.left) * canvas.width / box.width, (event.clientY - box.top) * canvas.height / box.height];
  }
  function pointer(phase) {
    return (event) => {
      event.preventDefault();
      if (!ready) return;
      if (phase === 0) {
        if (event.pointerType === "mouse" && event.button !== 0) return;
        Module.webAudio.unlock();
        try { canvas.setPointerCapture(event.pointerId); } catch (error) { /* not capturable */ }
        active.set(event.pointerId, true);
      } else if (!active.has(event.pointerId)) {
        return;
      }
      if (phase >= 2) active.delete(event.pointerId);
      const [x, y] = at(event);
      Module._web_touch(phase, event.pointerId, x, y);
    };
  }
  canvas.addEventListener("pointerdown", pointer(0));
  canvas.addEventListener("pointermove", pointer(1));
  canvas.addEventListener("pointerup", pointer(2));
  canvas.addEventListener("pointercancel", pointer(3));
  canvas.addEventListener("lostpointercapture", (event) => {
    if (active.has(event.pointerId)) { active.delete(event.pointerId); Module._web_touch(3, event.pointerId, 0, 0); }
  });
  function cancelTouches() {
    for (const id of active.keys()) Module._web_touch(3, id, 0, 0);
    active.clear();
  }
  for (const name of ["contextmenu", "dblclick", "gesturestart", "selectstart", "dragstart"]) {
    document.addEventListener(name, (event) => event.preventDefault());
  }
  document.addEventListener("touchmove", (event) => event.preventDefault(), { passive: false });

  // ---- Keys: Escape and Backspace are the back key (not while a grown-up types an answer).
  window.addEventListener("keydown", (event) => {
    if (gate.classList.contains("open")) return;
    Module.webAudio.unlock();
    if (event.key === "Escape" || event.key === "Backspace") {
      event.preventDefault();
      if (ready && !event.repeat) Module._web_back();
    }
  });

  // ---- The page hidden is the app in the background; shown again, the foreground.
  let hidden = false;
  function visibility() {
    if (!ready || document.hidden === hidden) return;
    hidden = document.hidden;
    if (hidden) cancelTouches();
    Module._web_visibility(hidden ? 1 : 0);
    if (hidden) page.saveStorage();
  }
  document.addEventListener("visibilitychange", visibility);
  window.addEventListener("pagehide", () => page.saveStorage());

  // ---- Storage: the writable folder lives in the browser's IndexedDB.
  let saving = false, saveAgain = false, storageOk = true;
  const idle = [];
  page.saveStorage = function () {
    if (!storageOk) return;
    if (saving) { saveAgain = true; return; }
    saving = true;
    Module.FS.syncfs(false, (error) => {
      saving = false;
      page.storageSaves++;
      if (error) console.warn("web: the browser's storage could not be written (" + error + ")");
      if (saveAgain) { saveAgain = false; page.saveStorage(); return; }
      while (idle.length) idle.shift()();
    });
  };
  // Resolves once everything written so far is in the browser's storage.
  page.storageIdle = () => new Promise((resolve) => { if (!saving) resolve(); else idle.push(resolve); });

  Module.preRun = (Module.preRun || []).concat(function () {
    Module.FS.mkdir("/data");
    try {
      Module.FS.mount(Module.IDBFS, {}, "/data");
    } catch (error) {
      storageOk = false;
      console.warn("web: no browser storage (" + error + "); nothing is kept after the page closes");
      return;
    }
    Module.addRunDependency("storage");
    Module.FS.syncfs(true, (error) => {
      if (error) {
        storageOk = false;
        console.warn("web: the browser's storage could not be read (" + error + "); nothing is kept after the page closes");
      }
      Module.removeRunDependency("storage");
    });
  });
  Module.onRuntimeInitialized = function () {
    // A page that embeds the game (or a test) may change the content before the game starts.
    if (typeof Module.beforeGame === "function") Module.beforeGame();
  };
  // The module's main has made the game: from now on it takes the page's events and sizes.
  page.gameStarted = function () {
    ready = true;
    layout();
  };
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.warn(text);
  Module.setStatus = (text) => { if (page.firstFrameMs === null && text) status.textContent = text.replace(/\(.*\)/, ""); };
  window.addEventListener("error", (event) => { status.style.display = "flex"; status.textContent = "The game stopped: " + event.message; });

  // ---- The game's events and message boxes.
  page.onGameEvent = function (ev, fields) {
    page.events.push({ ev, ...JSON.parse(fields) });
    if (page.events.length > 5000) page.events.splice(0, 1000);
  };
  let noteTimer = 0;
  page.messageBox = function (title, text) {
    console.log("web: message box \"" + title + "\": " + text);
    note.textContent = text;
    note.style.display = "block";
    clearTimeout(noteTimer);
    noteTimer = setTimeout(() => { note.style.display = "none"; }, 3000);
  };

  // ---- The parental gate: a sum written in words, answered in digits. A young child who cannot
  // read yet cannot pass it; a grown-up does in seconds. One try per request.
  const numberWords = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
    "eleven", "twelve"];
  let gateDone = null;
  function askGrownUp(purpose) {
    if (gateDone) return Promise.resolve(false);
    cancelTouches();
    const a = 3 + Math.floor(Math.random() * 7), b = 3 + Math.floor(Math.random() * 7);
    const times = Math.random() < 0.5;
    const answer = times ? a * b : a + b;
    document.getElementById("gate-purpose").textContent = purpose;
    document.getElementById("gate-question").textContent =
      "Type the answer in digits: what is " + numberWords[a] + (times ? " times " : " plus ") + numberWords[b] + "?";
    const input = document.getElementById("gate-answer");
    input.value = "";
    gate.classList.add("open");
    setTimeout(() => input.focus(), 0);
    return new Promise((resolve) => {
      gateDone = (given) => {
        gateDone = null;
        gate.classList.remove("open");
        input.blur();
        const passed = given !== null && given.trim() === String(answer);
        page.gateAnswers.push({ purpose, passed });
        resolve(passed);
      };
    });
  }
  document.getElementById("gate-form").addEventListener("submit", (event) => {
    event.preventDefault();
    if (gateDone) gateDone(document.getElementById("gate-answer").value);
  });
  document.getElementById("gate-cancel").addEventListener("click", () => { if (gateDone) gateDone(null); });
  gate.addEventListener("keydown", (event) => { if (event.key === "Escape" && gateDone) gateDone(null); });

  function shareOver() {
    if (ready) Module.ccall("web_host_callback", null, ["string", "string"], ["saveShareCallback", null]);
  }

  // ---- Share: the picture through the Web Share API, or as a download. A refused or failed share
  // drops only this copy of the picture; the game hears that the share is over either way.
  page.share = function (name, bytes) {
    askGrownUp("The picture will be shared.").then((passed) => {
      if (!passed) {
        console.log("web: share: the grown-up question was not answered; nothing shared");
        shareOver();
        return;
      }
      const file = new File([bytes], name, { type: "image/png" });
      // A PNG's width and height are the first fields of its header chunk.
      const header = bytes.length >= 24 ? new DataView(bytes.buffer, bytes.byteOffset, 24) : null;
      const width = header ? header.getUint32(16) : 0, height = header ? header.getUint32(20) : 0;
      const done = (how) => {
        page.shares.push({ name, size: bytes.length, width, height, how });
        console.log("web: share of " + name + " (" + bytes.length + " bytes): " + how);
        shareOver();
      };
      if (navigator.canShare && navigator.share && navigator.canShare({ files: [file] })) {
        navigator.share({ files: [file], title: "Moonpetal Salon" })
          .then(() => done("shared"), (error) => done("not shared (" + error.name + ")"));
        return;
      }
      try {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(file);
        link.download = name;
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        done("downloaded");
      } catch (error) {
        done("failed (" + error + ")");
      }
    });
  };

  // ---- The store page in a new tab, web addresses only.
  page.openLink = function (url) {
    let address;
    try { address = new URL(url); } catch (error) { address = null; }
    if (!address || (address.protocol !== "https:" && address.protocol !== "http:")) {
      console.log("web: not a web address, not opened: " + url);
      return;
    }
    askGrownUp("A web page will open in a new tab.").then((passed) => {
      if (!passed) { console.log("web: the grown-up question was not answered; no page opened"); return; }
      page.links.push(address.href);
      window.open(address.href, "_blank", "noopener,noreferrer");
    });
  };

  layout();
})();
