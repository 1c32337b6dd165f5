// Voice benchmark: how long a join takes from the click to the call being up, with one
// and with seven people already in the channel, and the media server's CPU for each
// audio stream it forwards while eight people talk. Everything runs on this machine:
// LiveKit's server, zelvo-server, and Chromium users with fake microphones. Run it in a
// closed network namespace (scripts/bench does, through scripts/in-media-netns).
//
// usage: node bench/voice/join.mjs [build-dir]   (env: VOICE_BENCH_PEOPLE, default 8)
import { resolve } from "node:path";
import { startMediaServer } from "../../e2e/media-server.mjs";
import { row, writeResults } from "../realtime/results.mjs";
import { cpuSeconds, forwardingLoad, joinCall, leaveCall, sleep, startCall } from "./call.mjs";

const build = resolve(process.argv[2] ?? "build");
const PEOPLE = Number(process.env.VOICE_BENCH_PEOPLE ?? 8);
const ROUNDS = 3; // joins measured per size, the median reported
// The CPU is read over two windows of 10 s, both printed to show how steady it is; the
// row is their mean. The settling time lets the last join's own work end first.
const CPU_WINDOW_MS = 10_000;
const SETTLE_MS = 5_000; // after the last join, before the CPU windows

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const media = await startMediaServer({ build, udpPorts: [46000, 46199] });
  let call;
  try {
    // Three people talk (the two of the small call and the one who joins the big one);
    // the others sit in the call muted, so eight browsers fit on a small machine.
    const talks = (i) => i <= 1 || i === PEOPLE - 1;
    call = await startCall({ build, media, people: PEOPLE, prefix: "bench", talks });
    const { pages } = call;

    // The first join also loads the media client library; measure warm joins only.
    await joinCall(pages[1]);
    await leaveCall(pages[1]);

    await joinCall(pages[0]);
    const intoOne = [];
    for (let r = 0; r < ROUNDS; r++) {
      intoOne.push(await joinCall(pages[1]));
      await leaveCall(pages[1]);
    }
    for (const page of pages.slice(1, PEOPLE - 1)) await joinCall(page);
    const last = pages[PEOPLE - 1];
    await joinCall(last);
    await leaveCall(last);
    const intoMany = [];
    for (let r = 0; r < ROUNDS; r++) {
      intoMany.push(await joinCall(last));
      if (r < ROUNDS - 1) await leaveCall(last);
    }

    // Each talking microphone reaches the PEOPLE - 1 others through the server.
    const expected = pages.filter((_, i) => talks(i)).length * (PEOPLE - 1);
    // The server's CPU second by second from the last join on, printed to show how long
    // a join's own work lasts.
    const pid = media.process.pid;
    const trace = [];
    let seconds = cpuSeconds(pid);
    const tracer = setInterval(() => {
      const now = cpuSeconds(pid);
      trace.push(Math.round((now - seconds) * 100));
      seconds = now;
    }, 1000);
    await sleep(SETTLE_MS);
    const windows = [];
    for (let w = 0; w < 2; w++) windows.push(await forwardingLoad(pages, pid, CPU_WINDOW_MS));
    clearInterval(tracer);
    console.log(
      `media server CPU per second after the last join (% of a core): ${trace.join(" ")}`,
    );
    // Every stream counts only when it flowed in both windows.
    const streams = Math.min(...windows.map((w) => w.streams));
    const perStream = windows.map((w) => w.percent / Math.max(w.streams, 1));
    console.log(
      `per stream in each ${CPU_WINDOW_MS / 1000} s window: ${perStream.map((p) => p.toFixed(3)).join(", ")} % of a core`,
    );
    const percentPerStream = (perStream[0] + perStream[1]) / 2;

    const joinTwo = median(intoOne);
    const joinMany = median(intoMany);
    const rows = [
      row(
        "voice join, click to connected, 2 people",
        Math.round(joinTwo),
        null,
        "ms",
        "< 1500 ms",
        joinTwo < 1500,
      ),
      row(
        `voice join, click to connected, ${PEOPLE} people`,
        Math.round(joinMany),
        null,
        "ms",
        "< 2500 ms",
        joinMany < 2500,
      ),
      row(
        `media server CPU per forwarded audio stream, ${(2 * CPU_WINDOW_MS) / 1000} s of a settled ${PEOPLE}-person call (${streams} of ${expected} streams flowing)`,
        Number(percentPerStream.toFixed(3)),
        null,
        "% of a core",
        "< 0.5 % of a core",
        streams === expected && percentPerStream < 0.5,
      ),
    ];
    for (const r of rows) console.log(`${r.goal}: ${r.ours} ${r.unit} (target ${r.target})`);
    writeResults(build, "voice", rows);
  } finally {
    await call?.close();
    await media.stop();
  }
}

await main();
