// The benchmark table: reads every results file a benchmark wrote under
// <build>/bench/results/*.json ({"rows": [{goal, ours, peer, unit, ratio, target, met}]}),
// prints one table (goal, ours, peer, ratio, met) and writes summary.json beside them.
//
// usage: node bench/summary.mjs [build-dir]   exits 0 even when goals are missed: the
// table is a report, not a test.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const build = process.argv[2] ?? "build";
const dir = join(build, "bench", "results");
mkdirSync(dir, { recursive: true });

/** A number shown with about three significant digits. */
export function formatNumber(n) {
  if (n === null || n === undefined || Number.isNaN(n)) return "–";
  const abs = Math.abs(n);
  if (abs >= 100) return n.toFixed(0);
  if (abs >= 10) return n.toFixed(1);
  if (abs >= 1) return n.toFixed(2);
  return n.toPrecision(2);
}

function readRows() {
  const rows = [];
  const problems = [];
  const files = readdirSync(dir)
    .filter((f) => f.endsWith(".json") && f !== "summary.json")
    .sort();
  for (const file of files) {
    try {
      const parsed = JSON.parse(readFileSync(join(dir, file), "utf8"));
      if (!Array.isArray(parsed.rows)) throw new Error("no rows");
      for (const r of parsed.rows) {
        if (typeof r.goal !== "string" || typeof r.ours !== "number")
          throw new Error("a row without goal or ours");
        rows.push({
          source: file.replace(/\.json$/, ""),
          goal: r.goal,
          ours: r.ours,
          peer: typeof r.peer === "number" ? r.peer : null,
          unit: r.unit ?? "",
          ratio:
            typeof r.ratio === "number"
              ? r.ratio
              : typeof r.peer === "number" && r.peer !== 0
                ? r.ours / r.peer
                : null,
          target: r.target ?? "",
          met: r.met === true,
        });
      }
    } catch (error) {
      problems.push(`${file}: ${error.message}`);
    }
  }
  return { rows, problems };
}

function table(rows) {
  const head = ["goal", "ours", "peer", "ratio", "target", "met"];
  const lines = rows.map((r) => [
    r.goal,
    `${formatNumber(r.ours)} ${r.unit}`.trim(),
    r.peer === null ? "–" : `${formatNumber(r.peer)} ${r.unit}`.trim(),
    r.ratio === null ? "–" : `${formatNumber(r.ratio)}×`,
    r.target,
    r.met ? "yes" : "NO",
  ]);
  const widths = head.map((h, i) => Math.max(h.length, ...lines.map((l) => l[i].length)));
  const fmt = (cells) =>
    cells
      .map((c, i) => (i === 0 || i === 4 ? c.padEnd(widths[i]) : c.padStart(widths[i])))
      .join("  ");
  return [fmt(head), widths.map((w) => "-".repeat(w)).join("  "), ...lines.map(fmt)].join("\n");
}

const { rows, problems } = readRows();
console.log("== benchmark summary");
if (rows.length) console.log(table(rows));
else console.log("(no results)");
const met = rows.filter((r) => r.met).length;
console.log(`${met} of ${rows.length} goals met`);
for (const p of problems) console.log(`unreadable results file ${p}`);
writeFileSync(
  join(dir, "summary.json"),
  JSON.stringify({ rows, met, total: rows.length, problems }, null, 2) + "\n",
);
