// The page around the game module (web_page.cpp): canvas, touches, keys, visibility, storage, the
// parental gate and the host's share and store-page calls.
"use strict";

var Module = typeof Module !== "undefined" ? Module : {};

(function () {
  const canvas = document.getElementById("game");
  const status = document.getElementById("status");
  const gate = document.getElementById("gate");
  const note = document.getElementById("note");
  const drawing = canvas.getContext("2d", { alpha: false });

  // The game's frame is 3:4; it is drawn at most at its design size and scaled up by the browser.
  const kDesignWidth = 768, kDesignHeight = 1024;

  const page = {
    startedAt: performance.now(),
    firstFrameMs: null,
    frames: 0,
    events: [],       // the game's events (the browser test reads them)
    shares: [],       // pictures handed on: {name, size, how}
    links: [],        // addresses opened
    gateAnswers: [],  // {purpose, passed}
    storageSaves: 0,
  };
  Module.webPage = page;
  Module.canvas = canvas;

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
    const scale = Math.min(1, (w * ratio) / kDesignWidth);
    const pw = Math.max(1, Math.round(kDesignWidth * scale)), ph = Math.max(1, Math.round(kDesignHeight * scale));
    if (ready) Module._web_resize(pw, ph);
  }
  window.addEventListener("resize", layout);

  // ---- The frame from the module's memory (a fresh view each time: memory growth replaces it).
  page.present = function (pixels, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    drawing.putImageData(new ImageData(new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length), width, height), 0, 0);
    page.frames++;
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
      const done = (how) => {
        page.shares.push({ name, size: bytes.length, how });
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
