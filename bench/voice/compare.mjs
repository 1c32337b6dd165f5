// Tuning aid (not part of make bench): the media server's CPU with 8 people in a call
// (3 talking), for several server settings side by side. The same browsers leave the
// call, the media server is started again with the next variant on the same ports, they
// join again, and after a settling time its CPU is read from /proc over a window.
// Variants rotate each round, so a drift of the machine's load spreads over all of them.
//
// usage: node bench/voice/compare.mjs BUILD VARIANTS.json
//        (env: ROUNDS, WINDOW_MS, SETTLE_MS, MEDIA_NICE)
// VARIANTS.json: [{"name": "…", "flags": [livekit-server flags…], "env": {…}, "pprof": port}]
// where "pprof", with "--debug_handler.port" of the same port among the flags, saves a CPU
// profile of each window to /tmp/media/NAME-ROUND.pprof (go tool pprof reads it).
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { setPriority } from "node:os";
import { resolve } from "node:path";
import { startMediaServer } from "../../e2e/media-server.mjs";
import { forwardingLoad, joinCall, leaveCall, openChannel, sleep, startCall } from "./call.mjs";

const build = resolve(process.argv[2] ?? "build");
const variants = JSON.parse(readFileSync(process.argv[3], "utf8"));
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const WINDOW_MS = Number(process.env.WINDOW_MS ?? 10_000);
const SETTLE_MS = Number(process.env.SETTLE_MS ?? 5_000);
const PEOPLE = 8;

async function main() {
  let address = null; // the first server's ports and keys, which every variant takes over
  const startMedia = async (variant) => {
    const started = await startMediaServer({
      build,
      udpPorts: [46000, 46199],
      flags: variant.flags,
      env: variant.env,
      reuse: address,
    });
    address ??= started;
    // The machine is shared: at a raised priority the server handles each packet when
    // it arrives, as it would on a quiet machine, instead of in the batches a starved
    // process sees (which hide the cost of waking up for every packet).
    for (const task of readdirSync(`/proc/${started.process.pid}/task`))
      setPriority(Number(task), Number(process.env.MEDIA_NICE ?? -10));
    return started;
  };
  let media = await startMedia(variants[0]);
  let call;
  try {
    call = await startCall({
      build,
      media,
      people: PEOPLE,
      prefix: "cmp",
      talks: (i) => i <= 1 || i === PEOPLE - 1,
    });
    const { pages } = call;
    const samples = new Map(variants.map((v) => [v.name, []]));
    let joined = false;
    for (let round = 0; round < ROUNDS; round++) {
      const order = variants.map((_, k) => variants[(k + round) % variants.length]);
      for (const variant of order) {
        if (joined) {
          for (const page of pages) await leaveCall(page);
          await media.stop();
          media = await startMedia(variant);
          // A page that was in a call with the previous server does not join the next
          // one reliably: each variant starts from freshly loaded pages.
          for (const page of pages) await openChannel(page);
        }
        for (const page of pages) await joinCall(page);
        joined = true;
        await sleep(SETTLE_MS);
        const profile = variant.pprof
          ? fetch(
              `http://127.0.0.1:${variant.pprof}/debug/pprof/profile?seconds=${WINDOW_MS / 1000}`,
            )
              .then((r) => r.arrayBuffer())
              .then((b) =>
                writeFileSync(`/tmp/media/${variant.name}-${round}.pprof`, Buffer.from(b)),
              )
          : null;
        const { percent, streams } = await forwardingLoad(pages, media.process.pid, WINDOW_MS);
        await profile;
        const perStream = percent / Math.max(streams, 1);
        samples.get(variant.name).push(perStream);
        console.log(
          `round ${round + 1} ${variant.name.padEnd(24)} ${percent.toFixed(2)} % of a core, ${streams} streams flowing, ${perStream.toFixed(3)} %/stream`,
        );
      }
    }
    console.log("\nper stream, median (all samples):");
    for (const [name, xs] of samples) {
      const sorted = [...xs].sort((a, b) => a - b);
      console.log(
        `${name.padEnd(24)} ${sorted[Math.floor(sorted.length / 2)].toFixed(3)}  (${xs.map((x) => x.toFixed(3)).join(", ")})`,
      );
    }
  } finally {
    await call?.close();
    await media?.stop();
  }
}

await main();
