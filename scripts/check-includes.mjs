#!/usr/bin/env node
// Two checks over the back end's #include lines (src/):
//  1. Layers: a module includes only its own headers and those of the modules
//     it links (tavizo_module(NAME DEPS ...) in CMakeLists.txt, followed
//     through every library it names), so no include is missing its build edge.
//  2. Cycles: a source and its header count as one unit (db/backup.cpp and
//     db/backup.hpp are "db/backup"); no units may include each other round in
//     a circle.
// Prints each finding and exits 1 if there is one.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join, relative } from "node:path";

const root = new URL("..", import.meta.url).pathname;
const src = join(root, "src");

// ---- the modules' link edges, from the CMake files
function cmakeText() {
  let text = readFileSync(join(root, "CMakeLists.txt"), "utf8");
  for (const extra of ["src/desktop/CMakeLists.txt"]) {
    try {
      text += "\n" + readFileSync(join(root, extra), "utf8");
    } catch {}
  }
  return text.replace(/#.*$/gm, "");
}

function linkGraph(text) {
  const vars = new Map();
  for (const m of text.matchAll(/\bset\(\s*(\w+)\s+([^)]*)\)/g)) vars.set(m[1], m[2].trim().split(/\s+/));
  const expand = (words) => words.flatMap((w) => (/^\$\{(\w+)\}$/.test(w) ? vars.get(w.slice(2, -1)) ?? [] : [w]));
  const links = new Map();
  const add = (target, words) => {
    const list = links.get(target) ?? [];
    list.push(...expand(words).filter((w) => w.startsWith("tavizo_")));
    links.set(target, list);
  };
  for (const m of text.matchAll(/\btavizo_module\(\s*(\w+)([^)]*)\)/g)) {
    const words = m[2].trim().split(/\s+/).filter(Boolean);
    add(`tavizo_${m[1]}`, words[0] === "DEPS" ? words.slice(1) : []);
  }
  for (const m of text.matchAll(/\btarget_link_libraries\(\s*(\w+)\s+([^)]*)\)/g)) {
    add(m[1], m[2].trim().split(/\s+/).filter((w) => !/^(PUBLIC|PRIVATE|INTERFACE)$/.test(w)));
  }
  return links;
}

// Libraries that stand for single headers of another module (a header-only
// part, linked by modules that may see that header and nothing else of it).
function headerGrants(text) {
  const grants = new Map();
  for (const m of text.matchAll(/\bset_target_properties\(\s*(\w+)\s+PROPERTIES\s+TAVIZO_HEADERS\s+"([^"]*)"\s*\)/g)) {
    grants.set(m[1], m[2].trim().split(/\s+/));
  }
  return grants;
}

function reachable(links, start) {
  const seen = new Set([start]);
  const todo = [start];
  while (todo.length) {
    for (const next of links.get(todo.pop()) ?? []) {
      if (!seen.has(next)) {
        seen.add(next);
        todo.push(next);
      }
    }
  }
  return seen;
}

// ---- the sources and their includes
function walk(dir, out = []) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) walk(path, out);
    else if (/\.(cpp|hpp|h|c)$/.test(name)) out.push(relative(src, path));
  }
  return out;
}

const files = walk(src);
const known = new Set(files);
const includes = new Map(
  files.map((f) => [
    f,
    [...readFileSync(join(src, f), "utf8").matchAll(/^\s*#\s*include\s+"([^"]+)"/gm)]
      .map((m) => m[1])
      .filter((inc) => known.has(inc)),
  ]),
);

const findings = [];
const moduleOf = (file) => file.split("/")[0];

// 1. layers
const cmake = cmakeText();
const links = linkGraph(cmake);
const grants = headerGrants(cmake);
for (const [file, list] of includes) {
  const own = moduleOf(file);
  if (!links.has(`tavizo_${own}`)) continue;  // main.cpp and the like
  const allowed = reachable(links, `tavizo_${own}`);
  const headers = new Set([...allowed].flatMap((target) => grants.get(target) ?? []));
  for (const inc of list) {
    const other = moduleOf(inc);
    if (other !== own && !allowed.has(`tavizo_${other}`) && !headers.has(inc)) {
      findings.push(`layer: src/${file} includes ${inc}, but tavizo_${own} does not link tavizo_${other}`);
    }
  }
}

// 2. cycles between units (Tarjan's strongly connected components)
const unitOf = (file) => file.replace(/\.(cpp|hpp|h|c)$/, "");
const edges = new Map();
for (const [file, list] of includes) {
  const from = unitOf(file);
  const set = edges.get(from) ?? new Set();
  for (const inc of list) if (unitOf(inc) !== from) set.add(unitOf(inc));
  edges.set(from, set);
}
let counter = 0;
const index = new Map();
const low = new Map();
const stack = [];
const onStack = new Set();
function strong(v) {
  index.set(v, counter);
  low.set(v, counter++);
  stack.push(v);
  onStack.add(v);
  for (const w of edges.get(v) ?? []) {
    if (!index.has(w)) {
      strong(w);
      low.set(v, Math.min(low.get(v), low.get(w)));
    } else if (onStack.has(w)) {
      low.set(v, Math.min(low.get(v), index.get(w)));
    }
  }
  if (low.get(v) === index.get(v)) {
    const component = [];
    let w;
    do {
      w = stack.pop();
      onStack.delete(w);
      component.push(w);
    } while (w !== v);
    if (component.length > 1) findings.push(`cycle: ${component.sort().join(" <-> ")}`);
  }
}
for (const v of edges.keys()) if (!index.has(v)) strong(v);

for (const f of findings) console.log(f);
if (findings.length) {
  console.log(`check-includes: ${findings.length} finding(s)`);
  process.exit(1);
}
console.log(`check-includes: ${files.length} files, no missing build edge, no include cycle`);
