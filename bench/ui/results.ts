/** The rows of one comparison, written where `make bench` gathers them into one table. */
import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";

export interface ResultRow {
  goal: string;
  ours: number;
  peer: number | null;
  unit: string;
  ratio: number | null;
  target: string;
  met: boolean;
}

export function writeResults(name: string, rows: ResultRow[]): string {
  const dir = resolve(
    import.meta.dirname,
    "..",
    "..",
    process.env.ZELVO_BUILD_DIR ?? "build",
    "bench",
    "results",
  );
  mkdirSync(dir, { recursive: true });
  const file = join(dir, `${name}.json`);
  writeFileSync(file, JSON.stringify({ rows }, null, 2) + "\n");
  console.table(
    rows.map(({ goal, ours, unit, target, met }) => ({ goal, ours, unit, target, met })),
  );
  return file;
}

export const median = (values: number[]): number => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

export const round1 = (value: number): number => Math.round(value * 10) / 10;
