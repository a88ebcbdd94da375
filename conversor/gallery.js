"use strict";
// The gallery's cards: each graphic's bytes decoded as conversor decodes them, in the colours
// conversor writes, at the view its controls or the address choose.
(() => {
  const kScale = 3;
  const data = JSON.parse(document.getElementById("cores").textContent);
  const hasPalette = data.paleta !== null;
  const colours = {};  // by depth: each row's colours as [r, g, b]
  for (const [depth, rows] of Object.entries(data.cores)) {
    if (rows.length > 0) colours[depth] = rows.map((row) => row.map((hex) => {
      const v = parseInt(hex, 16);
      return [v >> 16, (v >> 8) & 255, v & 255];
    }));
  }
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

  // The tiles laid out perRow to a row, as conversor does: a byte past the file reads 0. A pixel
  // is past the file when a byte it is made of is.
  function sheetOf(bytes, depth, perRow) {
    const perTile = 8 * depth;
    const tiles = Math.ceil(bytes.length / perTile);
    const width = perRow * 8;
    const height = Math.ceil(tiles / perRow) * 8;
    const indices = new Uint8Array(width * height);
    const past = new Uint8Array(width * height);
    const byteAt = (i) => (i < bytes.length ? bytes[i] : 0);
    for (let tile = 0; tile < (height / 8) * perRow; ++tile) {
      const left = (tile % perRow) * 8;
      const top = Math.floor(tile / perRow) * 8;
      for (let row = 0; row < 8; ++row) {
        const lastByte = tile * perTile + (depth / 2 - 1) * 16 + 2 * row + 1;
        for (let column = 0; column < 8; ++column) {
          const bit = 7 - column;
          let index = 0;
          for (let pair = 0; pair < depth / 2; ++pair) {
            const at = tile * perTile + pair * 16 + 2 * row;
            index |= ((byteAt(at) >> bit) & 1) << (2 * pair);
            index |= ((byteAt(at + 1) >> bit) & 1) << (2 * pair + 1);
          }
          const pixel = (top + row) * width + left + column;
          indices[pixel] = index;
          past[pixel] = lastByte >= bytes.length ? 1 : 0;
        }
      }
    }
    return { width, height, indices, past };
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

  function paint(canvas, sheet, rowColours, scale) {
    const [context, image] = sized(canvas, sheet, scale);
    for (let i = 0; i < sheet.indices.length; ++i) {
      const colour = rowColours[sheet.indices[i]];
      image.data.set([colour[0], colour[1], colour[2], 255], 4 * i);
    }
    context.putImageData(image, 0, 0);
  }

  // Diagonal stripes over the pixels past the file, on a layer of their own, so that the
  // graphic's canvas keeps the picture's colours.
  function hatch(canvas, sheet, scale) {
    const [context, image] = sized(canvas, sheet, scale);
    for (let y = 0; y < sheet.height; ++y) {
      for (let x = 0; x < sheet.width; ++x) {
        const i = y * sheet.width + x;
        if (sheet.past[i]) image.data.set((x + y) % 4 < 2 ? [255, 64, 64, 200] : [40, 40, 40, 200], 4 * i);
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
    const args = ["conversor", "-b", v.bpp];
    if (hasPalette) args.push("-r", v.linha);
    args.push("-l", v.tiles);
    if (hasPalette) args.push("-p", quoted(data.paleta));
    args.push(quoted(v.arquivo));
    return args.includes(null) ? "" : args.join(" ");
  }

  function addressOf(card) {
    const v = card.dataset;
    return "#" + encodeURIComponent(card.id) + "&b=" + v.bpp + (hasPalette ? "&r=" + v.linha : "") + "&l=" + v.tiles;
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
    select.replaceChildren();
    for (let r = 0; r < count; ++r) option(select, r, String(r));
    select.value = String(chosen);
  }

  // The view set, within what the palette and the layout allow, and the card drawn again.
  function setView(card, depth, row, perRow) {
    const v = card.dataset;
    if (depths.includes(depth)) v.bpp = String(depth);
    const rows = rowsAt(Number(v.bpp));
    if (Number.isInteger(row) && row >= 0 && row < rows) v.linha = String(row);
    else if (Number(v.linha) >= rows) v.linha = "0";
    if (Number.isInteger(perRow) && perRow >= 1 && perRow <= data.maxTiles) v.tiles = String(perRow);
    draw(card);
  }

  function draw(card) {
    const v = card.dataset;
    const depth = Number(v.bpp);
    const perRow = Number(v.tiles);
    const bytes = bytesOf(card);
    const sheet = sheetOf(bytes, depth, perRow);
    const parts = card.parts;
    paint(parts.canvas, sheet, colours[depth][Number(v.linha)], kScale);
    hatch(parts.hatch, sheet, kScale);
    const tiles = Math.ceil(bytes.length / (8 * depth));
    parts.facts.textContent = bytes.length + " bytes, " + tiles + " tiles, " + depth + " bpp" +
                              (v.estimado === v.bpp ? ", estimado" : "");
    parts.depth.value = v.bpp;
    fillRows(parts.row, rowsAt(depth), Number(v.linha));
    parts.row.parentElement.hidden = !hasPalette;
    parts.perRow.value = v.tiles;
    parts.command.textContent = commandOf(card);
    parts.finderButton.hidden = !hasPalette || rowsAt(depth) < 2;
    if (!parts.finder.hidden) drawFinder(card);
  }

  // The graphic in every row of the palette at its depth, side by side; a click picks one.
  function drawFinder(card) {
    const v = card.dataset;
    const depth = Number(v.bpp);
    const sheet = sheetOf(bytesOf(card), depth, Number(v.tiles));
    const finder = card.parts.finder;
    finder.replaceChildren();
    colours[depth].forEach((rowColours, row) => {
      const figure = document.createElement("figure");
      figure.dataset.linha = String(row);
      if (row === Number(v.linha)) figure.classList.add("escolhida");
      const canvas = document.createElement("canvas");
      paint(canvas, sheet, rowColours, 1);
      const caption = document.createElement("figcaption");
      caption.textContent = "linha " + row;
      figure.append(canvas, caption);
      figure.addEventListener("click", () => changed(card, depth, row, Number(v.tiles)));
      finder.append(figure);
    });
  }

  // A change made on a card: drawn, and kept in the address, so that the view can be sent.
  function changed(card, depth, row, perRow) {
    setView(card, depth, row, perRow);
    history.replaceState(null, "", addressOf(card));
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
    const finderButton = document.createElement("button");
    finderButton.className = "achar";
    finderButton.textContent = "todas as linhas";
    const controls = document.createElement("div");
    controls.className = "controles";
    controls.append(labelled("profundidade", depth), labelled("linha", row), labelled("tiles por linha", perRow), finderButton);
    const screen = document.createElement("div");
    screen.className = "tela";
    const canvas = document.createElement("canvas");
    canvas.className = "grafico";
    const hatchLayer = document.createElement("canvas");
    hatchLayer.className = "fim";
    screen.append(canvas, hatchLayer);
    const finder = document.createElement("div");
    finder.className = "linhas";
    finder.hidden = true;
    const command = document.createElement("code");
    command.className = "comando";
    card.append(title, facts, where, controls, screen, command, finder);
    card.parts = { facts, depth, row, perRow, canvas, hatch: hatchLayer, command, finder, finderButton };
    card.searchText = (card.id + " " + (v.arquivo || "") + " " + (v.onde || "")).toLowerCase();
    const current = () => [Number(v.bpp), Number(v.linha), Number(v.tiles)];
    depth.addEventListener("change", () => { const [, r, l] = current(); changed(card, Number(depth.value), r, l); });
    row.addEventListener("change", () => { const [b, , l] = current(); changed(card, b, Number(row.value), l); });
    perRow.addEventListener("change", () => { const [b, r] = current(); changed(card, b, r, Number(perRow.value)); });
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
    search.placeholder = "nome ou entrada";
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
    controls.append(labelled("buscar", search), count, " ", labelled("todas: profundidade", depth));
    if (hasPalette) controls.append(labelled("linha", row));
    controls.append(labelled("tiles por linha", perRow));
    bar.append(controls);
    const showCount = () => {
      const shown = cards.filter((card) => !card.hidden).length;
      count.textContent = shown + " de " + cards.length + " gráficos";
    };
    search.addEventListener("input", () => {
      const words = search.value.trim().toLowerCase();
      for (const card of cards) card.hidden = words !== "" && !card.searchText.includes(words);
      showCount();
    });
    const everyCard = (view) => {
      for (const card of cards) {
        const [b, r, l] = view(card.dataset);
        setView(card, b, r, l);
      }
    };
    depth.addEventListener("change", () => {
      if (depth.value !== "") everyCard((v) => [Number(depth.value), Number(v.linha), Number(v.tiles)]);
    });
    row.addEventListener("change", () => {
      if (row.value !== "") everyCard((v) => [Number(v.bpp), Number(row.value), Number(v.tiles)]);
    });
    perRow.addEventListener("change", () => everyCard((v) => [Number(v.bpp), Number(v.linha), Number(perRow.value)]));
    showCount();
  }

  // "#NAME&b=2&r=5&l=8": that card, at that view, brought into sight.
  function followAddress() {
    if (location.hash.length < 2) return;
    const [name, ...settings] = location.hash.slice(1).split("&");
    let id;
    try {
      id = decodeURIComponent(name);
    } catch (error) {
      return;
    }
    const card = cards.find((c) => c.id === id);
    if (!card) return;
    const view = {};
    for (const setting of settings) {
      const [key, value] = setting.split("=");
      if (/^[0-9]+$/.test(value || "")) view[key] = Number(value);
    }
    setView(card, view.b, view.r, view.l);
    for (const c of cards) c.classList.toggle("alvo", c === card);
    card.scrollIntoView();
  }

  cards.forEach(build);
  buildBar();
  followAddress();
  window.addEventListener("hashchange", followAddress);
})();
