// When the page steps its content scale (web_page.js applies the decisions; the density test runs
// this file under node).
//
// The game starts at scale 1: the frame at most at the design size, stretched by the browser.
// Where the canvas has more real pixels (its CSS size times devicePixelRatio), the page may step
// the content scale up toward that density, at most 2, while the frames leave room: the running
// median of a frame's work at the current scale, times the pixel count of the next step over the
// current one, must stay under kUpShare of a 60 Hz frame. Above kDownShare it steps down again;
// a scale given up is not tried again for a while (twice as long each time), and every change
// waits for a settled window of frames at the scale before, so it does not flap. A scale pinned by
// the page's address is taken as soon as the 2x pictures are in, and kept.
"use strict";

var MoonpetalDensity = (function () {
  const kMaxScale = 2;        // the densest picture set
  const kMinStep = 1.25;      // a density gain below this is not worth four times the pictures
  const kBudgetMs = 1000 / 60;
  const kUpShare = 0.45, kDownShare = 0.8;
  const kWindow = 90;         // frames measured before a decision
  const kSettleMs = 2000;     // after a change, before the next
  const kFirstBarMs = 30000;  // a scale given up, the first time

  // The state the page keeps: the scale drawn now, the canvas's real pixels per design unit, the
  // scale pinned by the address (or null), the 2x pictures ("none", "loading", "ready",
  // "failed"), the work of the last frames at this scale (ms) and when the scale last changed.
  function create(pinned) {
    return {
      scale: 1, deviceScale: 1, pinned, dense: "none", times: [], changedAt: 0,
      barredFrom: Infinity, barredUntil: 0, barMs: kFirstBarMs,
    };
  }

  // The scales the page may draw at: 1, then 1.5 where the device is denser still, then its density.
  function levels(state) {
    const device = Math.min(kMaxScale, state.deviceScale);
    const top = state.pinned !== null ? Math.min(state.pinned, device) : device;
    if (top < kMinStep) return [1];
    return state.pinned !== null || top < 1.6 ? [1, top] : [1, 1.5, top];
  }

  function median(values) {
    const sorted = values.slice().sort((a, b) => a - b);
    return sorted[sorted.length >> 1];
  }

  // What to do now: { fetch } to ask for the 2x pictures, { scale, why } to draw at another scale,
  // or {} to stay. A step down bars the scale it leaves (in `state`).
  function decide(state, now) {
    const steps = levels(state);
    const at = steps.reduce((found, s, i) => (s <= state.scale + 1e-6 ? i : found), 0);
    const next = steps[at + 1];
    if (state.pinned !== null) {
      if (next === undefined) return {};
      if (state.dense === "none") return { fetch: true };
      return state.dense === "ready" ? { scale: steps[steps.length - 1], why: "asked for by the address" } : {};
    }
    if (now - state.changedAt < kSettleMs || state.times.length < kWindow) return {};
    const medianMs = median(state.times);
    if (state.scale > 1 && medianMs > kDownShare * kBudgetMs) {
      state.barredFrom = state.scale;
      state.barredUntil = now + state.barMs;
      state.barMs *= 2;
      return { scale: steps[Math.max(0, at - 1)], why: "frames of " + medianMs.toFixed(1) + " ms are too slow" };
    }
    if (next === undefined || (next >= state.barredFrom && now < state.barredUntil)) return {};
    if (medianMs * (next / state.scale) ** 2 > kUpShare * kBudgetMs) return {};
    if (state.dense === "none") return { fetch: true };
    if (state.dense !== "ready") return {};
    return { scale: next, why: "frames of " + medianMs.toFixed(1) + " ms leave room" };
  }

  return { kMaxScale, kWindow, create, levels, decide };
})();
