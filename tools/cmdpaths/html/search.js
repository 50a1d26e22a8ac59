// SPDX-License-Identifier: Apache-2.0
// The catalogue browser's search: every path of every kind, attribute ids
// (hex) and component names, answered as the user types. The query is kept
// in the page's address (index.html?q=...), so that a search can be linked.
// The data (search-index.js) is loaded once and decoded here into one
// lower-cased text of all searchable texts, which one indexOf walks.
(function () {
  "use strict";
  var KINDS = ["cli", "yes", "no", "ro"];
  var FIELDS = 12; // comp, entry, cid, attr, then prefix length and tail of each kind
  var SHOWN = 200;
  var started = performance.now();
  var data = window.CMDPATHS_INDEX;
  var names = {};
  var texts = []; // the searchable texts, in the order of the results
  var owner = []; // per text: an entry's index (>= 0), or -1 - a component's index
  var what = [];  // per text: 0 to 3 a kind of path, 4 the attribute id, 5 a name
  var entries = [];

  data.components.forEach(function (c, i) {
    names[c[0]] = c[1];
    texts.push(c[1]); owner.push(-1 - i); what.push(5);
  });
  // Each path is stored as the length of the part it shares with the path
  // of the same kind of the component's previous entry, and the rest.
  var flat = data.entries, last = [null, null, null, null], lastComp = -1;
  for (var i = 0; i < flat.length; i += FIELDS) {
    var e = {comp: flat[i], entry: flat[i + 1], cid: flat[i + 2], attr: flat[i + 3], paths: []};
    if (e.comp !== lastComp) { last = [null, null, null, null]; lastComp = e.comp; }
    var n = entries.length;
    texts.push(hex(e.attr)); owner.push(n); what.push(4);
    for (var k = 0; k < 4; ++k) {
      var shared = flat[i + 4 + 2 * k], tail = flat[i + 5 + 2 * k];
      var path = shared < 0 ? null : (shared > 0 ? last[k].slice(0, shared) : "") + tail;
      e.paths.push(path);
      if (path !== null) { last[k] = path; texts.push(path); owner.push(n); what.push(k); }
    }
    entries.push(e);
  }
  var SEP = "\u0001"; // display texts hold no control character
  // Lower-cased text by text: a few characters change their length.
  var lowered = texts.map(function (text) { return text.toLowerCase(); });
  var haystack = lowered.join(SEP);
  var starts = new Int32Array(texts.length + 1);
  for (var t = 0, at = 0; t < texts.length; ++t) { starts[t] = at; at += lowered[t].length + 1; }
  lowered = null;
  starts[texts.length] = haystack.length + 1;
  var loadMs = performance.now() - started;

  function hex(attr) { return "0x" + ("0000000" + (attr >>> 0).toString(16)).slice(-8); }

  // The text that holds position `pos` of the haystack (binary search).
  function textAt(pos) {
    var lo = 0, hi = texts.length - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (starts[mid] <= pos) lo = mid; else hi = mid - 1;
    }
    return lo;
  }

  // Every match, grouped into results: a component, or an entry with each
  // of its texts that holds the query; [{owner, hits: [{text, at}]}].
  function find(query) {
    var q = query.toLowerCase(), results = [], count = 0;
    if (q === "" || q.indexOf(SEP) >= 0) return {results: results, count: 0};
    // A query holds no separator, so every match lies inside one text;
    // the next one is looked for from the next text on.
    var pos = haystack.indexOf(q);
    while (pos >= 0) {
      var t = textAt(pos);
      var r = results.length ? results[results.length - 1] : null;
      if (!r || r.owner !== owner[t]) { r = {owner: owner[t], hits: []}; results.push(r); }
      r.hits.push({text: t, at: pos - starts[t]});
      ++count;
      pos = haystack.indexOf(q, starts[t + 1]);
    }
    return {results: results, count: count};
  }

  function el(tag, cls, text) {
    var node = document.createElement(tag);
    if (cls) node.className = cls;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // `text` with the query's match marked; the lower-cased text must keep
  // the positions, else nothing is marked.
  function marked(text, at, length) {
    var span = el("span", "path");
    if (text.toLowerCase().length !== text.length) { span.textContent = text; return span; }
    span.appendChild(document.createTextNode(text.slice(0, at)));
    span.appendChild(el("mark", "", text.slice(at, at + length)));
    span.appendChild(document.createTextNode(text.slice(at + length)));
    return span;
  }

  var input = document.getElementById("q");
  var status = document.getElementById("status");
  var list = document.getElementById("results");

  function show(query) {
    var found = find(query);
    list.textContent = "";
    var shown = found.results.slice(0, SHOWN);
    shown.forEach(function (r) {
      var li = el("li");
      if (r.owner < 0) {
        var c = data.components[-1 - r.owner];
        li.appendChild(el("span", "kind", "name"));
        var hit = r.hits[0];
        var label = marked(c[1], hit.at, query.length);
        if (c[2] === "populated") {
          var a = el("a"); a.href = "component-" + c[0] + ".html"; a.appendChild(label);
          li.appendChild(a);
        } else {
          li.appendChild(label);
        }
        li.appendChild(el("span", "muted", " component " + c[0] + ", " + c[2]));
      } else {
        var e = entries[r.owner];
        var link = el("a", "", names[e.comp] + " entry " + e.entry);
        link.href = "component-" + e.comp + ".html#e" + e.entry;
        li.appendChild(link);
        li.appendChild(el("span", "muted", " cid " + e.cid + ", attr " + hex(e.attr)));
        r.hits.forEach(function (h) {
          if (what[h.text] === 4) return;
          var line = el("div");
          line.appendChild(el("span", "kind", KINDS[what[h.text]]));
          line.appendChild(marked(texts[h.text], h.at, query.length));
          li.appendChild(line);
        });
      }
      list.appendChild(li);
    });
    var results = found.results.length;
    status.textContent = query === "" ? "" :
      results === 0 ? "No match." :
      results + (results === 1 ? " result" : " results") + " (" + found.count +
      (found.count === 1 ? " match" : " matches") + ")" +
      (results > SHOWN ? "; the first " + SHOWN + " are shown." : ".");
    return found;
  }

  function keep(query) {
    var url = location.pathname + (query === "" ? "" : "?q=" + encodeURIComponent(query));
    try { history.replaceState(null, "", url); } catch (ignored) { /* an address that cannot change */ }
  }

  input.addEventListener("input", function () { show(input.value); keep(input.value); });
  document.addEventListener("keydown", function (event) {
    if (event.key === "/" && document.activeElement !== input) { event.preventDefault(); input.focus(); }
  });
  var given = new URLSearchParams(location.search).get("q");
  if (given) { input.value = given; show(given); }
  // For the benchmark and the tests: the search alone, and the time the
  // data took to decode.
  window.CMDPATHS_SEARCH = {find: find, show: show, loadMs: loadMs, texts: texts.length};
})();
