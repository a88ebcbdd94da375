// The gallery's cost in a real browser (Debian's chromium, driven by playwright-core), as ratios
// of medians of alternating runs in one process: opening a page of 1,000 graphics against one of
// 165, setting every card's palette row from the top bar on each, and each against a floor page
// that draws the same graphics' pixels with no controls at all. Usage:
//   node gallery_bench.mjs CONVERSOR WORK_DIR [RUNS]
// with BROWSER_MODULES naming the folder whose node_modules holds playwright-core, and CHROMIUM
// the browser.
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { pseudoRandom } from "../tests/browser/pseudo_random.mjs";

const [conversor, work] = process.argv.slice(2, 4).map((a) => path.resolve(a));
const runs = Number(process.argv[4] || 7);
const require = createRequire(path.resolve(process.env.BROWSER_MODULES, "node_modules", "x.js"));
const { chromium } = require("playwright-core");

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const cgram = pseudoRandom(512, 7);
for (let i = 1; i < 512; i += 2) cgram[i] &= 0x7f;
fs.writeFileSync(path.join(work, "cgram.bin"), cgram);

// Graphics files of the demo's sizes (1 to 4 KiB), `count` of them; the gallery of them; and
// the floor: the same bytes drawn at 4 bpp in palette row 0, 16 tiles a row, three times as
// large, with nothing else on the page; its change draws them all again in row 5.
function pagesOf(count) {
  const folder = path.join(work, "g" + count);
  fs.mkdirSync(folder);
  const names = [];
  for (let i = 0; i < count; ++i) {
    const name = "grafico_" + (0x86fa01 + 5 * i).toString(16) + ".bin";
    fs.writeFileSync(path.join(folder, name), pseudoRandom(1024 + ((i * 977) % 3072), i + 1));
    names.push(path.join("g" + count, name));
  }
  const gallery = path.join(work, "galeria" + count + ".html");
  execFileSync(conversor, ["-b", "4", "-p", "cgram.bin", "-g", gallery, ...names], { cwd: work, stdio: "ignore" });
  const files = names.map((name) => Buffer.from(fs.readFileSync(path.join(work, name))).toString("base64"));
  const colours = [];
  for (let entry = 0; entry < 256; ++entry) {
    const word = cgram[2 * entry] | cgram[2 * entry + 1] << 8;
    colours.push([(word & 31) << 3, (word >> 5 & 31) << 3, (word >> 10 & 31) << 3]);
  }
  const floor = path.join(work, "chao" + count + ".html");
  fs.writeFileSync(floor, `<!DOCTYPE html><html><body><script>
const files = ${JSON.stringify(files)};
const colours = ${JSON.stringify(colours)};
function drawAll(row) {
  for (const canvas of document.querySelectorAll("canvas")) canvas.remove();
  for (const text of files) {
    const raw = atob(text), bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    const tiles = Math.ceil(bytes.length / 32), width = 128, height = Math.ceil(tiles / 16) * 8;
    const canvas = document.createElement("canvas");
    canvas.width = width; canvas.height = height;
    canvas.style.width = 3 * width + "px"; canvas.style.height = 3 * height + "px";
    const context = canvas.getContext("2d"), image = context.createImageData(width, height), pixels = image.data;
    for (let t = 0; t < tiles; ++t)
      for (let y = 0; y < 8; ++y)
        for (let x = 0; x < 8; ++x) {
          let index = 0;
          for (let plane = 0; plane < 4; ++plane) {
            const at = 32 * t + (plane >> 1) * 16 + 2 * y + (plane & 1);
            index |= ((at < bytes.length ? bytes[at] : 0) >> (7 - x) & 1) << plane;
          }
          const colour = colours[16 * row + index], p = 4 * (((t >> 4) * 8 + y) * width + (t & 15) * 8 + x);
          pixels[p] = colour[0]; pixels[p + 1] = colour[1]; pixels[p + 2] = colour[2]; pixels[p + 3] = 255;
        }
    context.putImageData(image, 0, 0);
    document.body.append(canvas);
  }
}
drawAll(0);
window.change = () => drawAll(5);
</script></body></html>`);
  return { gallery: pathToFileURL(gallery).href, floor: pathToFileURL(floor).href };
}

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM, args: ["--allow-file-access-from-files"] });
const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
const afterPaint = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

// The page opened until its script has run and the screen is painted, in ms.
async function load(url) {
  await page.goto("about:blank");
  const start = Date.now();
  await page.goto(url, { waitUntil: "load" });
  await page.evaluate(afterPaint);
  return Date.now() - start;
}
// Every card's row set from the top bar (the floor: every graphic drawn again), until painted.
async function change(isGallery) {
  return page.evaluate(async ([gallery, paint]) => {
    const start = performance.now();
    if (gallery) {
      const row = document.getElementById("todas-linha");
      row.value = "5";
      row.dispatchEvent(new Event("change"));
    } else {
      window.change();
    }
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    return performance.now() - start;
  }, [isGallery]);
}

const sizes = [165, 1000];
const pages = Object.fromEntries(sizes.map((count) => [count, pagesOf(count)]));
const samples = {};
const add = (key, value) => (samples[key] = samples[key] || []).push(value);
for (let run = 0; run <= runs; ++run) {
  for (const count of sizes) {
    for (const kind of ["gallery", "floor"]) {
      const opened = await load(pages[count][kind]);
      const changed = await change(kind === "gallery");
      if (run > 0) {  // the first round warms the browser up
        add(kind + count + "_load", opened);
        add(kind + count + "_change", changed);
      }
    }
  }
}
await browser.close();
const m = Object.fromEntries(Object.entries(samples).map(([key, values]) => [key, median(values)]));
const lines = [];
for (const [key, value] of Object.entries(m)) lines.push(key + "_ms " + value.toFixed(1));
lines.push("load_1000_over_165 " + (m.gallery1000_load / m.gallery165_load).toFixed(2));
lines.push("change_1000_over_165 " + (m.gallery1000_change / m.gallery165_change).toFixed(2));
for (const count of sizes) {
  lines.push("load_" + count + "_over_floor " + (m["gallery" + count + "_load"] / m["floor" + count + "_load"]).toFixed(2));
  lines.push("change_" + count + "_over_floor " + (m["gallery" + count + "_change"] / m["floor" + count + "_change"]).toFixed(2));
}
console.log(lines.join("\n"));
