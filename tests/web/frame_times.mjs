// The frame times (bench/frame_times.cpp) in headless Chromium: serves SITE_FOLDER and opens its
// bench/ page, built by `cmake --build build-web/wasm --target frame_times_web`.
//
//   node frame_times.mjs SITE_FOLDER [--chromium PATH] [-- FRAME_TIMES_ARGUMENTS...]
import puppeteer from "puppeteer-core";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

const all = process.argv.slice(2);
const args = all.includes("--") ? all.slice(0, all.indexOf("--")) : all;
const programArgs = all.includes("--") ? all.slice(all.indexOf("--") + 1) : [];
const site = path.resolve(args[0] || "build-web");
const chromium = args.includes("--chromium") ? args[args.indexOf("--chromium") + 1] : "/usr/bin/chromium";
const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
const server = http.createServer((request, response) => {
  const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
  const file = path.join(site, name.endsWith("/") ? name + "index.html" : name);
  fs.readFile(file, (error, data) => {
    if (error || !file.startsWith(site)) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    response.end(data);
  });
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const launchArgs = ["--disable-gpu"];
if (process.getuid && process.getuid() === 0) launchArgs.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: launchArgs });
const page = await browser.newPage();
let done;
const finished = new Promise((resolve) => { done = resolve; });
page.on("console", (message) => {
  const text = message.text();
  if (text.startsWith("frame")) console.log(text);
  if (text === "frame times done") done();
});
const query = programArgs.length ? "?" + programArgs.map(encodeURIComponent).join("&") : "";
await page.goto(`http://127.0.0.1:${server.address().port}/bench/${query}`);
// (The timer is not waited for once the frames are done.)
await Promise.race([finished, new Promise((resolve) => setTimeout(resolve, 600000).unref())]);
await browser.close();
server.close();
