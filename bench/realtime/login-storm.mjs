// A login storm in its own process, so that its own work does not slow the readers of
// the fan-out benchmark: CONCURRENCY loops signing in over and over with the given
// accounts until killed. Prints the number of answered sign-ins when it gets SIGTERM.
//
// usage: node login-storm.mjs PORT CONCURRENCY EMAIL:PASSWORD…
import { Agent, request } from "node:http";

const [port, concurrency, ...accounts] = process.argv.slice(2);
const agent = new Agent({ keepAlive: true, maxSockets: Number(concurrency) });
let answered = 0;
let failed = 0;

function login(email, password) {
  return new Promise((resolve) => {
    const text = JSON.stringify({ email, password });
    const req = request(
      {
        host: "127.0.0.1",
        port: Number(port),
        method: "POST",
        path: "/api/v1/auth/login",
        headers: { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(text) },
        agent,
      },
      (res) => {
        res.resume();
        res.on("end", () => {
          if (res.statusCode === 200) answered++;
          else failed++;
          resolve();
        });
      },
    );
    req.on("error", () => {
      failed++;
      resolve();
    });
    req.end(text);
  });
}

async function loop(k) {
  for (let i = k; ; i++) {
    const [email, password] = accounts[i % accounts.length].split(":");
    await login(email, password);
  }
}

process.on("SIGTERM", () => {
  process.stdout.write(JSON.stringify({ answered, failed }) + "\n", () => process.exit(0));
});
for (let k = 0; k < Number(concurrency); k++) void loop(k);
