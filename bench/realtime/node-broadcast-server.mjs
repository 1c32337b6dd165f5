// The comparison: a minimal Node.js service that does the visible part of the same work
// (take a message over HTTP, wrap it in the realtime envelope, serialise it once and send
// it to every connected WebSocket) without accounts, storage or access checks.
import { createServer } from "node:http";
import { WebSocketServer } from "ws";

const wss = new WebSocketServer({ noServer: true });
let nextId = 1;

const server = createServer((req, res) => {
  const match = /^\/api\/v1\/channels\/([^/]+)\/messages$/.exec(req.url ?? "");
  if (req.method !== "POST" || !match) {
    res.writeHead(404).end();
    return;
  }
  let body = "";
  req.on("data", (chunk) => (body += chunk));
  req.on("end", () => {
    const sent = JSON.parse(body);
    const message = {
      id: String(nextId++),
      channel_id: match[1],
      author_id: "1",
      content: sent.content,
      reply_to_message_id: null,
      attachments: [],
      created_at: new Date().toISOString(),
      updated_at: null,
      deleted_at: null,
    };
    const frame = JSON.stringify({ op: "message.create", d: { message } });
    for (const client of wss.clients) if (client.readyState === 1) client.send(frame);
    res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(message));
  });
});

server.on("upgrade", (req, socket, head) => {
  wss.handleUpgrade(req, socket, head, (ws) => wss.emit("connection", ws, req));
});

server.listen(0, "127.0.0.1", () => {
  process.stdout.write(
    JSON.stringify({ event: "listening", port: String(server.address().port) }) + "\n",
  );
});
