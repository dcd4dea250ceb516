// The page's density decisions (host/web/web_density.js) under node: when it asks for the 2x
// pictures, steps up, steps down and holds still.
//
//   node density_test.mjs
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const sandbox = {};
vm.runInNewContext(fs.readFileSync(path.join(here, "../../host/web/web_density.js"), "utf8") + "\nthis.MoonpetalDensity = MoonpetalDensity;", sandbox);
const { create, decide, levels, kWindow } = sandbox.MoonpetalDensity;

// A state after a settled window of frames of `ms` each at `scale`.
function state({ scale = 1, device = 2, pinned = null, dense = "ready", ms = 2, changedAt = 0 } = {}) {
  const s = create(pinned);
  Object.assign(s, { scale, deviceScale: device, dense, changedAt, times: Array(kWindow).fill(ms) });
  return s;
}
const now = 10000;
const cases = [
  // what, state, expected decision
  ["a screen no denser than the design size stays at 1", state({ device: 1.1, ms: 1 }), {}],
  ["room, but no 2x pictures yet: they are asked for", state({ dense: "none" }), { fetch: true }],
  ["room and the pictures: 1 to 1.5", state(), { scale: 1.5 }],
  ["room at 1.5 for 2 (4 ms x 16/9 = 7.1 ms)", state({ scale: 1.5, ms: 4 }), { scale: 2 }],
  ["5 ms at 1 would be 11 ms at 1.5: stays, fetches nothing", state({ ms: 5, dense: "none" }), {}],
  ["a density of 1.5 is the only step above 1", state({ device: 1.52 }), { scale: 1.52 }],
  ["at the top with room: stays", state({ scale: 2, ms: 3 }), {}],
  ["slow at the top: steps down", state({ scale: 2, ms: 15 }), { scale: 1.5 }],
  ["slow at 1.5: back to 1", state({ scale: 1.5, ms: 14 }), { scale: 1 }],
  ["slow at 1: nothing lower", state({ ms: 30 }), {}],
  ["settling after a change", state({ changedAt: now - 500 }), {}],
  ["a window not yet full", Object.assign(state(), { times: [1, 1, 1] }), {}],
  ["the 2x pictures could not be had", state({ dense: "failed" }), {}],
  ["pinned 2: the pictures first", state({ pinned: 2, dense: "none", ms: 40 }), { fetch: true }],
  ["pinned 2: straight to 2 however slow", state({ pinned: 2, ms: 40 }), { scale: 2 }],
  ["pinned 2 on a screen of density 1.6: 1.6", state({ pinned: 2, device: 1.6 }), { scale: 1.6 }],
  ["pinned 2 at 2, slow: stays", state({ pinned: 2, scale: 2, ms: 40 }), {}],
  ["pinned 1: never up", state({ pinned: 1, ms: 0.5, dense: "none" }), {}],
];

let failures = 0;
for (const [what, s, expected] of cases) {
  const got = decide(s, now);
  const ok = Boolean(got.fetch) === Boolean(expected.fetch) && (got.scale ?? null) === (expected.scale ?? null);
  if (!ok) failures++;
  console.log(`${ok ? "ok  " : "FAIL"} ${what}: ${JSON.stringify(got)}`);
}

// No flapping: a scale given up is barred, then tried again later, and barred twice as long.
{
  const s = state({ scale: 2, ms: 15 });
  let ok = decide(s, now).scale === 1.5;
  Object.assign(s, { scale: 1.5, changedAt: now, times: Array(kWindow).fill(2) });
  ok = ok && decide(s, now + 5000).scale === undefined;           // 2 barred for 30 s
  ok = ok && decide(s, now + 31000).scale === 2;                  // tried again
  Object.assign(s, { scale: 2, changedAt: now + 31000, times: Array(kWindow).fill(15) });
  ok = ok && decide(s, now + 34000).scale === 1.5;
  Object.assign(s, { scale: 1.5, changedAt: now + 34000, times: Array(kWindow).fill(2) });
  ok = ok && decide(s, now + 34000 + 31000).scale === undefined;  // now barred for 60 s
  ok = ok && decide(s, now + 34000 + 61000).scale === 2;
  if (!ok) failures++;
  console.log(`${ok ? "ok  " : "FAIL"} a scale given up waits 30 s, then 60 s`);
}
{
  const got = [[1, null], [1.3, null], [1.55, null], [2, null], [3, null], [2, 1.5], [2, 1]].map(([device, pinned]) =>
    levels(Object.assign(create(pinned), { deviceScale: device })).join(" "));
  const ok = got.join(", ") === "1, 1 1.3, 1 1.55, 1 1.5 2, 1 1.5 2, 1 1.5, 1";
  if (!ok) failures++;
  console.log(`${ok ? "ok  " : "FAIL"} the scales for densities 1, 1.3, 1.55, 2, 3, and 2 pinned at 1.5 and 1: ${got.join(", ")}`);
}
console.log(failures === 0 ? "density test: all checks passed" : `density test: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
