// The page's sound player: the engine's audio calls (web_audio_backend.cpp) played with Web Audio.
//
// Sounds are decoded from the packed content once per file. Browsers let a page start sound only
// after the player touched it: until then every request is kept with the time it was made, and
// when sound is allowed each is started where it would be by now (looped music and effects at
// their place in the loop, a one-shot effect that has already ended not at all), so nothing the
// game asked for is lost. A browser without Web Audio plays nothing, and the game goes on.
//
// Headroom: everything is mixed 12 dB down into a limiter at -1 dBFS, so music, a voice line and
// any number of effects together never clip, and the music dips 6 dB while a sustained effect (a
// voice line, anything of 0.4 s or more) sounds. Copies of one effect started together (a page
// that plays the same sound for each of its items at once) share one copy's level, 1/k each,
// instead of adding up to k times as loud. The game's volumes stay as it set them. A sound stopped
// while it plays goes down a short ramp first: cut in mid-swing, it clicks.
"use strict";

var Module = typeof Module !== "undefined" ? Module : {};

Module.webAudio = (function () {
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  const now = () => performance.now() / 1000;

  let context = null;
  const gains = {};
  const volumes = { music: 1, effects: 1 };
  const buffers = new Map();  // path -> Promise of an AudioBuffer, or of null when undecodable
  const effects = new Map();  // id -> sound
  let music = null;
  let effectsPaused = false;
  // What the browser test reads: sources started, by file name.
  const stats = { started: 0, files: [], available: !!AudioContextClass, unlocked: false };
  const kHeadroom = 0.25;        // -12 dB for every source
  const kDuckedMusic = 0.5;      // -6 dB under a sustained effect
  const kSustained = 0.4;        // seconds: an effect this long counts as a voice line
  const kTogether = 0.01;        // seconds: copies of one effect started this close share a level
  const kStopRamp = 0.008;       // seconds: the fade of a sound stopped while it plays
  const stacks = new Map();      // path -> the copies of that effect last started together
  let duck = null;               // the music's ducking gain
  let sustained = 0;             // sustained effects sounding now

  if (!AudioContextClass) console.warn("web audio: this browser has no Web Audio; the game plays silently");

  function makeContext() {
    if (context || !AudioContextClass) return context;
    try {
      context = new AudioContextClass();
    } catch (error) {
      console.warn("web audio: no sound device (" + error + "); the game plays silently");
      stats.available = false;
      return null;
    }
    const limiter = context.createDynamicsCompressor();
    limiter.threshold.value = -1;
    limiter.knee.value = 0;
    limiter.ratio.value = 20;
    limiter.attack.value = 0.002;
    limiter.release.value = 0.1;
    limiter.connect(context.destination);
    const headroom = context.createGain();
    headroom.gain.value = kHeadroom;
    headroom.connect(limiter);
    duck = context.createGain();
    duck.connect(headroom);
    for (const kind of ["music", "effects"]) {
      gains[kind] = context.createGain();
      gains[kind].gain.value = volumes[kind];
      gains[kind].connect(kind === "music" ? duck : headroom);
    }
    context.addEventListener("statechange", () => { if (running()) startAll(); });
    return context;
  }

  function running() { return context !== null && context.state === "running"; }

  function decode(path) {
    if (!path || !makeContext()) return Promise.resolve(null);
    let promise = buffers.get(path);
    if (!promise) {
      let bytes;
      try {
        bytes = Module.FS.readFile(path);
      } catch (error) {
        console.warn("web audio: cannot read " + path);
        promise = Promise.resolve(null);
      }
      if (bytes) {
        const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
        promise = new Promise((resolve) => context.decodeAudioData(copy, resolve, () => resolve(null)))
          .then((buffer) => {
            if (!buffer) console.warn("web audio: " + path + " is not a sound this browser decodes; silence");
            return buffer;
          });
      }
      buffers.set(path, promise);
    }
    return promise;
  }

  // A sound: its file, whether it loops, and how much of it has played (`played` seconds up to
  // `since`, and on from `since` while it is not held).
  function sound(path, loop, kind) {
    return { path, loop, kind, played: 0, since: now(), held: false, source: null, over: false };
  }

  function position(s) { return s.played + (s.held ? 0 : now() - s.since); }

  function hold(s) {
    if (s.held) return;
    s.played = position(s);
    s.held = true;
    silence(s);
  }

  function release(s) {
    if (!s.held) return;
    s.held = false;
    s.since = now();
    start(s);
  }

  function setDucked(down) {
    if (!duck) return;
    const t = context.currentTime;
    duck.gain.cancelScheduledValues(t);
    duck.gain.setValueAtTime(duck.gain.value, t);
    duck.gain.linearRampToValueAtTime(down ? kDuckedMusic : 1, t + (down ? 0.1 : 0.4));
  }

  function silence(s) {
    if (s.sustained) {
      s.sustained = false;
      if (--sustained === 0) setDucked(false);
    }
    if (!s.source) return;
    const source = s.source, level = s.level, t = context.currentTime;
    s.source = null;
    s.level = null;
    level.gain.cancelScheduledValues(t);
    level.gain.setValueAtTime(level.gain.value, t);
    level.gain.linearRampToValueAtTime(0, t + kStopRamp);
    source.onended = () => { source.disconnect(); level.disconnect(); };
    try { source.stop(t + kStopRamp); } catch (error) { source.onended(); /* already stopped */ }
  }

  // A sound's own level: for an effect, 1/k for each of k copies of its file started together.
  // "Together" is read on the page's clock: the audio clock stands still while the audio thread
  // waits for its turn, and would join copies started well apart. Copies stopped since count no more.
  function levelFor(s) {
    s.level = context.createGain();
    s.level.connect(gains[s.kind]);
    if (s.kind !== "effects") return s.level;
    const t = now();
    let stack = stacks.get(s.path);
    if (!stack || t - stack.at > kTogether) {
      stack = { at: t, copies: [] };
      stacks.set(s.path, stack);
    }
    stack.copies = stack.copies.filter((copy) => copy.level);
    stack.copies.push(s);
    for (const copy of stack.copies) if (copy.level) copy.level.gain.value = 1 / stack.copies.length;
    return s.level;
  }

  function start(s) {
    if (s.over || s.held || s.source || !running()) return;
    decode(s.path).then((buffer) => {
      if (!buffer || s.over || s.held || s.source || !running()) return;
      let at = position(s);
      if (s.loop) {
        at %= buffer.duration;
      } else if (at >= buffer.duration) {
        finish(s);
        return;
      }
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.loop = s.loop;
      source.connect(levelFor(s));
      source.onended = () => { if (s.source === source) finish(s); };
      source.start(0, at);
      s.source = source;
      if (s.kind === "effects" && buffer.duration >= kSustained) {
        s.sustained = true;
        if (++sustained === 1) setDucked(true);
      }
      stats.started++;
      stats.files.push(s.path.split("/").pop());
      if (stats.files.length > 200) stats.files.shift();
    });
  }

  function finish(s) {
    s.over = true;
    silence(s);
    for (const [id, effect] of effects) if (effect === s) effects.delete(id);
  }

  function startAll() {
    if (music) start(music);
    for (const s of effects.values()) start(s);
  }

  // The first touch or key: sound may start now.
  function unlock() {
    if (!makeContext()) return;
    stats.unlocked = true;
    if (context.state !== "running") context.resume().then(startAll, () => {});
    else startAll();
  }

  return {
    stats,
    unlock,
    playMusic(path, loop) {
      makeContext();
      if (music) { music.over = true; silence(music); }
      music = sound(path, loop, "music");
      start(music);
    },
    stopMusic() { if (music) { music.over = true; silence(music); music = null; } },
    pauseMusic() { if (music) hold(music); },
    resumeMusic() { if (music) release(music); },
    playEffect(id, path, loop) {
      makeContext();
      const s = sound(path, loop, "effects");
      if (effectsPaused) { s.held = true; }
      effects.set(id, s);
      start(s);
    },
    stopEffect(id) {
      const s = effects.get(id);
      if (!s) return;
      s.over = true;
      silence(s);
      effects.delete(id);
    },
    pauseEffects() { effectsPaused = true; for (const s of effects.values()) hold(s); },
    resumeEffects() { effectsPaused = false; for (const s of effects.values()) release(s); },
    setVolume(kind, volume) {
      volumes[kind] = volume;
      if (gains[kind]) gains[kind].gain.setValueAtTime(volume, context.currentTime);
    },
    preload(path) { decode(path); },
    unload(path) { buffers.delete(path); },
    // For the browser test: what plays now.
    state() {
      return {
        context: context ? context.state : null,
        limited: duck !== null,
        musicDucked: sustained > 0,
        volumes: { ...volumes },
        music: music && !music.over ? { file: music.path.split("/").pop(), sounding: !!music.source } : null,
        effects: [...effects.entries()].map(([id, s]) => ({
          id, file: s.path.split("/").pop(), sounding: !!s.source, level: s.level ? s.level.gain.value : null,
        })),
      };
    },
  };
})();
