// Writes one benchmark's rows to <build>/bench/results/<name>.json for bench/summary.mjs.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

/**
 * A row: `ours` against `peer` (null when there is none); `met` says whether the target
 * holds. The ratio is ours ÷ peer.
 */
export function row(goal, ours, peer, unit, target, met) {
  const ratio = typeof peer === "number" && peer !== 0 ? ours / peer : null;
  return { goal, ours, peer, unit, ratio, target, met: Boolean(met) };
}

export function writeResults(build, name, rows) {
  const dir = join(build, "bench", "results");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, `${name}.json`), JSON.stringify({ rows }, null, 2) + "\n");
}
