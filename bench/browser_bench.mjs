// SPDX-License-Identifier: Apache-2.0
// The catalogue browser's search in Debian's chromium: sites of the
// shipped-shape catalogues (bench/shipped_shape.py) written by cmdpaths
// html, opened from the file system, and each query answered (found and
// its results put on the page) many times; prints the median and the
// slowest time per query, the time the search data takes to decode, the
// weight of the pages and the time the largest one takes to load. scripts/bench-browser runs it.
//   node bench/browser_bench.mjs TOOL OUTDIR NAME=LIBRARY...
import {execFileSync} from "node:child_process";
import {readdirSync, statSync, mkdirSync} from "node:fs";
import {createRequire} from "node:module";
import path from "node:path";
import {fileURLToPath, pathToFileURL} from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../tests/browser/package.json"));
const {chromium} = require("playwright-core");

const [tool, outdir, ...sites] = process.argv.slice(2);
if (!tool || !outdir || sites.length === 0) {
  console.error("usage: browser_bench.mjs TOOL OUTDIR NAME=LIBRARY...");
  process.exit(2);
}
const executablePath = process.env.CMDPATHS_CHROMIUM ||
  execFileSync("sh", ["-c", "command -v chromium"], {encoding: "utf8"}).trim();
const ROUNDS = 25;
// A rare part of a path, a common one, a part of an attribute id, a path
// across its components and one that matches nothing.
const queries = ["/c20/", "show", "0x01010", "__readonly__/TABLE_", "no-such-text"];

const kib = n => (n / 1024).toFixed(1) + " KiB";
const median = xs => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const browser = await chromium.launch({
  executablePath,
  args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
mkdirSync(outdir, {recursive: true});
for (const site of sites) {
  const [name, library] = site.split("=");
  const dir = path.join(outdir, name);
  const started = Date.now();
  execFileSync(tool, ["--library", library, "html", dir]);
  const writing = Date.now() - started;
  const files = readdirSync(dir).map(f => ({f, size: statSync(path.join(dir, f)).size}));
  const size = f => files.find(x => x.f === f).size;
  const pages = files.filter(x => x.f.startsWith("component-"));
  const largest = pages.reduce((a, b) => (b.size > a.size ? b : a));
  const total = files.reduce((n, x) => n + x.size, 0);

  const page = await (await browser.newContext()).newPage();
  const loadStart = Date.now();
  await page.goto(pathToFileURL(path.join(dir, "index.html")).href, {waitUntil: "load"});
  const loaded = Date.now() - loadStart;
  const {loadMs, texts} = await page.evaluate(() => window.CMDPATHS_SEARCH);
  console.log(`${name}: ${texts} searchable texts; site written in ${writing} ms; index loaded in ${loaded} ms ` +
              `(search data decoded in ${loadMs.toFixed(1)} ms)`);
  console.log(`  weights: index.html ${kib(size("index.html"))}, search-index.js ${kib(size("search-index.js"))}, ` +
              `search.js ${kib(size("search.js"))}, site.css ${kib(size("site.css"))}; ` +
              `${pages.length} component pages, largest ${largest.f} ${kib(largest.size)}; all ${kib(total)}`);
  for (const q of queries) {
    const times = await page.evaluate(([query, rounds]) => {
      const find = [], show = [];
      let results = 0;
      for (let i = 0; i < rounds; ++i) {
        let t = performance.now();
        results = window.CMDPATHS_SEARCH.find(query).results.length;
        find.push(performance.now() - t);
        t = performance.now();
        window.CMDPATHS_SEARCH.show(query);
        document.body.offsetHeight; // the layout of the results too
        show.push(performance.now() - t);
      }
      return {find, show, results};
    }, [q, ROUNDS]);
    console.log(`  ${JSON.stringify(q).padEnd(22)} ${String(times.results).padStart(6)} results: ` +
                `find ${median(times.find).toFixed(2)} ms (slowest ${Math.max(...times.find).toFixed(2)}), ` +
                `find and show ${median(times.show).toFixed(2)} ms (slowest ${Math.max(...times.show).toFixed(2)})`);
  }
  const pageStart = Date.now();
  await page.goto(pathToFileURL(path.join(dir, largest.f)).href, {waitUntil: "load"});
  console.log(`  ${largest.f} loaded in ${Date.now() - pageStart} ms`);
  await page.context().close();
}
await browser.close();
