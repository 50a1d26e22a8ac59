// SPDX-License-Identifier: Apache-2.0
// The catalogue browser (cmdpaths html) and the diff page (cmdpaths diff
// --html), opened from the file system in Debian's chromium as a person
// would, and checked against the tool's own answers (components, find,
// show, the diff's text report) and with axe-core.
// Environment (run_browser_test.cmake sets it): CMDPATHS_TOOL,
// CMDPATHS_CHROMIUM, CMDPATHS_BUNDLED (the bundled library), CMDPATHS_OLD
// and CMDPATHS_NEW (the hostile libraries), CMDPATHS_OUTPUT (the build
// folder: the sites, the diff page and the screenshots go there).
import {test, before, after} from "node:test";
import assert from "node:assert/strict";
import {execFileSync, spawnSync} from "node:child_process";
import {mkdirSync, readFileSync, rmSync} from "node:fs";
import {createRequire} from "node:module";
import path from "node:path";
import {pathToFileURL} from "node:url";
import {chromium} from "playwright-core";

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
const env = name => {
  const value = process.env[name];
  assert.ok(value, `${name} is not set`);
  return value;
};
const tool = env("CMDPATHS_TOOL");
const output = env("CMDPATHS_OUTPUT");
const libraries = {bundled: env("CMDPATHS_BUNDLED"), old: env("CMDPATHS_OLD"), new: env("CMDPATHS_NEW")};
const shots = path.join(output, "screenshots");

// The tool's answer over `library`; a status other than 0 or 1 fails.
function run(library, ...args) {
  const r = spawnSync(tool, ["--library", library, ...args], {encoding: "utf8", maxBuffer: 1 << 28});
  assert.ok(r.status === 0 || r.status === 1, `cmdpaths ${args.join(" ")}: exit ${r.status}: ${r.stderr}`);
  return r.stdout;
}
const json = (library, ...args) => JSON.parse(run(library, ...args, "--json") || "[]");

// A site of `library` in the build folder, written afresh.
function site(name, library) {
  const dir = path.join(output, "sites", name);
  execFileSync(tool, ["--library", library, "html", dir]);
  return dir;
}
const url = (dir, file, query = "") => pathToFileURL(path.join(dir, file)).href + query;
const diffPage = () => path.join(sites.new, "diff.html");

// The texts of a path as the pages show them: control bytes as \xNN.
const shown = text => text.replace(/[\x00-\x1f\x7f]/g, c => "\\x" + c.charCodeAt(0).toString(16).padStart(2, "0"));
const hex = attr => "0x" + (attr >>> 0).toString(16).padStart(8, "0");

let browser, sites;
before(async () => {
  mkdirSync(shots, {recursive: true});
  rmSync(path.join(output, "sites"), {recursive: true, force: true});
  mkdirSync(path.join(output, "sites"));
  // Playwright passes --no-sandbox itself; these keep chromium off the
  // network, which the pages never need.
  browser = await chromium.launch({
    executablePath: env("CMDPATHS_CHROMIUM"),
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  sites = {bundled: site("bundled", libraries.bundled), hostile: site("hostile", libraries.old),
           new: site("new", libraries.new)};
});
after(async () => { await browser?.close(); });

// A fresh page that records every script error and every request that
// leaves the site's folder.
async function open(target, options = {}) {
  const context = await browser.newContext({viewport: {width: 1000, height: 640}, ...options});
  const p = await context.newPage();
  p.errors = [];
  p.on("pageerror", e => p.errors.push(String(e)));
  p.on("console", m => { if (m.type() === "error") p.errors.push(m.text()); });
  p.outside = [];
  p.on("request", r => { if (!r.url().startsWith("file://")) p.outside.push(r.url()); });
  await p.goto(target);
  return p;
}
async function close(p) {
  assert.deepEqual(p.errors, [], "script errors");
  assert.deepEqual(p.outside, [], "requests outside the site");
  await p.context().close();
}

async function axe(target, prepare) {
  // axe is put into the page past its policy, which allows no inline script.
  const p = await open(target, {bypassCSP: true});
  if (prepare) await prepare(p);
  await p.evaluate(axeSource);
  const result = await p.evaluate(() => window.axe.run(document, {resultTypes: ["violations"]}));
  await p.context().close();
  return result.violations.map(v => `${v.id}: ${v.help} (${v.nodes.map(n => n.target.join(" ")).join(", ")})`);
}

// The results of the search as [component number, entry] (entries) or
// [component number] (names), in the order shown.
const results = p => p.$$eval("#results li", items => items.map(li => {
  const href = li.querySelector("a")?.getAttribute("href") ?? "";
  const m = /component-(\d+)\.html(?:#e(-?\d+))?/.exec(href);
  return m ? (m[2] === undefined ? [Number(m[1])] : [Number(m[1]), Number(m[2])]) : [li.textContent];
}));

// What the search must find for `query` (case-insensitive): every entry
// whose attribute id or path of some kind holds it, and every component
// whose name does, from the tool's own listing of every path.
const listings = new Map();
function expected(library, query) {
  if (!listings.has(library)) {
    const byEntry = new Map();
    for (const m of json(library, "find", "/")) {
      const key = `${m.component} ${m.entry}`;
      if (!byEntry.has(key)) byEntry.set(key, {component: m.component, entry: m.entry, texts: [m.attr]});
      byEntry.get(key).texts.push(shown(m.path).toLowerCase());
    }
    listings.set(library, {components: json(library, "components"), entries: [...byEntry.values()]});
  }
  const q = query.toLowerCase(), {components, entries} = listings.get(library);
  return [...components.filter(c => c.name.toLowerCase().includes(q)).map(c => [c.number]),
          ...entries.filter(e => e.texts.some(t => t.includes(q))).map(e => [e.component, e.entry])];
}

test("the index lists every component, and links every populated one", async () => {
  const p = await open(url(sites.bundled, "index.html"));
  const rows = await p.$$eval("main table tbody tr", trs => trs.map(tr => {
    const cells = [...tr.cells].map(td => td.textContent);
    return {cells, href: tr.querySelector("a")?.getAttribute("href") ?? null};
  }));
  const components = json(libraries.bundled, "components");
  assert.equal(rows.length, components.length);
  let populated = 0;
  components.forEach((c, i) => {
    assert.deepEqual(rows[i].cells, [String(c.number), c.name, c.kind, String(c.entries), String(c.commands)]);
    assert.equal(rows[i].href, c.kind === "populated" ? `component-${c.number}.html` : null);
    populated += c.kind === "populated";
  });
  assert.ok(populated > 0);
  // The identity as --version gives it.
  const version = run(libraries.bundled, "--version").trim().split("\n");
  const identity = await p.$$eval("header dl dt, header dl dd", n => n.map(x => x.textContent));
  assert.deepEqual(identity, version.flatMap(line => [line.slice(0, line.indexOf(" ")), line.slice(line.indexOf(" ") + 1)]));
  await p.screenshot({path: path.join(shots, "index-top.png")});
  await close(p);
});

test("a typed search shows the matching entries and keeps the query in the address", async () => {
  const p = await open(url(sites.bundled, "index.html"));
  // The catalogue changes daily: the queries are a word that a few paths
  // hold, the hex digits of an attribute id, and a part of a path across
  // a '/', each with at most the 200 results shown.
  const all = json(libraries.bundled, "find", "/");
  const few = q => { const n = expected(libraries.bundled, q).length; return n >= 2 && n <= 200; };
  const words = [...new Set(all.flatMap(m => m.path.split("/")))].filter(w => w.length > 3);
  let word, some, across;
  for (const w of words.filter(few)) {
    const m = all.find(x => x.path.indexOf("/" + w, 2) >= 2);
    const at = m ? m.path.indexOf("/" + w, 2) : -1;
    if (at >= 2 && few(m.path.slice(at - 2, at + 4))) {
      [word, some, across] = [w, m, m.path.slice(at - 2, at + 4)];
      break;
    }
  }
  assert.ok(word, "no word of the catalogue makes a query with 2 to 200 results");
  for (const query of [word, some.attr.slice(2, 10).toUpperCase(), across]) {
    await p.fill("#q", "");
    await p.locator("#q").pressSequentially(query);
    const want = expected(libraries.bundled, query);
    assert.ok(want.length > 0 && want.length <= 200, `${query}: ${want.length} results`);
    assert.deepEqual(await results(p), want, query);
    assert.match(await p.textContent("#status"), new RegExp(`^${want.length} results?`));
    // The page's own address: Playwright's p.url() may lag behind replaceState.
    assert.equal(await p.evaluate(() => new URLSearchParams(location.search).get("q")), query);
  }
  // Each result leads to its entry's row.
  const href = await p.getAttribute("#results li a", "href");
  await p.click("#results li a");
  await p.waitForURL(u => u.href.endsWith(href));
  assert.ok(await p.isVisible(`tr${href.slice(href.indexOf("#"))}`));
  await close(p);

  const none = await open(url(sites.bundled, "index.html"));
  await none.locator("#q").pressSequentially("no such text anywhere");
  assert.equal(await none.textContent("#status"), "No match.");
  assert.equal((await results(none)).length, 0);
  await none.fill("#q", "");
  assert.equal(await none.evaluate(() => location.search), "");
  await close(none);
});

test("a ?q= link opens with its results", async () => {
  const query = "__readonly__/TABLE_";
  const p = await open(url(sites.bundled, "index.html", "?q=" + encodeURIComponent(query)));
  assert.equal(await p.inputValue("#q"), query);
  const want = expected(libraries.bundled, query);
  const shownCount = Math.min(want.length, 200);
  assert.deepEqual(await results(p), want.slice(0, shownCount));
  assert.equal(await p.locator("#results li").count(), shownCount);
  assert.match(await p.textContent("#status"), new RegExp(`^${want.length} results`));
  // The match is marked in the paths shown.
  assert.equal((await p.textContent("#results mark")).toLowerCase(), query.toLowerCase());
  await p.screenshot({path: path.join(shots, "index.png")});
  // The README's picture (docs/catalogue-browser.png): the search and its
  // first results, without the build's file names above them.
  await p.setViewportSize({width: 860, height: 900});
  const box = await p.locator("div.search").boundingBox();
  await p.screenshot({path: path.join(shots, "readme.png"), clip: {x: 0, y: box.y - 8, width: 860, height: 420}});
  await close(p);
});

test("a component page lists its commands and expands each kind of path as a tree", async () => {
  const components = json(libraries.bundled, "components").filter(c => c.kind === "populated");
  const largest = components.reduce((a, b) => (b.entries > a.entries ? b : a));
  const p = await open(url(sites.bundled, `component-${largest.number}.html`));
  const lines = json(libraries.bundled, "show", String(largest.number), "--mode", "cli");
  // Every entry has its row, in table order.
  const rows = await p.$$eval("tbody tr[id]", trs => trs.map(tr => tr.id));
  assert.deepEqual(rows, lines.map(l => `e${l.entry}`));
  assert.equal(await p.locator("section.command").count(), largest.commands);

  // The first command's cli tree: closed, opened by the keyboard, and its
  // leaves' paths, read from the root down, are the command's cli paths.
  const section = p.locator("section.command").first();
  const tree = section.locator("details.tree").first();
  assert.equal(await tree.getAttribute("open"), null);
  assert.ok(!(await tree.locator("ul.tree").first().isVisible()));
  await tree.locator("summary").first().focus();
  await p.keyboard.press("Enter");
  assert.equal(await tree.getAttribute("open"), "");
  assert.ok(await tree.locator("ul.tree").first().isVisible());
  const paths = await tree.evaluate(root => {
    const found = [];
    for (const a of root.querySelectorAll("a.entry-ref")) {
      let text = "";
      for (let li = a.closest("li"); li && root.contains(li); li = li.parentElement.closest("li"))
        text = li.querySelector(":scope > code, :scope > details > summary > code").textContent + text;
      found.push([Number(a.getAttribute("href").slice(2)), text]);
    }
    return found.sort((x, y) => x[0] - y[0]);
  });
  const ids = await section.evaluate(s => [...s.querySelectorAll("tbody tr[id]")].map(tr => Number(tr.id.slice(1))));
  const want = lines.filter(l => ids.includes(l.entry)).map(l => [l.entry, shown(l.path)]).sort((x, y) => x[0] - y[0]);
  assert.deepEqual(paths, want);
  await p.screenshot({path: path.join(shots, "component.png")});
  await close(p);
});

test("the diff page holds every line of the text report", async () => {
  // The page in the folder of NEW's site, whose entries it links to.
  const page = diffPage();
  rmSync(page, {force: true});
  const r = spawnSync(tool, ["diff", "--html", page, libraries.old, libraries.new], {encoding: "utf8"});
  assert.equal(r.status, 1, r.stderr); // the edits break something
  const report = r.stdout.trimEnd().split("\n");
  const p = await open(pathToFileURL(page).href);
  // The report's lines, rebuilt from the page's structure: headings, then
  // per row its component and command headings and its cells.
  const lines = await p.evaluate(() => {
    const out = [];
    for (const section of document.querySelectorAll("main > section")) {
      out.push(section.querySelector("h2").textContent);
      let component = "", command = "";
      for (const node of section.querySelectorAll("h3, h4, tbody tr")) {
        if (node.tagName === "H3") component = node.textContent;
        else if (node.tagName === "H4") command = node.textContent;
        else if (section.querySelector("h2").id !== "summary") {
          const [attr, kind, before, after] = [...node.cells].map(c => c.textContent);
          out.push(`${component} ${command} ${attr} ${kind} ${before} -> ${after}`);
        } else {
          const [name, counts] = [...node.cells].map(c => c.textContent);
          out.push(`${name} ${counts}`);
        }
      }
    }
    return out;
  });
  const squeeze = s => s.trim().replace(/ {2,}/g, " ");
  assert.deepEqual(lines.map(squeeze), report.map(squeeze));
  // The verdict, and the changed part of a path marked on both sides.
  assert.match(await p.textContent(".verdict"), /^Breaking: \d+ changes? break/);
  assert.ok(await p.locator("td.new ins", {hasText: /^2$/}).count() > 0);
  // Links to the entries of NEW's site, when the page sits in that site.
  const hrefs = await p.$$eval("td a", as => as.map(a => a.getAttribute("href")));
  assert.ok(hrefs.length > 0 && hrefs.every(h => /^component-\d+\.html(#e-?\d+|#cid-\d+)?$/.test(h)), hrefs.join());
  for (const href of new Set(hrefs)) {
    const [file, anchor] = href.split("#");
    const target = readFileSync(path.join(sites.new, file), "utf8");
    assert.ok(anchor === undefined || target.includes(` id="${anchor}"`), href);
  }
  await p.screenshot({path: path.join(shots, "diff.png"), fullPage: true});
  // A change's attribute id leads to its entry's row.
  const first = await p.getAttribute("td a", "href");
  await p.click("td a");
  await p.waitForURL(u => u.href.endsWith(first));
  assert.ok(await p.isVisible(`tr#${first.split("#")[1]}`));
  await close(p);
});

test("hostile texts show as text, in the site and in the diff page", async () => {
  const p = await open(url(sites.hostile, "index.html"));
  const find = json(libraries.old, "find", "/");
  for (const query of ["</script>", "<img", "&amp;", "\u2028", "\"quoted\"", "`tick`", "quote\"back\\slash"]) {
    await p.fill("#q", query);
    const want = find.filter(m => shown(m.path).toLowerCase().includes(query.toLowerCase()));
    assert.ok(want.length > 0, query);
    const texts = await p.$$eval("#results li div span.path", spans => spans.map(s => s.textContent));
    for (const m of want) assert.ok(texts.includes(shown(m.path)), `${query}: ${shown(m.path)}`);
  }
  assert.equal(await p.evaluate(() => window.hostile), undefined);
  assert.equal(await p.locator("img, b, i").count(), 0);
  assert.equal(await p.locator("script").count(), 2);
  await close(p);
  // The data file would be safe inside a <script> element as well: no '<'
  // (so no "</script>" or "<!--"), no raw U+2028 or U+2029.
  const data = readFileSync(path.join(sites.hostile, "search-index.js"), "utf8");
  assert.ok(!/[<\u2028\u2029]/.test(data));
  assert.ok(data.includes("\\u003c/script>") && data.includes("\\u2028"));

  const c = await open(url(sites.hostile, "component-2.html"));
  const cells = await c.$$eval("dl.paths dd code, ul.enum code", n => n.map(x => x.textContent));
  for (const m of json(libraries.old, "show", "markup_texts", "--mode", "cli"))
    assert.ok(cells.includes(shown(m.path)), m.path);
  for (const name of ["<b>bold</b>", "&amp;", "\"}]);window.hostile=3;//"])
    assert.ok(cells.includes(name), name);
  assert.equal(await c.evaluate(() => window.hostile), undefined);
  assert.equal(await c.locator("img, b, i, script").count(), 0);
  await close(c);

  // The compiler's fixture: quotes, backslashes, control bytes, UTF-8 and a
  // 30000-character component.
  const h = await open(url(sites.hostile, "component-1.html"));
  const hostile = await h.$$eval("dl.paths dd code", n => n.map(x => x.textContent));
  for (const m of json(libraries.old, "show", "hostile_texts", "--mode", "cli"))
    assert.ok(hostile.includes(shown(m.path)), shown(m.path).slice(0, 80));
  assert.ok(hostile.includes("/h@/ctl\\x01\\x09\\x0a\\x0d\\x7f\\x1b"));
  await close(h);

  const d = await open(pathToFileURL(diffPage()).href);
  const values = await d.$$eval("td.old, td.new", n => n.map(x => x.textContent));
  assert.ok(values.some(v => v.includes("<img src=x onerror=window.hostile=22>")));
  assert.equal(await d.evaluate(() => window.hostile), undefined);
  assert.equal(await d.locator("img, b, script").count(), 0);
  await close(d);
});

test("axe-core finds no violation", async () => {
  const violations = {
    index: await axe(url(sites.bundled, "index.html", "?q=show")),
    typed: await axe(url(sites.bundled, "index.html"), async p => {
      await p.fill("#q", "port");
    }),
    component: await axe(url(sites.bundled, "component-3.html"), async p => {
      for (const d of await p.$$("details")) await d.evaluate(x => { x.open = true; });
    }),
    hostile: await axe(url(sites.hostile, "component-2.html")),
    diff: await axe(pathToFileURL(diffPage()).href),
  };
  assert.deepEqual(violations, {index: [], typed: [], component: [], hostile: [], diff: []});
});
