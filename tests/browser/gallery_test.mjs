// The gallery page in a real browser (Debian's chromium, driven by playwright-core), opened from
// a file:// address as a user opens it: its canvases against conversor's own pictures for a table
// of views, the address both ways, the row finder, the search, and the depth guess on the
// labelled corpus. Usage:
//   node gallery_test.mjs CONVERSOR WORK_DIR CORPUS_DIR SCREENSHOT
// with BROWSER_MODULES naming the folder whose node_modules holds playwright-core.
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { pseudoRandom } from "./pseudo_random.mjs";

const [conversor, work, corpus, screenshot] = process.argv.slice(2).map((a) => path.resolve(a));
const require = createRequire(path.resolve(process.env.BROWSER_MODULES, "node_modules", "x.js"));
const { chromium } = require("playwright-core");

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures += 1;
    console.log("FALHOU: " + what);
  }
}


// In Portuguese, whatever the machine's locale, unless a run asks for another language.
function run(args, cwd, language = "C.UTF-8") {
  const env = { ...process.env, LC_ALL: language };
  return execFileSync(conversor, args, { cwd, env, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(path.join(work, "arquivos"), { recursive: true });
// A CGRAM dump whose rows repeat colours, as the game's do, so that the page must show the
// entries told apart exactly as conversor writes them.
const cgram = pseudoRandom(512, 7);
for (let i = 1; i < 512; i += 2) cgram[i] &= 0x7f;
for (const entry of [1, 2, 17, 40]) {
  cgram[2 * entry] = cgram[0];
  cgram[2 * entry + 1] = cgram[1];
}
fs.writeFileSync(path.join(work, "cgram.bin"), cgram);
const graphics = {
  "grafico_86fa01.bin": pseudoRandom(640, 1),
  "grafico_86fa15.bin": pseudoRandom(99, 2),  // not whole tiles at any depth
  "grafico_86fa20.bin": pseudoRandom(2048, 3),
};
for (const [name, bytes] of Object.entries(graphics)) fs.writeFileSync(path.join(work, "arquivos", name), bytes);
fs.writeFileSync(path.join(work, "log.txt"), "demo.smc\n2\ngrafico_86fa01.bin 9a8000 0123 0d0123\n" +
                 "grafico_86fa15.bin 9b8000 0050 0d4000\n");
run(["-p", "cgram.bin", "-g", "galeria.html", "arquivos/grafico_86fa01.bin", "arquivos/grafico_86fa15.bin",
     "arquivos/grafico_86fa20.bin"], work);
const page_file = path.join(work, "galeria.html");
const html = fs.readFileSync(page_file, "utf8");
check(!/\s(src|href)=/.test(html), "a página nomeia outro arquivo");
const graphicBytes = Object.values(graphics).reduce((sum, bytes) => sum + bytes.length, 0);
// The script, the colours (each row, and a map's rows as one palette) and the geometry: a fixed part.
check(html.length <= 1.5 * graphicBytes + 40 * 1024, "a página tem " + html.length + " bytes");

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
                                        args: ["--no-sandbox"] });
const context = await browser.newContext({ viewport: { width: 1200, height: 900 } });
const page = await context.newPage();
const problems = [];
page.on("pageerror", (error) => problems.push("erro: " + error.message));
page.on("console", (message) => { if (message.type() === "error") problems.push("console: " + message.text()); });
const base = pathToFileURL(page_file).href;
// Nothing is fetched but the pages themselves.
const pages = [base, pathToFileURL(path.join(work, "corpus.html")).href];
page.on("request", (request) => { if (!pages.includes(request.url().split("#")[0])) problems.push("pedido: " + request.url()); });

// The page's canvas and conversor's picture, both as RGBA, read in the page.
async function canvasPixels(id) {
  return page.evaluate((cardId) => {
    const canvas = document.getElementById(cardId).querySelector("canvas.grafico");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, data: Array.from(data) };
  }, id);
}
async function pngPixels(file) {
  const url = "data:image/png;base64," + fs.readFileSync(file).toString("base64");
  return page.evaluate(async (source) => {
    const image = new Image();
    image.src = source;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    return { width: canvas.width, height: canvas.height,
             data: Array.from(context.getImageData(0, 0, canvas.width, canvas.height).data) };
  }, url);
}
const dataset = (id) => page.evaluate((cardId) => ({ ...document.getElementById(cardId).dataset, bytes: undefined }), id);

// 1. Each view, opened from the address, is conversor's picture at the same options, pixel for pixel.
fs.mkdirSync(path.join(work, "vistas"));
const views = [
  ["grafico_86fa15.bin", 2, 5, 8], ["grafico_86fa01.bin", 4, 3, 16], ["grafico_86fa01.bin", 8, 0, 7],
  ["grafico_86fa15.bin", 4, 15, 3], ["grafico_86fa20.bin", 2, 63, 32], ["grafico_86fa20.bin", 4, 0, 1],
];
await page.goto(base);
for (const [name, depth, row, perRow] of views) {
  const label = name + " -b " + depth + " -r " + row + " -l " + perRow;
  fs.copyFileSync(path.join(work, "arquivos", name), path.join(work, "vistas", name));
  run(["-f", "-b", String(depth), "-r", String(row), "-l", String(perRow), "-p", "cgram.bin", "vistas/" + name], work);
  await page.goto(base + "#" + name + "&b=" + depth + "&r=" + row + "&l=" + perRow);
  const view = await dataset(name);
  check(view.bpp === String(depth) && view.linha === String(row) && view.tiles === String(perRow),
        label + ": o endereço abriu " + JSON.stringify(view));
  const shown = await canvasPixels(name);
  const written = await pngPixels(path.join(work, "vistas", name.replace(".bin", ".png")));
  check(shown.width === written.width && shown.height === written.height,
        label + ": " + shown.width + "x" + shown.height + " contra " + written.width + "x" + written.height);
  const differing = shown.data.filter((value, i) => value !== written.data[i]).length;
  check(differing === 0, label + ": " + differing + " valores diferem da imagem do conversor");
  const command = await page.$eval("#" + CSS_escape(name) + " .comando", (code) => code.textContent);
  check(command === "conversor -b " + depth + " -r " + row + " -l " + perRow + " -p cgram.bin arquivos/" + name,
        label + ": comando " + command);
}
function CSS_escape(id) { return id.replace(/\./g, "\\."); }

// 1b. Every arrangement, opened from the address, is conversor's picture of it: objects of each
// size, parts of tiles and of objects, and a map (one of the page's own graphics) with its flips
// and palette rows. A map file beside the others, made of entries that use rows 0-7, both flips
// and tiles past the file.
{
  const entries = [];
  for (let i = 0; i < 70; ++i) entries.push((i * 37) % 90 | (i % 8) << 10 | (i % 3 === 0 ? 0x4000 : 0) | (i % 5 === 0 ? 0x8000 : 0));
  const map = new Uint8Array(2 * entries.length);
  entries.forEach((e, i) => { map[2 * i] = e & 255; map[2 * i + 1] = e >> 8; });
  fs.writeFileSync(path.join(work, "arquivos", "grafico_mapa.bin"), map);
  run(["-p", "cgram.bin", "-g", "arranjos.html", "arquivos/grafico_86fa01.bin", "arquivos/grafico_86fa15.bin",
       "arquivos/grafico_86fa20.bin", "arquivos/grafico_mapa.bin"], work);
  const arranged = pathToFileURL(path.join(work, "arranjos.html")).href;
  pages.push(arranged);
  fs.copyFileSync(path.join(work, "arquivos", "grafico_mapa.bin"), path.join(work, "vistas", "grafico_mapa.bin"));
  const cases = [
    ["grafico_86fa20.bin", 4, 2, 8, "&o=16x16", ["-o", "16x16"], ".16x16"],
    ["grafico_86fa20.bin", 2, 1, 2, "&o=32x64", ["-o", "32x64"], ".32x64"],
    ["grafico_86fa20.bin", 2, 0, 5, "&o=8x16", ["-o", "8x16"], ".8x16"],
    ["grafico_86fa01.bin", 4, 3, 4, "&t=3+9", ["-t", "3+9"], ".3+9"],
    ["grafico_86fa20.bin", 4, 1, 3, "&o=16x16&t=2+5", ["-o", "16x16", "-t", "2+5"], ".16x16.2+5"],
    ["grafico_86fa20.bin", 4, 0, 10, "&a=grafico_mapa.bin", ["-a", "vistas/grafico_mapa.bin"], ".mapa-grafico_mapa"],
    ["grafico_86fa20.bin", 2, 0, 7, "&a=grafico_mapa.bin", ["-a", "vistas/grafico_mapa.bin"], ".mapa-grafico_mapa"],
  ];
  await page.goto(arranged);
  for (const [name, depth, row, perRow, address, options, suffix] of cases) {
    const label = name + " " + options.join(" ") + " -b " + depth + " -l " + perRow;
    const rowOptions = options[0] === "-a" ? [] : ["-r", String(row)];
    fs.copyFileSync(path.join(work, "arquivos", name), path.join(work, "vistas", name));
    run(["-f", "-b", String(depth), ...rowOptions, "-l", String(perRow), ...options, "-p", "cgram.bin", "vistas/" + name], work);
    await page.goto(arranged + "#" + name + "&b=" + depth + (rowOptions.length ? "&r=" + row : "") + "&l=" + perRow + address);
    const shown = await canvasPixels(name);
    const written = await pngPixels(path.join(work, "vistas", name.replace(".bin", suffix + ".png")));
    check(shown.width === written.width && shown.height === written.height,
          label + ": " + shown.width + "x" + shown.height + " contra " + written.width + "x" + written.height);
    const differing = shown.data.filter((value, i) => value !== written.data[i]).length;
    check(differing === 0, label + ": " + differing + " valores diferem da imagem do conversor");
    const command = await page.$eval("#" + CSS_escape(name) + " .comando", (code) => code.textContent);
    const mapOption = options[0] === "-a" ? ["-a", "arquivos/grafico_mapa.bin"] : options;
    check(command === ["conversor", "-b", depth, ...rowOptions, "-l", perRow, ...mapOption, "-p", "cgram.bin", "arquivos/" + name].join(" "),
          label + ": comando " + command);
    check(new URL(page.url()).hash.endsWith(address), label + ": endereço " + page.url());
  }
  // The card's controls choose the arrangement too, and the row starts at its width; the tile
  // under the pointer is named.
  await page.goto(arranged + "#grafico_86fa20.bin&b=4&r=0&l=16");
  await page.selectOption("#grafico_86fa20\\.bin select.objeto", "32x32");
  check(new URL(page.url()).hash === "#grafico_86fa20.bin&b=4&r=0&l=4&o=32x32", "endereço depois de objetos: " + page.url());
  await page.fill("#grafico_86fa20\\.bin input.parte", "1+2");
  await page.press("#grafico_86fa20\\.bin input.parte", "Enter");
  check(new URL(page.url()).hash === "#grafico_86fa20.bin&b=4&r=0&l=4&o=32x32&t=1+2", "endereço depois da parte: " + page.url());
  // Object 1 of 32x32 starts at tile 4: its pixel (9, 1) is in tile 5, at 3x on the screen.
  await page.hover("#grafico_86fa20\\.bin canvas.grafico", { position: { x: 9 * 3 + 1, y: 1 * 3 + 1 } });
  const under = await page.$eval("#grafico_86fa20\\.bin .sob", (p) => p.textContent);
  check(under === "tile 5 (0x5)", "sob o ponteiro: " + under);
  await page.fill("#grafico_86fa20\\.bin input.mapa", "grafico_mapa.bin");
  await page.press("#grafico_86fa20\\.bin input.mapa", "Enter");
  check(new URL(page.url()).hash === "#grafico_86fa20.bin&b=4&l=32&a=grafico_mapa.bin", "endereço depois do mapa: " + page.url());
}

// 2. Pixels past the file are hatched on the layer above, none within it.
await page.goto(base + "#grafico_86fa15.bin&b=4&r=0&l=16");
const hatching = await page.evaluate(() => {
  const layer = document.getElementById("grafico_86fa15.bin").querySelector("canvas.fim");
  const data = layer.getContext("2d").getImageData(0, 0, layer.width, layer.height).data;
  const alphaAt = (x, y) => data[4 * (y * layer.width + x) + 3];
  // 99 bytes at 4bpp: tiles 0-2 whole, tile 3 has bytes 96-98, row 0 of planes 0-1 only.
  return { within: alphaAt(3, 3) + alphaAt(20, 7), partial: alphaAt(24, 0) + alphaAt(25, 0), after: alphaAt(40, 0) };
});
check(hatching.within === 0, "pixels dentro do arquivo hachurados");
check(hatching.partial > 0 && hatching.after > 0, "pixels além do arquivo sem hachura: " + JSON.stringify(hatching));
// At 2bpp tile 6 has bytes 96-98: its row 0 (96, 97) is in the file, its row 1 needs byte 99,
// the first one past the end.
await page.goto(base + "#grafico_86fa15.bin&b=2&r=0&l=16");
const edge = await page.evaluate(() => {
  const layer = document.getElementById("grafico_86fa15.bin").querySelector("canvas.fim");
  const data = layer.getContext("2d").getImageData(0, 0, layer.width, layer.height).data;
  const alphaAt = (x, y) => data[4 * (y * layer.width + x) + 3];
  return { lastRowIn: alphaAt(48, 0) + alphaAt(55, 0), firstRowPast: alphaAt(48, 1) + alphaAt(55, 1) };
});
check(edge.lastRowIn === 0 && edge.firstRowPast > 0, "hachura no fim exato do arquivo: " + JSON.stringify(edge));

// 3. A card's controls set its view and the address, and the command follows.
await page.goto(base);
await page.selectOption("#grafico_86fa01\\.bin select.bpp", "2");
await page.fill("#grafico_86fa01\\.bin input.tiles", "8");
await page.press("#grafico_86fa01\\.bin input.tiles", "Enter");
await page.selectOption("#grafico_86fa01\\.bin select.linha", "5");
check(new URL(page.url()).hash === "#grafico_86fa01.bin&b=2&r=5&l=8", "endereço depois dos controles: " + page.url());
check(await page.$eval("#grafico_86fa01\\.bin .comando", (c) => c.textContent) ===
      "conversor -b 2 -r 5 -l 8 -p cgram.bin arquivos/grafico_86fa01.bin", "comando depois dos controles");
// A card's command, pasted into the shell of the system conversor ran on, converts that file and
// nothing else, whatever its name holds; the same page's commands for cmd and PowerShell quote
// what both read literally and give no command for a name they would expand.
{
  const hostile = "a $(touch pwned) `touch pwned2` 'q' \\ b.bin";
  fs.mkdirSync(path.join(work, "nomes"));
  fs.writeFileSync(path.join(work, "nomes", hostile), pseudoRandom(256, 9));
  fs.writeFileSync(path.join(work, "nomes", "100% pronto.bin"), pseudoRandom(256, 10));
  fs.writeFileSync(path.join(work, "nomes", "com espaço.bin"), pseudoRandom(256, 11));
  run(["-g", "nomes.html", "nomes/" + hostile, "nomes/100% pronto.bin", "nomes/com espaço.bin"], work);
  pages.push(pathToFileURL(path.join(work, "nomes.html")).href, pathToFileURL(path.join(work, "nomes-cmd.html")).href);
  const commands = async (file) => {
    await page.goto(pathToFileURL(path.join(work, file)).href);
    return page.$$eval(".comando", (codes) => codes.map((code) => code.textContent));
  };
  const posix = await commands("nomes.html");
  check(posix.length === 3 && posix.every((c) => c.length > 0), "comandos POSIX: " + JSON.stringify(posix));
  const bin = path.join(work, "bin");
  fs.mkdirSync(bin);
  fs.symlinkSync(conversor, path.join(bin, "conversor"));
  for (const name of fs.readdirSync(path.join(work, "nomes"))) if (name.endsWith(".png")) fs.rmSync(path.join(work, "nomes", name));
  for (const command of posix) {
    execFileSync("/bin/sh", ["-c", command], { cwd: work, stdio: "ignore", env: { ...process.env, PATH: bin + ":" + process.env.PATH } });
  }
  check(!fs.existsSync(path.join(work, "pwned")) && !fs.existsSync(path.join(work, "pwned2")), "o comando rodou o que o nome dizia");
  for (const name of [hostile, "100% pronto.bin", "com espaço.bin"])
    check(fs.existsSync(path.join(work, "nomes", name.replace(/\.bin$/, ".png"))), "o comando não converteu [" + name + "]");
  fs.writeFileSync(path.join(work, "nomes-cmd.html"),
                   fs.readFileSync(path.join(work, "nomes.html"), "utf8").replace('"shell":"posix"', '"shell":"cmd"'));
  const cmd = await commands("nomes-cmd.html");
  check(cmd[0] === "" && cmd[1] === "", "comandos cmd para nomes com $ ou %: " + JSON.stringify(cmd));
  check(/^conversor -b [248] -l 16 "nomes\/com espaço\.bin"$/.test(cmd[2]), "comando cmd: " + cmd[2]);
  await page.goto(base + "#grafico_86fa01.bin&b=2&r=5&l=8");
}

// The address kept opens the same view in a new tab.
const kept = page.url();
const second = await context.newPage();
second.on("pageerror", (error) => problems.push("erro: " + error.message));
await second.goto(kept);
const reopened = await second.evaluate(() => ({ ...document.getElementById("grafico_86fa01.bin").dataset, bytes: undefined }));
check(reopened.bpp === "2" && reopened.linha === "5" && reopened.tiles === "8", "o endereço guardado abriu " + JSON.stringify(reopened));
await second.close();

// 4. The row finder: every row of the palette at the depth, side by side; a click picks one.
await page.goto(base + "#grafico_86fa20.bin&b=4&r=0&l=16");
await page.click("#grafico_86fa20\\.bin button.achar");
const rows = await page.$$eval("#grafico_86fa20\\.bin .linhas figure canvas", (c) => c.length);
check(rows === 16, rows + " linhas no achador, não 16");
await page.click("#grafico_86fa20\\.bin .linhas figure[data-linha='11']");
const picked = await dataset("grafico_86fa20.bin");
check(picked.linha === "11", "a linha clicada não foi escolhida: " + picked.linha);
check(new URL(page.url()).hash === "#grafico_86fa20.bin&b=4&r=11&l=16", "endereço depois do achador: " + page.url());
const inFinder = await page.evaluate(() => {
  const card = document.getElementById("grafico_86fa20.bin");
  const pixels = (canvas) => Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data);
  const one = pixels(card.querySelector(".linhas figure[data-linha='11'] canvas"));
  const main = pixels(card.querySelector("canvas.grafico"));
  return one.length === main.length && one.every((v, i) => v === main[i]);
});
check(inFinder, "a linha 11 do achador não é o gráfico na linha 11");

// 5. The search, by file name and by table entry.
for (const [words, expected] of [["86fa15", 1], ["9a8000", 1], ["GRAFICO", 3], ["nada", 0], ["", 3]]) {
  await page.fill("#busca", words);
  const visible = await page.$$eval("section.cartao", (cards) => cards.filter((c) => !c.hidden && c.offsetParent !== null).length);
  check(visible === expected, "busca '" + words + "': " + visible + " cartões, não " + expected);
}

// 6. The default view, kept for whoever reads the run.
await page.goto(base);
await page.fill("#busca", "");
await page.screenshot({ path: screenshot, fullPage: false });

// 7. The depth guess on the labelled corpus: each card opens at its guess.
const manifest = fs.readFileSync(path.join(corpus, "..", "tiles-manifest.tsv"), "utf8").trim().split("\n");
const columns = manifest[0].split("\t");
const truth = new Map(manifest.slice(1).map((line) => {
  const cells = line.split("\t");
  return [cells[columns.indexOf("file")], Number(cells[columns.indexOf("bpp")])];
}));
const corpusWork = path.join(work, "corpus");
fs.mkdirSync(corpusWork);
for (const name of truth.keys()) fs.copyFileSync(path.join(corpus, name), path.join(corpusWork, name));
run(["-g", "corpus.html", ...Array.from(truth.keys(), (name) => "corpus/" + name)], work);
await page.goto(pathToFileURL(path.join(work, "corpus.html")).href);
// Only the cards near the screen are built at load; each is as it comes into sight.
const builtAtLoad = await page.$$eval("section.cartao", (cards) => cards.filter((c) => c.querySelector("canvas")).length);
check(builtAtLoad > 0 && builtAtLoad < truth.size, builtAtLoad + " de " + truth.size + " cartões feitos ao abrir");
await page.evaluate(async () => {
  for (const card of document.querySelectorAll("section.cartao")) {
    card.scrollIntoView();
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  }
});
const guesses = await page.$$eval("section.cartao", (cards) => cards.map((c) => [c.id, c.dataset.bpp, c.dataset.estimado,
  c.querySelector("p").textContent]));
const byDepth = {};
let right = 0;
for (const [id, bpp, estimated, facts] of guesses) {
  const depth = truth.get(id);
  byDepth[depth] = byDepth[depth] || { right: 0, files: 0 };
  byDepth[depth].files += 1;
  if (Number(bpp) === depth) {
    byDepth[depth].right += 1;
    right += 1;
  }
  check(estimated === bpp && facts.endsWith(bpp + " bpp, estimado"), id + " não diz que a profundidade é estimada: " + facts);
}
check(guesses.length === truth.size, guesses.length + " cartões para " + truth.size + " arquivos");
const share = right / truth.size;
console.log("profundidade estimada: " + right + " de " + truth.size + " (" + (100 * share).toFixed(1) + " %); " +
            Object.entries(byDepth).map(([d, f]) => d + " bpp " + f.right + " de " + f.files).join(", "));
check(share >= 0.92, "acertos abaixo de 92 %");
for (const [depth, figures] of Object.entries(byDepth)) check(figures.right >= 0.8 * figures.files, depth + " bpp abaixo de 80 %");

// The bar's depth reaches every card: those in sight at once, the others as they come into it.
await page.selectOption("#todas-bpp", "2");
for (const where of ["first", "last"]) {
  const facts = await page.evaluate(async (which) => {
    const all = document.querySelectorAll("section.cartao");
    const card = which === "first" ? all[0] : all[all.length - 1];
    card.scrollIntoView();
    // The card is drawn when the browser tells it came into sight, some frames on (more on a
    // busy machine): waited for, up to a few seconds.
    for (let frame = 0; frame < 300 && !/ 2 bpp(, estimado)?$/.test(card.querySelector("p").textContent); ++frame)
      await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 10)));
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const canvas = card.querySelector("canvas.grafico");
    return { bpp: card.dataset.bpp, text: card.querySelector("p").textContent, width: canvas.width };
  }, where);
  check(facts.bpp === "2" && / 2 bpp(, estimado)?$/.test(facts.text) && facts.width > 0,
        "o cartão " + where + " depois de 'todas: 2 bpp': " + JSON.stringify(facts));
}

// The page written in English: every word the page and its script show, in English.
run(["-p", "cgram.bin", "-g", "english.html", "arquivos/grafico_86fa01.bin", "arquivos/grafico_86fa15.bin",
     "arquivos/grafico_86fa20.bin"], work, "en_US.UTF-8");
pages.push(pathToFileURL(path.join(work, "english.html")).href);
await page.goto(pathToFileURL(path.join(work, "english.html")).href + "#grafico_86fa20.bin&b=2&r=0&l=8");
await page.waitForFunction(() => document.getElementById("contagem").textContent !== "");
const english = await page.evaluate(() => ({
  lang: document.documentElement.lang, title: document.title, count: document.getElementById("contagem").textContent,
  search: document.getElementById("busca").placeholder, text: document.body.innerText,
}));
check(english.lang === "en" && english.title === "Gallery: demo.smc" && english.count === "3 of 3 graphics" &&
      english.search === "name or entry", "a página em inglês: " + JSON.stringify({ ...english, text: undefined }));
for (const word of ["depth", "tiles per row", "every row", "bytes, "])
  check(english.text.includes(word), "a página em inglês não diz " + JSON.stringify(word));
for (const word of ["profundidade", "linha", "gráficos", "todas", "estimado", "entrada "])
  check(!english.text.includes(word), "a página em inglês diz " + JSON.stringify(word));

check(problems.length === 0, "a página deu: " + problems.join("; "));
await browser.close();
if (failures > 0) process.exit(1);
console.log("galeria: tudo certo no navegador");
