/**
 * The built interface in Debian's Chromium with the service answered from fixtures, so
 * the message view can be measured and looked at without a running service.
 */
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join } from "node:path";
import type { Page } from "playwright-core";

// Another build of the interface can be measured in the same way (before and after a change).
const DIST = process.env.ZELVO_BENCH_UI_DIR
  ? `${process.env.ZELVO_BENCH_UI_DIR.replace(/\/$/, "")}/`
  : new URL("../ui/dist/", import.meta.url).pathname;
export const ORIGIN = "http://zelvo.test";

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
};

const SAMPLES = [
  "Привет! **Жирный**, *курсив*, ~~зачёркнутый~~ и `код`.",
  "@silent тихое напоминание про https://example.com/docs/start",
  "> цитата из прошлого\n- пункт один\n- пункт два",
  "||спойлер|| и [ссылка](https://zelvo.example/a) рядом",
  "```ts\nconst answer = 42;\n```",
  "# Заголовок\nобычный текст после заголовка",
  "Короткое сообщение",
];

/** `count` messages of mixed markup in one channel, oldest first. */
export function fixtureMessages(channelId: string, count: number) {
  return Array.from({ length: count }, (_, i) => ({
    id: `${channelId}-m${i}`,
    channel_id: channelId,
    author_id: i % 3 === 0 ? "me" : `u${i % 5}`,
    content: SAMPLES[i % SAMPLES.length],
    reply_to_message_id: i % 11 === 5 ? `${channelId}-m${i - 1}` : null,
    attachments:
      i % 13 === 7
        ? [
            {
              id: `a${i}`,
              file_name: "notes.txt",
              content_type: "text/plain",
              size_bytes: 2048,
              storage_url: "https://files.example/notes.txt",
            },
          ]
        : [],
    created_at: new Date(Date.UTC(2026, 11, 16, 9, 0, i)).toISOString(),
    updated_at: i % 9 === 4 ? new Date(Date.UTC(2026, 11, 16, 10)).toISOString() : null,
    deleted_at: null,
  }));
}

const channel = (id: string, name: string, extra = {}) => ({
  id,
  server_id: "s1",
  name,
  channel_type: "text",
  position: 0,
  topic: null,
  slowmode_seconds: 0,
  is_nsfw: false,
  allowed_role_id: null,
  ...extra,
});

interface Answer {
  status: number;
  body: Buffer | string;
  type: string;
}

const json = (value: unknown): Answer => ({
  status: 200,
  body: JSON.stringify(value),
  type: "application/json",
});

/** What the service (or the file server) answers for `path`. */
async function answerFor(path: string, messages: Record<string, unknown[]>): Promise<Answer> {
  if (!path.startsWith("/api/")) {
    const file = path === "/" ? "index.html" : path.slice(1);
    try {
      const body = await readFile(join(DIST, file));
      return { status: 200, body, type: TYPES[extname(file)] ?? "application/octet-stream" };
    } catch {
      return { status: 404, body: "", type: "text/plain" };
    }
  }
  const api = path.replace("/api/v1", "");
  if (api === "/users/@me")
    return json({
      id: "me",
      username: "anna",
      discriminator: "0001",
      email: "a@x",
      avatar_url: null,
      banner_url: null,
      bio: null,
    });
  if (api === "/servers")
    return json([
      {
        id: "s1",
        name: "Зельво",
        description: null,
        icon_url: null,
        banner_url: null,
        owner_id: "me",
      },
    ]);
  if (api === "/servers/s1/channels")
    return json([
      channel("c1", "general", { topic: "Главный канал сервера", slowmode_seconds: 30 }),
      channel("c2", "random"),
    ]);
  if (api === "/servers/s1/members/@me") return json({ nickname: "Аня", avatar_url: null });
  const list = /^\/channels\/(c\d)\/messages$/.exec(api);
  if (list) return json([...messages[list[1]]].reverse());
  if (api === "/client/bootstrap") return json({ announcements: [], feature_flags: {} });
  return json([]);
}

const twoChannels = (perChannel: number): Record<string, unknown[]> => ({
  c1: fixtureMessages("c1", perChannel),
  c2: fixtureMessages("c2", perChannel),
});

/** The page starts signed in, with the server and its first channel open. */
export const openFirstChannel = (page: Page) =>
  page.addInitScript(() => {
    localStorage.setItem("zelvo_session", JSON.stringify({ accessToken: "a", refreshToken: "r" }));
    localStorage.setItem("zelvo_active_server_id", "s1");
    localStorage.setItem("zelvo_active_channel_id", "c1");
  });

/** Serves the built files and answers the service's reads for one server with two channels. */
export async function serveFixtures(page: Page, perChannel: number): Promise<void> {
  const messages = twoChannels(perChannel);
  await page.route(`${ORIGIN}/**`, async (route) => {
    const answer = await answerFor(new URL(route.request().url()).pathname, messages);
    return route.fulfill({ status: answer.status, body: answer.body, contentType: answer.type });
  });
  await openFirstChannel(page);
}

/**
 * The same answers from a local HTTP server, for measurements: a channel's messages each
 * ask for their reactions, and a thousand requests through the driver would time the
 * driver rather than the page.
 */
export async function fixtureServer(
  perChannel: number,
): Promise<{ origin: string; close(): Promise<void> }> {
  const messages = twoChannels(perChannel);
  const server = createServer((req, res) => {
    void answerFor(new URL(req.url ?? "/", "http://fixture").pathname, messages).then((a) => {
      res.writeHead(a.status, { "Content-Type": a.type });
      res.end(a.body);
    });
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((done) => server.close(() => done())),
  };
}
