/**
 * What the interface's built files cost to load, gzip-compressed as the service sends
 * them: the first screen (the entry script with everything it imports statically) and
 * the main window (that plus the signed-in screens' files the entry fetches at once).
 * Parts fetched only when opened (dialogs, overlays, pickers, voice) are counted apart.
 *
 *   node bench/ui/bundle.mjs <build> <ui dist> [<ui dist to compare>]
 */
import { readFileSync, readdirSync, mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";

const [build = "build", dist = "ui/dist", peerDist] = process.argv.slice(2);

/** The files a script or style sheet imports statically, and those it fetches later. */
function imports(dir, file) {
  const code = readFileSync(join(dir, file), "utf8");
  const named = (re) => [...code.matchAll(re)].map((m) => join("assets", m[1].replace(/^\.\//, "")));
  return {
    static: named(/(?:^|[;}\s])import\s*(?:[\w${},*\s]+from\s*)?["'`](\.\/[^"'`]+)["'`]/g),
    dynamic: named(/import\(\s*["'`](\.\/[^"'`]+)["'`]\s*\)/g),
  };
}

/** Every file reached from `roots` through static imports, with the style sheets beside. */
function closure(dir, roots) {
  const seen = new Set();
  const visit = (file) => {
    if (seen.has(file)) return;
    seen.add(file);
    if (file.endsWith(".js")) for (const next of imports(dir, file).static) visit(next);
  };
  roots.forEach(visit);
  return seen;
}

const gzipped = (dir, files) =>
  [...files].reduce((sum, f) => sum + gzipSync(readFileSync(join(dir, f)), { level: 9 }).length, 0);

function measure(dir) {
  const html = readFileSync(join(dir, "index.html"), "utf8");
  const entry = [...html.matchAll(/<script[^>]+src="\/([^"]+)"/g)].map((m) => m[1]);
  const sheets = [...html.matchAll(/<link[^>]+rel="stylesheet"[^>]+href="\/([^"]+)"/g)].map(
    (m) => m[1],
  );
  const first = closure(dir, entry);
  // The entry fetches the signed-in screens' files at once (not when a part opens): the
  // dynamic imports written in its own code.
  const atStart = entry.flatMap((f) => imports(dir, f).dynamic);
  const main = closure(dir, [...entry, ...atStart]);
  const js = (set) => [...set].filter((f) => f.endsWith(".js"));
  const all = readdirSync(join(dir, "assets")).map((f) => join("assets", f));
  const later = all.filter((f) => f.endsWith(".js") && !main.has(f));
  // Style sheets of the files loaded: Vite puts each chunk's sheet beside it.
  const cssOf = (set) =>
    all.filter((f) => f.endsWith(".css") && js(set).some((j) => sameStem(j, f)));
  return {
    firstJs: gzipped(dir, js(first)),
    firstCss: gzipped(dir, [...sheets, ...cssOf(first)].filter(unique())),
    mainJs: gzipped(dir, js(main)),
    laterJs: gzipped(dir, later),
    laterFiles: later.length,
  };
}

const stem = (f) => f.replace(/^assets\//, "").replace(/-[\w-]{8}\.(js|css)$/, "");
const sameStem = (a, b) => stem(a) === stem(b);
const unique = () => {
  const seen = new Set();
  return (x) => !seen.has(x) && seen.add(x);
};

const ours = measure(resolve(dist));
const peer = peerDist ? measure(resolve(peerDist)) : null;
const kb = (bytes) => Math.round(bytes / 102.4) / 10;
const row = (goal, key, target, met) => {
  const value = kb(ours[key]);
  const other = peer ? kb(peer[key]) : null;
  return {
    goal,
    ours: value,
    peer: other,
    unit: "KB",
    ratio: other ? Math.round((value / other) * 100) / 100 : null,
    target,
    met,
  };
};
const rows = [
  row("first screen's JS (gzip)", "firstJs", "information", true),
  row("main window's JS before its first paint (gzip)", "mainJs", "information", true),
  row("JS fetched only when a part opens (gzip)", "laterJs", "information", true),
];
const out = resolve(build, "bench", "results");
mkdirSync(out, { recursive: true });
writeFileSync(join(out, "bundle.json"), JSON.stringify({ rows }, null, 2) + "\n");
console.table(rows.map(({ goal, ours, peer, unit }) => ({ goal, ours, peer, unit })));
