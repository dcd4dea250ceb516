// The web page played in a real browser: Debian's Chromium (headless) driven by puppeteer-core.
//
//   node browser_test.mjs SITE_FOLDER [--chromium PATH]
//
// Serves SITE_FOLDER (build-web/) on the loopback and plays the page at a tablet's and a phone's
// size with touch events: the home screen's pixels, the music switch, the page hidden and shown, a
// reload with the browser's storage, play through the story to the level screen and into the
// flower bath, a tool used there, the back key, the parental gate before a share (a wrong answer shares
// nothing, a right one hands the picture on); a dense screen stepping up to scale 2 with the 2x
// pictures; then a missing content file (and 2x pictures that cannot be had) and a browser
// without Web Audio. Exits 0 when every check passed; prints one line per check.
import puppeteer from "puppeteer-core";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";

const args = process.argv.slice(2);
const site = path.resolve(args[0] || "build-web");
const chromium = args.includes("--chromium") ? args[args.indexOf("--chromium") + 1] : "/usr/bin/chromium";

let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}${detail ? ": " + detail : ""}`);
  if (!ok) failures++;
  return ok;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- A static server for the page, loopback only.
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream" };
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
  const file = path.join(site, name.endsWith("/") ? name + "index.html" : name);
  if (!file.startsWith(site)) { response.writeHead(403); response.end(); return; }
  fs.readFile(file, (error, data) => {
    if (error) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Cache-Control": "no-cache" });
    response.end(data);
  });
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

const launchArgs = ["--disable-gpu", "--autoplay-policy=user-gesture-required", "--mute-audio"];
// Chromium's sandbox cannot run as root; a normal user keeps it.
if (process.getuid && process.getuid() === 0) launchArgs.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: launchArgs });
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "moonpetal-web-downloads-"));

// ---- Helpers on one page. The console of the page opened last, shown when a part fails.
let lastLog = [];
async function openPage({ width, height, scale, prepare, query = "", intercept } = {}) {
  const page = await browser.newPage();
  const log = [];
  lastLog = log;
  page.on("console", (message) => log.push(message.text()));
  page.on("pageerror", (error) => log.push("page error: " + error.message));
  await page.setViewport({ width, height, deviceScaleFactor: scale, isMobile: true, hasTouch: true });
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  if (prepare) await page.evaluateOnNewDocument(prepare);
  if (intercept) {
    await page.setRequestInterception(true);
    page.on("request", (request) => { if (!intercept(request)) request.continue(); });
  }
  const opened = Date.now();
  await page.goto(url + query);
  await page.waitForFunction(() => window.Module && Module.webPage && Module.webPage.firstFrameMs !== null, { timeout: 30000 });
  return { page, log, firstFrame: Date.now() - opened };
}

const dump = (page, what) => page.evaluate((w) => JSON.parse(Module.ccall("web_dump", "string", ["string"], [w])), what);
const scenes = (page) => page.evaluate(() => Module.webPage.events.filter((e) => e.ev === "scene").map((e) => e.class));
async function waitForScene(page, name, timeout = 15000) {
  const start = Date.now();
  while (Date.now() - start < timeout) {
    const list = await scenes(page);
    if (list[list.length - 1] === name) return true;
    await sleep(200);
  }
  return false;
}

// Design units (768 x 1024, origin bottom left) to the page's CSS pixels.
async function toPage(page, x, y) {
  const box = await page.evaluate(() => { const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
  return [box[0] + (x / 768) * box[2], box[1] + (1 - y / 1024) * box[3]];
}
async function pictureAt(page, name, index = 1) {
  const pictures = await dump(page, "pictures");
  const found = (pictures || []).find((p) => p.name === name && p.index === index);
  return found ? found.centre : null;
}
async function tapPicture(page, name, index = 1) {
  const centre = await pictureAt(page, name, index);
  if (!centre) return false;
  const [x, y] = await toPage(page, centre[0], centre[1]);
  await page.touchscreen.touchStart(x, y);
  await sleep(60);
  await page.touchscreen.touchEnd();
  await sleep(60);
  return true;
}
async function drag(page, points) {
  const [x0, y0] = await toPage(page, points[0][0], points[0][1]);
  await page.touchscreen.touchStart(x0, y0);
  for (const [dx, dy] of points.slice(1)) {
    const [x, y] = await toPage(page, dx, dy);
    await sleep(40);
    await page.touchscreen.touchMove(x, y);
  }
  await sleep(40);
  await page.touchscreen.touchEnd();
}
// Taps the story's skip button whenever it shows, until the level screen runs.
async function skipStory(page, timeout = 45000) {
  const start = Date.now();
  while (Date.now() - start < timeout) {
    const list = await scenes(page);
    const last = list[list.length - 1];
    if (last === "Level_Screen") return true;
    if (last === "Story_View" && (await tapPicture(page, "story_skip.png"))) await sleep(1500);
    else await sleep(300);
  }
  return false;
}
// Presses until the game answers. Screens ignore touches for a while after they open and after a
// press, counted in game frames, and a busy machine stretches that in real time.
async function pressUntil(press, answered, timeout = 15000) {
  const start = Date.now();
  while (Date.now() - start < timeout) {
    await press();
    const until = Date.now() + 700;
    while (Date.now() < until) {
      if (await answered()) return true;
      await sleep(100);
    }
  }
  return false;
}
const sceneIs = (page, name) => async () => { const list = await scenes(page); return list[list.length - 1] === name; };
const gateOpen = (page) => async () => Boolean(await page.$("#gate.open"));
const canvasPixels = (page) => page.evaluate(() => {
  const c = Module.canvas, data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  const colours = new Set();
  let black = 0;
  for (let i = 0; i < data.length; i += 4 * 97) {
    colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    if (data[i] + data[i + 1] + data[i + 2] < 24) black++;
  }
  // The home screen's night sky at the top, the play button's green near the bottom centre.
  const at = (x, y) => { const k = (Math.floor(y * c.height) * c.width + Math.floor(x * c.width)) * 4; return [data[k], data[k + 1], data[k + 2]]; };
  return { width: c.width, height: c.height, colours: colours.size, blackShare: black / (data.length / (4 * 97)), sky: at(0.5, 0.45), play: at(0.45, 0.95) };
});
async function answerGate(page, right) {
  await page.waitForSelector("#gate.open", { timeout: 5000 });
  const question = await page.$eval("#gate-question", (q) => q.textContent);
  const words = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve"];
  const m = question.match(/what is (\w+) (plus|times) (\w+)\?/);
  const a = words.indexOf(m[1]), b = words.indexOf(m[3]);
  const answer = m[2] === "plus" ? a + b : a * b;
  await page.type("#gate-answer", String(right ? answer : answer + 1));
  await page.click("#gate-ok");
  await sleep(300);
}
const shares = (page) => page.evaluate(() => Module.webPage.shares.slice());

// Runs one part of the test; an error in it is a failed check, and the other parts still run.
async function part(name, body) {
  const start = Date.now();
  try {
    await body();
  } catch (error) {
    check(false, name + " ran to its end", String(error && error.stack || error).split("\n").slice(0, 3).join(" | "));
    console.log("     the page's last lines: " + lastLog.slice(-8).join(" | "));
  }
  console.log(`---- ${name}: ${((Date.now() - start) / 1000).toFixed(1)} s`);
}

// ---- Tablet: the whole route.
await part("tablet", async () => {
  // Scale 1 pinned: the frame's size and pixels below do not depend on how fast this machine is.
  const { page, log, firstFrame } = await openPage({ width: 810, height: 1080, scale: 2, query: "?scale=1" });
  check(firstFrame < 3000, "first frame within 3 s of opening the page", `${firstFrame} ms`);
  check(await waitForScene(page, "Main_Screen"), "the home screen runs");
  await sleep(3500);

  const pixels = await canvasPixels(page);
  const box = await page.evaluate(() => { const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
  check(Math.abs(box[2] / box[3] - 0.75) < 0.01 && Math.abs(box[0] * 2 + box[2] - 810) < 2 && Math.abs(box[1] * 2 + box[3] - 1080) < 2,
    "the canvas keeps the 3:4 frame, centred", box.map(Math.round).join(" "));
  check(pixels.width === 768 && pixels.height === 1024, "the frame is drawn at the design size", `${pixels.width} x ${pixels.height}`);
  check(pixels.colours > 200 && pixels.blackShare < 0.05, "the home screen is drawn", `${pixels.colours} colours, ${(pixels.blackShare * 100).toFixed(1)} % black`);
  check(pixels.sky[2] > pixels.sky[0] && pixels.sky[2] > 60, "the night sky above the princess is blue", pixels.sky.join(","));
  check(pixels.play[1] > pixels.play[0] && pixels.play[1] > pixels.play[2], "the play button is green", pixels.play.join(","));

  // Sound: the music was asked for before any touch; the first touch lets it sound.
  let audio = await page.evaluate(() => Module.webAudio.state());
  check(audio.music && audio.music.file === "Main Screen.mp3", "the menu music was requested at launch", JSON.stringify(audio.music));

  // Share from the home screen: the gate first; a wrong answer shares nothing.
  check(await pressUntil(() => tapPicture(page, "main_share.png"), gateOpen(page)), "the share button opens the gate");
  await answerGate(page, false);
  check((await shares(page)).length === 0, "a wrong answer at the gate shares nothing");
  const framesBefore = await page.evaluate(() => Module.webPage.frames);
  await sleep(500);
  check(await page.evaluate((f) => Module.webPage.frames > f, framesBefore), "the game goes on after a refused share");
  // The home screen takes no touch for 3 s after a share.
  check(await pressUntil(() => tapPicture(page, "main_share.png"), gateOpen(page)), "the share button again");
  await answerGate(page, true);
  await sleep(500);
  const handed = await shares(page);
  check(handed.length === 1 && handed[0].name === "Image_Save.png" && handed[0].size > 1000, "a right answer hands the picture on", JSON.stringify(handed));
  const downloaded = fs.readdirSync(downloads).filter((f) => f.endsWith(".png"));
  const png = downloaded.length ? fs.readFileSync(path.join(downloads, downloaded[0])) : Buffer.alloc(0);
  check(png.subarray(1, 4).toString() === "PNG", "the picture arrives as a PNG download (no Web Share here)", downloaded.join(","));

  audio = await page.evaluate(() => ({ state: Module.webAudio.state(), stats: Module.webAudio.stats }));
  check(audio.stats.unlocked && audio.state.context === "running", "Web Audio runs after the first touch", audio.state.context);
  check(audio.state.limited, "the sounds are mixed with headroom into a limiter");
  check(audio.stats.started > 0 && audio.stats.files.includes("Main Screen.mp3"), "sounds were started through Web Audio", audio.stats.files.slice(0, 6).join(", "));
  // Three copies of one effect started at once share one copy's level; one started alone keeps its own.
  const stacked = async (copies) => {
    const ids = await page.evaluate((n) => {
      const ids = Array.from({ length: n }, (_, i) => 90000 + n * 10 + i);
      for (const id of ids) Module.webAudio.playEffect(id, "/resources/tool entry.mp3", true);
      return ids;
    }, copies);
    await page.waitForFunction((ids) => ids.every((id) => Module.webAudio.state().effects.some((e) => e.id === id && e.sounding)),
      { timeout: 10000 }, ids);
    const levels = await page.evaluate((ids) => Module.webAudio.state().effects.filter((e) => ids.includes(e.id)).map((e) => e.level), ids);
    await page.evaluate((ids) => ids.forEach((id) => Module.webAudio.stopEffect(id)), ids);
    return levels;
  };
  const three = await stacked(3), one = await stacked(1);
  check(three.length === 3 && three.every((l) => Math.abs(l - 1 / 3) < 1e-6) && one.length === 1 && one[0] === 1,
    "copies of one effect started together share one copy's level", `${three} / ${one}`);

  // The music switch off: the game's switch and the volume it sets (after the share's touch lock).
  const musicOff = async () => (await dump(page, "globals")).music === 0;
  check(await pressUntil(() => tapPicture(page, "main_soundon.png"), musicOff), "the music button answers");
  const globals = await dump(page, "globals");
  audio = await page.evaluate(() => Module.webAudio.state());
  check(globals.music === 0 && audio.volumes.music === 0, "the music is switched off", `music ${globals.music}, volume ${audio.volumes.music}`);

  // The page hidden and shown: background silences everything, foreground brings back only what is on.
  await page.evaluate(() => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  const away = await page.evaluate(() => Module.webAudio.state().volumes);
  await page.evaluate(() => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => false });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  const back = await page.evaluate(() => Module.webAudio.state().volumes);
  check(away.music === 0 && away.effects === 0 && back.music === 0 && back.effects === 1,
    "hidden page: silent; shown again: effects back, music still off", JSON.stringify({ away, back }));

  // Reload: the store and the pictures come back from the browser's storage.
  await page.evaluate(() => Module.webPage.storageIdle());
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.webPage && Module.webPage.firstFrameMs !== null, { timeout: 30000 });
  await waitForScene(page, "Main_Screen");
  const store = await dump(page, "store");
  const files = await dump(page, "files");
  check(store["SpineDataFlag_"] !== undefined && store["SpineResetData"]?.value === 1000,
    "the stored keys survive a reload (the second launch's housekeeping ran)", Object.keys(store).join(","));
  check(JSON.stringify(files).includes("Image_Save.png"), "the shared picture survives a reload", JSON.stringify(files));
  const musicAfter = (await dump(page, "globals")).music;
  check(musicAfter === 1, "after the reload the music switch is on again, as at every launch of the game", `music ${musicAfter}`);

  // Play: home, the story skipped page by page, the level screen.
  check(await pressUntil(() => tapPicture(page, "main_play.png"), sceneIs(page, "Story_View")), "play leads to the story");
  check(await skipStory(page), "the story, skipped page by page, leads to the level screen", (await scenes(page)).join(" > "));
  check(await pressUntil(() => tapPicture(page, "LevelImg01.png"), sceneIs(page, "Flower_Bath")),
    "the level screen leads into the flower bath");
  const leaves = async () => ((await dump(page, "screen")) || {}).leaf_flags?.filter(Boolean).length ?? -1;
  const leavesBefore = await leaves();
  const sweep = async () => {
    const tool = await pictureAt(page, "Fb_Tool1.png");
    if (tool) await drag(page, [tool, [451, 403.2], [481, 419.2], [629, 315.2], [659, 331.2], [663, 413.6], [693, 429.6]]);
  };
  await pressUntil(sweep, async () => (await leaves()) < leavesBefore, 20000);
  const leavesAfter = await leaves();
  check(leavesAfter >= 0 && leavesAfter < leavesBefore, "the duster sweeps leaves off in the first level", `${leavesBefore} leaves, then ${leavesAfter}`);

  // The back key in a level leads to the level screen.
  await sleep(1000);
  await page.keyboard.press("Escape");
  check(await waitForScene(page, "Level_Screen", 5000), "Escape is the back key (level to level screen)", (await scenes(page)).slice(-3).join(" > "));

  const errors = log.filter((line) => line.startsWith("page error"));
  check(errors.length === 0, "no script errors on the page", errors.join(" | "));
  await page.close();
});

// ---- Phone: the same page in a narrow window.
await part("phone", async () => {
  // The step-up asked for: a canvas of 390 CSS pixels at devicePixelRatio 3 has 1.52 real pixels
  // per design unit, and the page draws at that scale, so touches land on a frame of 1170 pixels.
  const { page, log } = await openPage({ width: 390, height: 844, scale: 3, query: "?scale=2" });
  const box = await page.evaluate(() => { const r = Module.canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
  check(Math.abs(box[2] - 390) < 1 && Math.abs(box[3] - 520) < 1 && Math.abs(box[1] - 162) < 1, "phone: the frame fills the width, centred", box.map(Math.round).join(" "));
  await waitForScene(page, "Main_Screen");
  await page.waitForFunction(() => Module.canvas.width === 1170, { timeout: 30000 });
  const display = await dump(page, "display");
  check(display.frame.join(" ") === "1170 1560" && Math.abs(display.content_scale - 1.5234) < 0.001 && display.picture_set === 2,
    "phone: drawn at the screen's own pixels, content scale 1.52 with the 2x pictures", JSON.stringify(display));
  await sleep(3500);
  check((await canvasPixels(page)).colours > 200, "phone: the home screen is drawn");
  check(await pressUntil(() => tapPicture(page, "main_play.png"), sceneIs(page, "Story_View")), "phone: a touch on play leads to the story");
  const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport ? window.visualViewport.scale : 1]);
  check(scrolled[0] === 0 && scrolled[1] === 0 && scrolled[2] === 1, "phone: the page neither scrolled nor zoomed", scrolled.join(","));
  check(!log.some((line) => line.startsWith("page error")), "phone: no script errors");
  await page.close();
});

// ---- A dense screen: a tablet of 768 x 1024 CSS pixels at devicePixelRatio 2, with the step-up
// asked for by the address. The 2x pictures are held back until the scale-1 frame is seen.
// Sharpness of a band of the frame (fractions of its height): the mean size of a step between
// neighbouring pixels (squared steps over steps, green channel), the scale-1 frame first stretched
// to twice its size as the browser stretches it (bilinear). A sharp edge is one big step; a
// stretched one is several small ones.
const sharpness = (page, bands) => page.evaluate((bands) => {
  const c = Module.canvas, data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  const w = c.width, h = c.height, stretch = w < 1536 ? 2 : 1, W = w * stretch, H = h * stretch;
  const green = (x, y) => data[(y * w + x) * 4 + 1];
  const value = (X, Y) => {
    if (stretch === 1) return green(X, Y);
    const sx = Math.min(w - 1, Math.max(0, (X + 0.5) / 2 - 0.5)), sy = Math.min(h - 1, Math.max(0, (Y + 0.5) / 2 - 0.5));
    const x0 = Math.floor(sx), y0 = Math.floor(sy), x1 = Math.min(w - 1, x0 + 1), y1 = Math.min(h - 1, y0 + 1), fx = sx - x0, fy = sy - y0;
    return (green(x0, y0) * (1 - fx) + green(x1, y0) * fx) * (1 - fy) + (green(x0, y1) * (1 - fx) + green(x1, y1) * fx) * fy;
  };
  return bands.map(([top, bottom]) => {
    let squares = 0, steps = 0;
    for (let Y = Math.floor(top * H); Y < Math.floor(bottom * H); Y++) {
      let left = value(Math.floor(W * 0.15), Y);
      for (let X = Math.floor(W * 0.15); X < W * 0.85; X++) {
        const here = left, right = value(X + 1, Y), below = value(X, Y + 1);
        squares += (right - here) ** 2 + (below - here) ** 2;
        steps += Math.abs(right - here) + Math.abs(below - here);
        left = right;
      }
    }
    return squares / Math.max(steps, 1);
  });
}, bands);

await part("dense screen", async () => {
  let heldRequest = null, held;
  const askedFor = new Promise((resolve) => { held = resolve; });
  const { page, log } = await openPage({
    width: 768, height: 1024, scale: 2, query: "?scale=2",
    intercept: (request) => {
      if (!request.url().endsWith("/moonpetal-2x.data")) return false;
      heldRequest = request;
      held();
      return true;
    },
  });
  check(await waitForScene(page, "Main_Screen"), "dense: the home screen runs");
  await askedFor;
  // The title and the bottom panel in place (their entries take 1.5 s of game time).
  const seconds = async () => (await dump(page, "display")).seconds;
  const settled = (await seconds()) + 2;
  await page.waitForFunction((s) => JSON.parse(Module.ccall("web_dump", "string", ["string"], ["display"])).seconds >= s, { timeout: 15000 }, settled);
  const bands = [[0.12, 0.3], [0.86, 0.97]];  // the title, the bottom panel
  const before = await page.evaluate(() => [Module.canvas.width, Module.canvas.height, Module.webPage.density.scale]);
  const soft = await sharpness(page, bands);
  check(before.join(" ") === "768 1024 1", "dense: until the 2x pictures are in, the page draws at scale 1", before.join(" "));
  heldRequest.continue();
  await page.waitForFunction(() => Module.canvas.width === 1536, { timeout: 30000 });
  const display = await dump(page, "display");
  const canvas = await page.evaluate(() => { const r = Module.canvas.getBoundingClientRect(); return [Module.canvas.width, Module.canvas.height, r.width, r.height]; });
  check(canvas[0] === 2 * canvas[2] && canvas[1] === 2 * canvas[3], "dense: the canvas's backing store is twice its CSS size", canvas.join(" "));
  check(display.content_scale === 2 && display.picture_set === 2 && display.frame.join(" ") === "1536 2048",
    "dense: the director draws at scale 2 from the 2x pictures", JSON.stringify(display));
  check(display.pictures_of_set > 5 * display.pictures_of_other_set, "dense: the pictures on screen moved to the 2x set",
    `${display.pictures_of_set} of the 2x set, ${display.pictures_of_other_set} of the 1x set`);
  const sharp = await sharpness(page, bands);
  check(sharp[0] > 1.5 * soft[0] && sharp[1] > 1.5 * soft[1], "dense: the title and the panel are drawn sharp",
    `mean step ${sharp.map((v) => v.toFixed(1)).join(" / ")} against ${soft.map((v) => v.toFixed(1)).join(" / ")} stretched from scale 1`);

  // A picture shared at scale 2 keeps its design size.
  check(await pressUntil(() => tapPicture(page, "main_share.png"), gateOpen(page)), "dense: the share button opens the gate");
  await answerGate(page, true);
  await page.waitForFunction(() => Module.webPage.shares.length > 0, { timeout: 10000 });
  const handed = await shares(page);
  check(handed[0].width === 768 && handed[0].height === 1024, "dense: the picture shared at scale 2 is 768 x 1024", JSON.stringify(handed));
  check(!log.some((line) => line.startsWith("page error")), "dense: no script errors", log.filter((l) => l.startsWith("page error")).join(" | "));
  await page.close();
});

// ---- A missing content file: one log line, and the game goes on.
await part("missing file", async () => {
  // A dense screen whose 2x pictures cannot be had, too: one log line, and scale 1 goes on.
  const { page, log } = await openPage({
    width: 768, height: 1024, scale: 2, query: "?scale=2",
    prepare: () => { window.Module = { beforeGame: () => Module.FS.unlink("/resources/main_title.png") }; },
    intercept: (request) => {
      if (!request.url().endsWith("/moonpetal-2x.data")) return false;
      request.respond({ status: 404, body: "" });
      return true;
    },
  });
  await waitForScene(page, "Main_Screen");
  await page.waitForFunction(() => Module.webPage.density.dense === "failed", { timeout: 15000 });
  await sleep(3500);
  const lost = log.filter((line) => line.includes("2x pictures"));
  const frame = await page.evaluate(() => [Module.canvas.width, Module.webPage.density.scale]);
  check(lost.length === 1 && frame.join(" ") === "768 1",
    "without its 2x pictures the page logs one line and stays at scale 1", lost.join(" | ") + "; " + frame.join(" "));
  const missing = await page.evaluate(() => Module.webPage.events.filter((e) => e.ev === "missing").map((e) => e.name));
  check(missing.includes("main_title.png") && log.some((line) => line.includes("main_title.png")),
    "a missing picture is logged", log.filter((line) => line.includes("main_title.png")).join(" | "));
  check(await pressUntil(() => tapPicture(page, "main_play.png"), sceneIs(page, "Story_View")), "without the picture the game goes on to the story");
  await page.close();
});

// ---- A browser without Web Audio: the game plays silently.
await part("no Web Audio", async () => {
  const { page, log } = await openPage({
    width: 768, height: 1024, scale: 1,
    prepare: () => { delete window.AudioContext; delete window.webkitAudioContext; },
  });
  await waitForScene(page, "Main_Screen");
  check(await pressUntil(() => tapPicture(page, "main_play.png"), sceneIs(page, "Story_View")), "without Web Audio the game goes on to the story");
  const stats = await page.evaluate(() => Module.webAudio.stats);
  check(!stats.available && stats.started === 0 && log.some((line) => line.includes("plays silently")),
    "without Web Audio nothing is played and one line says so");
  check(!log.some((line) => line.startsWith("page error")), "without Web Audio: no script errors", log.filter((l) => l.startsWith("page error")).join(" | "));
  await page.close();
});

await browser.close();
server.close();
fs.rmSync(downloads, { recursive: true, force: true });
console.log(failures === 0 ? "browser test: all checks passed" : `browser test: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
