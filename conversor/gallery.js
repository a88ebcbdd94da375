"use strict";
// The gallery's cards: each graphic's bytes decoded as conversor decodes them, in the colours
// conversor writes, at the view its controls or the address choose.
(() => {
  const kScale = 3;
  const data = JSON.parse(document.getElementById("cores").textContent);
  const hasPalette = data.paleta !== null;
  // A label in the page's language, each "{}" filled with the next value.
  const wording = (key, ...values) => data.textos[key].replace(/\{\}/g, () => String(values.shift()));
  const colours = {};  // by depth: each row's colours as [r, g, b]
  for (const [depth, rows] of Object.entries(data.cores)) {
    if (rows.length > 0) colours[depth] = rows.map((row) => row.map((hex) => {
      const v = parseInt(hex, 16);
      return [v >> 16, (v >> 8) & 255, v & 255];
    }));
  }
  // A map's cells take their rows from all the palette's, told apart as conversor writes them.
  const mapColours = {};
  for (const [depth, rows] of Object.entries(data.coresMapa)) {
    mapColours[depth] = rows.map((row) => row.map((hex) => {
      const v = parseInt(hex, 16);
      return [v >> 16, (v >> 8) & 255, v & 255];
    }));
  }
  // Where each tile goes and how its planes lie: conversor's own table of its geometry.
  const geometry = data.geometria;
  const depths = Object.keys(colours).map(Number);
  const rowsAt = (depth) => (colours[depth] ? colours[depth].length : 0);
  const cards = Array.from(document.querySelectorAll("section.cartao"));

  function bytesOf(card) {
    if (!card.bytes) {
      const text = atob(card.dataset.bytes);
      card.bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) card.bytes[i] = text.charCodeAt(i);
    }
    return card.bytes;
  }

  // The view's arrangement, as conversor reads its options: objects of a size, a part
  // ("FIRST+COUNT"), or the entries of a map card's bytes.
  function arrangementOf(v) {
    const part = /^([0-9]+)\+([0-9]+)$/.exec(v.parte || "");
    return {
      object: v.mapa ? null : geometry.objetos[v.objeto] ? v.objeto : null,
      part: !v.mapa && part && Number(part[2]) > 0 ? { first: Number(part[1]), count: Number(part[2]) } : null,
      map: v.mapa ? cards.find((c) => c.id === v.mapa) || null : null,
      perRow: Number(v.tiles),
    };
  }

  function defaultPerRow(v) {
    if (v.mapa) return geometry.porLinha.mapa;
    if (geometry.objetos[v.objeto]) return geometry.tabela / geometry.objetos[v.objeto][0];
    return geometry.porLinha.tiles;
  }

  // `units` blocks of unitColumns x unitRows cells, perRow to a row; place(unit, x, y) gives a cell.
  function blocks(units, unitColumns, unitRows, perRow, place) {
    const columns = perRow * unitColumns;
    const rows = Math.ceil(units / perRow) * unitRows;
    const cells = new Array(columns * rows).fill(null);
    for (let unit = 0; unit < units; ++unit) {
      const left = (unit % perRow) * unitColumns;
      const top = Math.floor(unit / perRow) * unitRows;
      for (let y = 0; y < unitRows; ++y)
        for (let x = 0; x < unitColumns; ++x) cells[(top + y) * columns + left + x] = place(unit, x, y);
    }
    return { columns, rows, cells };
  }

  // Each cell's tile, flips and palette row, as conversor lays them out; a string saying why
  // when the view shows nothing (a part outside the file, a map of no whole entries).
  function layoutOf(arrangement, tiles) {
    const tile = (n) => ({ shown: n < tiles, tile: n, h: false, v: false, row: 0 });
    if (arrangement.map) {
      const bytes = bytesOf(arrangement.map);
      const m = geometry.mapa;
      if (bytes.length % m.bytes !== 0) return wording("mapaImpar");
      return blocks(bytes.length / m.bytes, 1, 1, arrangement.perRow, (unit) => {
        const entry = bytes[m.bytes * unit] | (bytes[m.bytes * unit + 1] << 8);
        const cell = tile(entry & m.tile);
        if (!cell.shown) return cell;
        cell.row = (entry >> m.linhaDesde) & m.linha;
        cell.h = (entry & m.h) !== 0;
        cell.v = (entry & m.v) !== 0;
        return cell;
      });
    }
    if (arrangement.object) {
      const [columns, rows] = geometry.objetos[arrangement.object];
      const tableAcross = geometry.tabela / columns;
      const objects = Math.ceil(Math.ceil(tiles / geometry.tabela) / rows) * tableAcross;
      const part = arrangement.part || { first: 0, count: objects };
      if (part.first >= objects || part.count > objects - part.first) return wording("parteForaObjetos", objects);
      const across = arrangement.part ? Math.min(arrangement.perRow, part.count) : arrangement.perRow;
      return blocks(part.count, columns, rows, across, (unit, x, y) => {
        const n = part.first + unit;
        return tile((Math.floor(n / tableAcross) * rows + y) * geometry.tabela + (n % tableAcross) * columns + x);
      });
    }
    const part = arrangement.part || { first: 0, count: tiles };
    if (part.first >= tiles || part.count > tiles - part.first) return wording("parteForaTiles", tiles);
    const across = arrangement.part ? Math.min(arrangement.perRow, part.count) : arrangement.perRow;
    return blocks(part.count, 1, 1, across, (unit) => tile(part.first + unit));
  }

  // The picture of a layout: each cell's tile decoded through the planes' table and flipped, and
  // each pixel's palette row. A pixel is past the file when its cell shows no tile of it or a
  // byte it is made of lies past the end.
  function sheetOf(bytes, depth, layout) {
    const perTile = 8 * depth;
    const width = layout.columns * 8;
    const height = layout.rows * 8;
    const indices = new Uint8Array(width * height);
    const rows = new Uint8Array(width * height);
    const past = new Uint8Array(width * height).fill(1);
    const planes = geometry.planos;
    layout.cells.forEach((cell, at) => {
      if (!cell || !cell.shown) return;
      const left = (at % layout.columns) * 8;
      const top = Math.floor(at / layout.columns) * 8;
      const start = cell.tile * perTile;
      for (let y = 0; y < 8; ++y) {
        const row = cell.v ? 7 - y : y;
        let last = 0;
        for (let plane = 0; plane < depth; ++plane) last = Math.max(last, start + planes[plane][row]);
        for (let x = 0; x < 8; ++x) {
          const bit = 7 - (cell.h ? 7 - x : x);
          let index = 0;
          for (let plane = 0; plane < depth; ++plane) {
            const i = start + planes[plane][row];
            if (i < bytes.length) index |= ((bytes[i] >> bit) & 1) << plane;
          }
          const pixel = (top + y) * width + left + x;
          indices[pixel] = index;
          rows[pixel] = cell.row;
          past[pixel] = last >= bytes.length ? 1 : 0;
        }
      }
    });
    return { width, height, indices, rows, past, layout };
  }

  // The canvas at the sheet's size, one canvas pixel per graphic pixel, shown `scale` times as
  // large; the image to fill, then to put in it.
  function sized(canvas, sheet, scale) {
    canvas.width = sheet.width;
    canvas.height = sheet.height;
    canvas.style.width = sheet.width * scale + "px";
    canvas.style.height = sheet.height * scale + "px";
    const context = canvas.getContext("2d");
    return [context, context.createImageData(sheet.width, sheet.height)];
  }

  // In one row's colours, or, for a map (`byRow`), each pixel in its cell's row.
  function paint(canvas, sheet, rowColours, scale, byRow) {
    const [context, image] = sized(canvas, sheet, scale);
    const pixels = image.data;  // written in place: no array a pixel
    for (let i = 0; i < sheet.indices.length; ++i) {
      const colour = (byRow ? byRow[byRow.length === 1 ? 0 : sheet.rows[i]] : rowColours)[sheet.indices[i]];
      pixels[4 * i] = colour[0];
      pixels[4 * i + 1] = colour[1];
      pixels[4 * i + 2] = colour[2];
      pixels[4 * i + 3] = 255;
    }
    context.putImageData(image, 0, 0);
  }

  const kStripe = [255, 64, 64, 200];
  const kGap = [40, 40, 40, 200];
  // Diagonal stripes over the pixels past the file, on a layer of their own, so that the
  // graphic's canvas keeps the picture's colours.
  function hatch(canvas, sheet, scale) {
    const [context, image] = sized(canvas, sheet, scale);
    const pixels = image.data;
    for (let y = 0; y < sheet.height; ++y) {
      for (let x = 0; x < sheet.width; ++x) {
        const i = y * sheet.width + x;
        if (sheet.past[i]) pixels.set((x + y) % 4 < 2 ? kStripe : kGap, 4 * i);
      }
    }
    context.putImageData(image, 0, 0);
  }

  // A name as the shell of the system conversor ran on takes it, whole and literal, or null: a
  // POSIX shell reads nothing inside single quotes (a quote in the name closed, escaped, reopened);
  // cmd and PowerShell nothing inside double quotes but %, $ and `, so a name with one of those
  // (or with a control character, which a paste would act on) gets no command at all.
  const quoted = (name) => {
    if (/[\u0000-\u001f\u007f]/.test(name)) return null;
    if (data.shell === "cmd") return /^[A-Za-z0-9_.\/\\:+-]+$/.test(name) ? name : /[%$`"]/.test(name) ? null : '"' + name + '"';
    if (/^[A-Za-z0-9_.\/:+-]+$/.test(name)) return name;
    return "'" + name.replace(/'/g, "'\\''") + "'";
  };

  // The command that writes this view's picture, or "" when a name cannot be quoted safely.
  function commandOf(card) {
    const v = card.dataset;
    const arrangement = arrangementOf(v);
    const args = ["conversor", "-b", v.bpp];
    if (hasPalette && !arrangement.map) args.push("-r", v.linha);
    args.push("-l", v.tiles);
    if (arrangement.object) args.push("-o", arrangement.object);
    if (arrangement.part) args.push("-t", arrangement.part.first + "+" + arrangement.part.count);
    if (arrangement.map) args.push("-a", quoted(arrangement.map.dataset.arquivo));
    if (hasPalette) args.push("-p", quoted(data.paleta));
    args.push(quoted(v.arquivo));
    return args.includes(null) ? "" : args.join(" ");
  }

  function addressOf(card) {
    const v = card.dataset;
    const arrangement = arrangementOf(v);
    let address = "#" + encodeURIComponent(card.id) + "&b=" + v.bpp + (hasPalette && !arrangement.map ? "&r=" + v.linha : "") +
                  "&l=" + v.tiles;
    if (arrangement.object) address += "&o=" + arrangement.object;
    if (arrangement.part) address += "&t=" + arrangement.part.first + "+" + arrangement.part.count;
    if (arrangement.map) address += "&a=" + encodeURIComponent(arrangement.map.id);
    return address;
  }

  function option(select, value, text) {
    const item = document.createElement("option");
    item.value = String(value);
    item.textContent = text;
    select.append(item);
  }

  function labelled(text, control) {
    const label = document.createElement("label");
    label.append(text + " ", control);
    return label;
  }

  function tilesInput() {
    const input = document.createElement("input");
    input.type = "number";
    input.min = "1";
    input.max = String(data.maxTiles);
    return input;
  }

  function fillRows(select, count, chosen) {
    if (select.options.length !== count) {
      select.replaceChildren();
      for (let r = 0; r < count; ++r) option(select, r, String(r));
    }
    select.value = String(chosen);
  }

  // The view set, within what the palette and the layout allow, and the card drawn again. A
  // change of arrangement (objects, part, map) starts its row at the arrangement's own width.
  function setView(card, view) {
    const v = card.dataset;
    if (depths.includes(view.b)) v.bpp = String(view.b);
    const rows = rowsAt(Number(v.bpp));
    if (Number.isInteger(view.r) && view.r >= 0 && view.r < rows) v.linha = String(view.r);
    else if (Number(v.linha) >= rows) v.linha = "0";
    const before = [v.objeto || "", v.mapa || ""].join("|");
    if (view.o !== undefined) v.objeto = geometry.objetos[view.o] ? view.o : "";
    if (view.t !== undefined) v.parte = /^[0-9]+\+[0-9]*[1-9][0-9]*$/.test(view.t) ? view.t : "";
    if (view.a !== undefined) v.mapa = cards.some((c) => c.id === view.a) ? view.a : "";
    if (v.mapa) {
      v.objeto = "";
      v.parte = "";
    }
    if ([v.objeto || "", v.mapa || ""].join("|") !== before && !Number.isInteger(view.l)) v.tiles = String(defaultPerRow(v));
    if (Number.isInteger(view.l) && view.l >= 1 && view.l <= data.maxTiles) v.tiles = String(view.l);
    if (card.parts && card.near) draw(card);
    else card.stale = true;
  }

  // The sheet of the card's view, or why there is none.
  function sheetOfCard(card) {
    const v = card.dataset;
    const depth = Number(v.bpp);
    const bytes = bytesOf(card);
    const arrangement = arrangementOf(v);
    const layout = layoutOf(arrangement, Math.ceil(bytes.length / (8 * depth)));
    if (typeof layout === "string") return layout;
    if (layout.columns === 0 || layout.rows === 0) return wording("nada");
    const sheet = sheetOf(bytes, depth, layout);
    if (arrangement.map && depth < 8) {
      const last = Math.max(0, ...layout.cells.filter((c) => c && c.shown).map((c) => c.row));
      if (hasPalette && last >= mapColours[depth].length) return wording("semLinha", last);
      sheet.byRow = mapColours[depth];
    }
    return sheet;
  }

  function draw(card) {
    const v = card.dataset;
    const depth = Number(v.bpp);
    const bytes = bytesOf(card);
    const parts = card.parts;
    const sheet = sheetOfCard(card);
    const tiles = Math.ceil(bytes.length / (8 * depth));
    parts.facts.textContent = wording("fatos", bytes.length, tiles, depth) + (v.estimado === v.bpp ? wording("estimado") : "");
    parts.problem.textContent = typeof sheet === "string" ? sheet : "";
    parts.screen.hidden = typeof sheet === "string";
    if (typeof sheet !== "string") {
      paint(parts.canvas, sheet, colours[depth][Number(v.linha)], kScale, sheet.byRow);
      hatch(parts.hatch, sheet, kScale);
      parts.sheet = sheet;
    }
    parts.depth.value = v.bpp;
    fillRows(parts.row, rowsAt(depth), Number(v.linha));
    parts.row.parentElement.hidden = !hasPalette || Boolean(v.mapa);
    parts.perRow.value = v.tiles;
    parts.object.value = v.objeto || "";
    parts.part.value = v.parte || "";
    parts.map.value = v.mapa || "";
    parts.object.disabled = parts.part.disabled = Boolean(v.mapa);
    parts.perRowLabel.firstChild.textContent = wording(v.mapa ? "entradasPorLinha" : v.objeto ? "objetosPorLinha" : "tilesPorLinha") + " ";
    parts.command.textContent = commandOf(card);
    parts.finderButton.hidden = !hasPalette || rowsAt(depth) < 2 || Boolean(v.mapa);
    if (!parts.finder.hidden) drawFinder(card);
  }

  // The graphic in every row of the palette at its depth, side by side; a click picks one.
  function drawFinder(card) {
    const v = card.dataset;
    const depth = Number(v.bpp);
    const sheet = sheetOfCard(card);
    const finder = card.parts.finder;
    finder.replaceChildren();
    if (typeof sheet === "string") return;
    colours[depth].forEach((rowColours, row) => {
      const figure = document.createElement("figure");
      figure.dataset.linha = String(row);
      if (row === Number(v.linha)) figure.classList.add("escolhida");
      const canvas = document.createElement("canvas");
      paint(canvas, sheet, rowColours, 1);
      const caption = document.createElement("figcaption");
      caption.textContent = wording("linhaN", row);
      figure.append(canvas, caption);
      figure.addEventListener("click", () => changed(card, { r: row }));
      finder.append(figure);
    });
  }

  // A change made on a card: drawn, and kept in the address, so that the view can be sent.
  function changed(card, view) {
    setView(card, view);
    show(card);
    history.replaceState(null, "", addressOf(card));
  }

  // The tile under the pointer, so that a font's tiles can be matched to a text table's codes.
  function showTileUnder(card, event) {
    const parts = card.parts;
    const sheet = parts.sheet;
    if (!sheet) return;
    const x = Math.floor(event.offsetX / kScale / 8), y = Math.floor(event.offsetY / kScale / 8);
    const cell = x < sheet.layout.columns && y < sheet.layout.rows ? sheet.layout.cells[y * sheet.layout.columns + x] : null;
    parts.under.textContent = cell && cell.shown ? wording("sob", cell.tile, cell.tile.toString(16)) : "";
  }

  function build(card) {
    const v = card.dataset;
    const title = document.createElement("h2");
    title.textContent = card.id;
    const facts = document.createElement("p");
    const where = document.createElement("p");
    where.textContent = v.onde || "";
    const depth = document.createElement("select");
    depth.className = "bpp";
    for (const d of depths) option(depth, d, d + " bpp");
    const row = document.createElement("select");
    row.className = "linha";
    const perRow = tilesInput();
    perRow.className = "tiles";
    const object = document.createElement("select");
    object.className = "objeto";
    option(object, "", wording("semObjeto"));
    for (const size of Object.keys(geometry.objetos)) option(object, size, size);
    const part = document.createElement("input");
    part.className = "parte";
    part.placeholder = wording("tudo");
    part.size = 9;
    const map = document.createElement("input");
    map.className = "mapa";
    map.setAttribute("list", "mapas");
    map.placeholder = wording("nenhum");
    const finderButton = document.createElement("button");
    finderButton.className = "achar";
    finderButton.textContent = wording("todasAsLinhas");
    const controls = document.createElement("div");
    controls.className = "controles";
    const perRowLabel = labelled(wording("tilesPorLinha"), perRow);
    controls.append(labelled(wording("profundidade"), depth), labelled(wording("linha"), row), perRowLabel, labelled(wording("objetos"), object),
                    labelled(wording("parte"), part), labelled(wording("mapa"), map), finderButton);
    const screen = document.createElement("div");
    screen.className = "tela";
    const canvas = document.createElement("canvas");
    canvas.className = "grafico";
    const hatchLayer = document.createElement("canvas");
    hatchLayer.className = "fim";
    screen.append(canvas, hatchLayer);
    const problem = document.createElement("p");
    problem.className = "problema";
    const under = document.createElement("p");
    under.className = "sob";
    const finder = document.createElement("div");
    finder.className = "linhas";
    finder.hidden = true;
    const command = document.createElement("code");
    command.className = "comando";
    card.append(title, facts, where, controls, problem, screen, under, command, finder);
    card.parts = { facts, depth, row, perRow, perRowLabel, object, part, map, canvas, hatch: hatchLayer, screen, problem, under,
                   command, finder, finderButton };
    depth.addEventListener("change", () => changed(card, { b: Number(depth.value) }));
    row.addEventListener("change", () => changed(card, { r: Number(row.value) }));
    perRow.addEventListener("change", () => changed(card, { l: Number(perRow.value) }));
    object.addEventListener("change", () => changed(card, { o: object.value }));
    part.addEventListener("change", () => changed(card, { t: part.value.trim() }));
    map.addEventListener("change", () => changed(card, { a: map.value.trim() }));
    canvas.addEventListener("mousemove", (event) => showTileUnder(card, event));
    canvas.addEventListener("mouseleave", () => { under.textContent = ""; });
    finderButton.addEventListener("click", () => {
      finder.hidden = !finder.hidden;
      if (!finder.hidden) drawFinder(card);
    });
    draw(card);
  }

  // The bar: a search by name or table entry, and a view for every card at once.
  function buildBar() {
    const bar = document.getElementById("barra");
    const search = document.createElement("input");
    search.id = "busca";
    search.type = "search";
    search.placeholder = wording("nomeOuEntrada");
    const count = document.createElement("span");
    count.id = "contagem";
    const depth = document.createElement("select");
    depth.id = "todas-bpp";
    option(depth, "", "-");
    for (const d of depths) option(depth, d, d + " bpp");
    const row = document.createElement("select");
    row.id = "todas-linha";
    option(row, "", "-");
    const mostRows = Math.max(...depths.map(rowsAt));
    for (let r = 0; r < mostRows; ++r) option(row, r, String(r));
    const perRow = tilesInput();
    perRow.id = "todas-tiles";
    const controls = document.createElement("div");
    controls.append(labelled(wording("buscar"), search), count, " ", labelled(wording("todasProfundidade"), depth));
    if (hasPalette) controls.append(labelled(wording("linha"), row));
    controls.append(labelled(wording("tilesPorLinha"), perRow));
    // The maps a card can take: every graphic of the page.
    const maps = document.createElement("datalist");
    maps.id = "mapas";
    for (const card of cards) option(maps, card.id, card.id);
    bar.append(controls, maps);
    const showCount = () => {
      const shown = cards.filter((card) => !card.hidden).length;
      count.textContent = wording("contagem", shown, cards.length);
    };
    search.addEventListener("input", () => {
      const words = search.value.trim().toLowerCase();
      for (const card of cards) card.hidden = words !== "" && !card.searchText.includes(words);
      showCount();
    });
    const everyCard = (view) => {
      for (const card of cards) setView(card, view);
    };
    depth.addEventListener("change", () => {
      if (depth.value !== "") everyCard({ b: Number(depth.value) });
    });
    row.addEventListener("change", () => {
      if (row.value !== "") everyCard({ r: Number(row.value) });
    });
    perRow.addEventListener("change", () => everyCard({ l: Number(perRow.value) }));
    showCount();
  }

  // "#NAME&b=2&r=5&l=8&o=16x16&t=0+4&a=MAP": that card, at that view, brought into sight.
  function followAddress() {
    if (location.hash.length < 2) return;
    const [name, ...settings] = location.hash.slice(1).split("&");
    const decoded = (text) => {
      try {
        return decodeURIComponent(text);
      } catch (error) {
        return null;
      }
    };
    const id = decoded(name);
    const card = cards.find((c) => c.id === id);
    if (!card) return;
    const view = { o: "", t: "", a: "" };
    for (const setting of settings) {
      const [key, value = ""] = setting.split("=");
      if (["b", "r", "l"].includes(key) && /^[0-9]+$/.test(value)) view[key] = Number(value);
      if (key === "o" || key === "t") view[key] = value;
      if (key === "a") view.a = decoded(value) || "";
    }
    setView(card, view);
    show(card);
    for (const c of cards) c.classList.toggle("alvo", c === card);
    card.scrollIntoView();
  }

  // A card is built and drawn when it comes near the screen, and drawn again there when a view
  // was set while it was away: the page costs what is seen, however many graphics it holds.
  // Until then it keeps about the room it will take, so that the page scrolls as it will.
  function show(card) {
    if (!card.parts) {
      card.style.minWidth = card.style.minHeight = "";
      build(card);
    } else if (card.stale) {
      draw(card);
    }
    card.stale = false;
  }
  const kControlsHeight = 170;  // px: the title, the facts, the controls and the command
  const kControlsWidth = 380;
  for (const card of cards) {
    const v = card.dataset;
    card.searchText = (card.id + " " + (v.arquivo || "") + " " + (v.onde || "")).toLowerCase();
    const bytes = Number(v.tamanho) || 0;
    const perRow = Math.max(1, Number(v.tiles) || geometry.porLinha.tiles);
    const rows = Math.ceil(bytes / (8 * Number(v.bpp)) / perRow);
    card.style.minWidth = Math.max(kControlsWidth, perRow * 8 * kScale) + "px";
    card.style.minHeight = kControlsHeight + rows * 8 * kScale + "px";
  }
  const nearScreen = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      entry.target.near = entry.isIntersecting;
      if (entry.isIntersecting) show(entry.target);
    }
  }, { rootMargin: "600px 0px" });
  for (const card of cards) nearScreen.observe(card);
  buildBar();
  followAddress();
  window.addEventListener("hashchange", followAddress);
})();
