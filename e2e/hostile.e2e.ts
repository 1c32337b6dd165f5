/**
 * A hostile client against the real zelvo-server: each case is a request the way an
 * attacker or a careless network would send it, with the answer the service must give.
 */
import { Socket } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { newAccount, serviceCall, type Account } from "./accounts";
import { listen, rawGet, rawRequest, startCaptured, type CapturedService } from "./hostile-client";
import { startService, type RunningService } from "./service";

interface Call {
  status: number;
  headers: Headers;
  body: { error?: { message?: string } } & Record<string, unknown>;
}

async function call(
  base: string,
  method: string,
  path: string,
  body?: unknown,
  token?: string,
): Promise<Call> {
  const res = await fetch(`${base}/api/v1${path}`, {
    method,
    headers: {
      "Content-Type": "application/json",
      ...(token ? { Authorization: `Bearer ${token}` } : {}),
    },
    body: typeof body === "string" ? body : body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await res.text();
  let parsed: Call["body"] = {};
  try {
    parsed = text ? JSON.parse(text) : {};
  } catch {
    // not JSON: left empty
  }
  return { status: res.status, headers: res.headers, body: parsed };
}

let service: RunningService;
let port: number;

beforeAll(async () => {
  service = await startService();
  port = Number(new URL(service.url).port);
});

afterAll(async () => {
  await service?.stop();
});

describe("the interface route serves only the interface's own files", () => {
  const cases: [string, () => string][] = [
    ["a double slash", () => "//etc/passwd"],
    ["an encoded slash", () => "/%2fetc%2fpasswd"],
    ["encoded dots and slashes", () => "/assets/..%2f..%2f..%2fetc%2fpasswd"],
    ["the data folder's journal", () => `/${service.dataDir}/zelvo.sqlite3-wal`],
    ["the data folder's database", () => `/%2f${service.dataDir.slice(1)}/zelvo.sqlite3`],
    ["a dot segment", () => "/./index.html"],
  ];
  it.each(cases)("%s is not found", async (_why, target) => {
    const answer = await rawGet(port, target());
    expect(answer.status).toBe(404);
    expect(answer.body).not.toContain("root:");
    expect(answer.body).not.toContain("SQLite");
  });

  it("still answers the interface's routes with its page", async () => {
    for (const target of ["/", "/channels/1/2"]) {
      const answer = await rawGet(port, target);
      expect(answer.status).toBe(200);
      expect(answer.headers["content-type"]).toContain("text/html");
    }
  });
});

describe("sessions and their realtime connections", () => {
  it("a logout closes the open connection with 4001, and its token opens no other", async () => {
    const anna = await newAccount(service.url, "anna");
    const { status, listener } = await listen(port, anna.accessToken);
    expect(status).toBe(101);
    expect(
      (await call(service.url, "POST", "/auth/logout", { refresh_token: anna.refreshToken }))
        .status,
    ).toBe(204);
    expect(await listener.closed).toBe(4001);
    expect((await listen(port, anna.accessToken)).status).toBe(401);
  });

  it("a password change closes the other sessions' connections and keeps this one", async () => {
    const boris = await newAccount(service.url, "boris");
    const other = await call(service.url, "POST", "/auth/login", {
      email: boris.email,
      password: "пароль-надёжный-1",
    });
    const here = await listen(port, boris.accessToken);
    const there = await listen(port, String(other.body.access_token));
    const changed = await call(
      service.url,
      "PATCH",
      "/auth/password",
      { current_password: "пароль-надёжный-1", new_password: "пароль-новый-2" },
      boris.accessToken,
    );
    expect(changed.status).toBe(204);
    expect(await there.listener.closed).toBe(4001);
    expect(here.listener.socket.destroyed).toBe(false);
    here.listener.socket.destroy();
  });

  it("a renewal whose answer was lost can be asked again and gets the same pair", async () => {
    const carl = await newAccount(service.url, "carl");
    const first = await call(service.url, "POST", "/auth/refresh", {
      refresh_token: carl.refreshToken,
    });
    const again = await call(service.url, "POST", "/auth/refresh", {
      refresh_token: carl.refreshToken,
    });
    expect(first.status).toBe(200);
    expect(again.body).toEqual(first.body);
  });
});

describe("guessing and discovery", () => {
  let dana: Account;
  beforeAll(async () => {
    dana = await newAccount(service.url, "dana");
  });

  it("wrong passwords end in 429 with the wait in the text and in Retry-After", async () => {
    for (let i = 0; i < 5; i++) {
      const wrong = await call(service.url, "POST", "/auth/login", {
        email: dana.email,
        password: `guess-${i}`,
      });
      expect(wrong.status).toBe(401);
    }
    const refused = await call(service.url, "POST", "/auth/login", {
      email: dana.email,
      password: "guess",
    });
    expect(refused.status).toBe(429);
    const seconds = refused.headers.get("retry-after");
    expect(Number(seconds)).toBeGreaterThan(0);
    expect(refused.body.error?.message).toBe(
      `Слишком много попыток. Повторите через ${seconds} с.`,
    );
  });

  it("registering a taken address answers as for a free one", async () => {
    const body = (email: string) => ({
      username: "mallory",
      email,
      password: "пароль-надёжный-9",
      accepted_terms: true,
    });
    const taken = await call(service.url, "POST", "/auth/register", body(dana.email));
    const free = await call(
      service.url,
      "POST",
      "/auth/register",
      body(`free.${Date.now()}@example.test`),
    );
    expect(taken.status).toBe(free.status);
    expect(Object.keys(taken.body)).toEqual(Object.keys(free.body));
  });

  it("codes cannot be resent without end", async () => {
    const email = `resend.${Date.now()}@example.test`;
    await call(service.url, "POST", "/auth/register", {
      username: "erin",
      email,
      password: "пароль-надёжный-1",
      accepted_terms: true,
    });
    const statuses: number[] = [];
    for (let i = 0; i < 3; i++)
      statuses.push((await call(service.url, "POST", "/auth/email/resend", { email })).status);
    expect(statuses).toEqual([200, 200, 429]);
  });

  it("a stranger sees no live status, a co-member does", async () => {
    const owner = await newAccount(service.url, "fedor");
    const stranger = await newAccount(service.url, "gleb");
    const online = await listen(port, owner.accessToken);
    const server = await serviceCall<{ id: string }>(
      service.url,
      "POST",
      "/servers",
      owner.accessToken,
      { name: "Клуб" },
    );
    const member = await newAccount(service.url, "hana");
    const invite = await serviceCall<{ code: string }>(
      service.url,
      "POST",
      `/servers/${server.id}/invites`,
      owner.accessToken,
      {},
    );
    await serviceCall(
      service.url,
      "POST",
      `/invites/${encodeURIComponent(invite.code)}/join`,
      member.accessToken,
    );
    const seen = async (token?: string) =>
      (await call(service.url, "GET", `/users/${owner.id}`, undefined, token)).body.status;
    expect(await seen()).toBe("offline");
    expect(await seen(stranger.accessToken)).toBe("offline");
    expect(await seen(member.accessToken)).toBe("online");
    online.listener.socket.destroy();
  });
});

describe("bodies, ids and roles", () => {
  let owner: Account;
  let serverId: string;
  let channelId: string;
  beforeAll(async () => {
    owner = await newAccount(service.url, "ivan");
    serverId = (
      await serviceCall<{ id: string }>(service.url, "POST", "/servers", owner.accessToken, {
        name: "Штаб",
      })
    ).id;
    const channels = await serviceCall<{ id: string }[]>(
      service.url,
      "GET",
      `/servers/${serverId}/channels`,
      owner.accessToken,
    );
    channelId = channels[0].id;
  });

  const bodies: [string, () => string, number][] = [
    ["deeply nested JSON", () => "[".repeat(100_000) + "]".repeat(100_000), 400],
    ["a JSON body over the limit", () => JSON.stringify({ email: "x".repeat(300 * 1024) }), 413],
  ];
  it.each(bodies)("%s is refused before it is parsed", async (_why, body, status) => {
    const answer = await call(service.url, "POST", "/auth/login", body());
    expect(answer.status).toBe(status);
  });

  it("a deleted message's id is not given to the next one", async () => {
    const send = (content: string) =>
      serviceCall<{ id: string }>(
        service.url,
        "POST",
        `/channels/${channelId}/messages`,
        owner.accessToken,
        {
          content,
          client_nonce: crypto.randomUUID(),
          reply_to_message_id: null,
          attachments: [],
        },
      );
    const first = await send("раз");
    await serviceCall(service.url, "DELETE", `/messages/${first.id}`, owner.accessToken);
    expect((await send("два")).id).not.toBe(first.id);
  });

  it("a role that guards a channel is not deleted", async () => {
    const role = await serviceCall<{ id: string }>(
      service.url,
      "POST",
      `/servers/${serverId}/roles`,
      owner.accessToken,
      { name: "Совет" },
    );
    await serviceCall(service.url, "POST", `/servers/${serverId}/channels`, owner.accessToken, {
      name: "совет",
      channel_type: "text",
      allowed_role_id: role.id,
    });
    const refused = await call(
      service.url,
      "DELETE",
      `/servers/${serverId}/roles/${role.id}`,
      undefined,
      owner.accessToken,
    );
    expect(refused.status).toBe(409);
  });
});

describe("history and search", () => {
  let owner: Account;
  let stranger: Account;
  let channelId: string;
  let otherChannelId: string;
  let messageId: string;
  beforeAll(async () => {
    owner = await newAccount(service.url, "lena");
    stranger = await newAccount(service.url, "mark");
    const channelOf = async (account: Account) => {
      const server = await serviceCall<{ id: string }>(
        service.url,
        "POST",
        "/servers",
        account.accessToken,
        { name: "Архив" },
      );
      const channels = await serviceCall<{ id: string }[]>(
        service.url,
        "GET",
        `/servers/${server.id}/channels`,
        account.accessToken,
      );
      return channels[0].id;
    };
    channelId = await channelOf(owner);
    otherChannelId = await channelOf(stranger);
    const send = (content: string) =>
      serviceCall<{ id: string }>(
        service.url,
        "POST",
        `/channels/${channelId}/messages`,
        owner.accessToken,
        { content, client_nonce: crypto.randomUUID(), reply_to_message_id: null, attachments: [] },
      );
    await send("первое сообщение");
    messageId = (await send("второе сообщение")).id;
  });

  const search = (q: string, extra = "") =>
    `/channels/${channelId}/messages/search?q=${encodeURIComponent(q)}${extra}`;
  const asOwner = () => owner.accessToken;
  const asStranger = () => stranger.accessToken;
  // [why, path, caller, status, messages found when answered]
  const cases: [string, () => string, () => string, number, number?][] = [
    [
      "query syntax in the search text",
      () => search('"сообщ" OR "x" NEAR(a b) col:*'),
      asOwner,
      200,
      0,
    ],
    ["a column filter in the search text", () => search("content:сообщ"), asOwner, 200, 0],
    ["an unbalanced quote and brackets", () => search('сообщ" (( {'), asOwner, 200, 2],
    ["a search text over 200 characters", () => search("я".repeat(201)), asOwner, 400],
    ["a search text of many words", () => search("а ".repeat(50)), asOwner, 400],
    ["a blank search text", () => search("   "), asOwner, 400],
    ["a huge search page", () => search("сообщ", "&limit=1000000"), asOwner, 400],
    [
      "a negative history page",
      () => `/channels/${channelId}/messages?before=${messageId}&limit=-5`,
      asOwner,
      400,
    ],
    [
      "an exponent as a page size",
      () => `/channels/${channelId}/messages?around=${messageId}&limit=1e9`,
      asOwner,
      400,
    ],
    [
      "another channel's message as the anchor",
      () => `/channels/${otherChannelId}/messages?around=${messageId}`,
      asStranger,
      404,
    ],
    ["a stranger's search in a channel", () => search("сообщ"), asStranger, 404],
    ["a search in a server not joined", () => "/servers/1/messages/search?q=x", asStranger, 404],
  ];
  it.each(cases)("%s is answered without harm", async (_why, path, token, status, found) => {
    const answer = await call(service.url, "GET", path(), undefined, token());
    expect(answer.status).toBe(status);
    if (found === undefined) expect(typeof answer.body.error?.message).toBe("string");
    else expect(answer.body.messages).toHaveLength(found);
  });

  it("the search text is matched as words, whatever it holds", async () => {
    const found = await call(service.url, "GET", search('сообщ"'), undefined, owner.accessToken);
    expect((found.body.messages as { id: string }[]).map((m) => m.id)[0]).toBe(messageId);
  });
});

describe("requests that cannot be read", () => {
  const login = "POST /api/v1/auth/login HTTP/1.1\r\nHost: x\r\n";
  const cases: [string, string, number][] = [
    ["not HTTP at all", "HELLO\r\n\r\n", 400],
    ["an unknown transfer coding", `${login}Transfer-Encoding: gzip\r\n\r\nxxxx`, 400],
    ["a target too long", `GET /${"a".repeat(9000)} HTTP/1.1\r\nHost: x\r\n\r\n`, 414],
    ["headers too large", `GET / HTTP/1.1\r\nHost: x\r\nX-Big: ${"a".repeat(40_000)}\r\n\r\n`, 431],
  ];
  it.each(cases)("%s is answered, then the connection closed", async (_why, bytes, status) => {
    const answer = await rawRequest(port, bytes);
    expect(answer.status).toBe(status);
    expect(answer.headers.connection).toBe("close");
  });
});

describe("a service of its own", () => {
  let own: CapturedService;
  beforeAll(async () => {
    own = await startCaptured(64);
  });
  afterAll(async () => {
    await own?.stop();
  });

  it("keeps upload names out of its log", async () => {
    const jenny = await newAccount(own.url, "jenny");
    const res = await fetch(`${own.url}/api/v1/uploads`, {
      method: "POST",
      headers: {
        Authorization: `Bearer ${jenny.accessToken}`,
        "Content-Type": "text/plain",
        "X-File-Name": "a.txt",
      },
      body: "секрет",
    });
    const { storage_url: address } = (await res.json()) as { storage_url: string };
    expect((await fetch(`${own.url}${address}`)).status).toBe(200);
    const name = address.split("/").pop() ?? "";
    expect(name.length).toBeGreaterThan(20);
    expect(own.log()).toContain("/api/v1/uploads/***");
    expect(own.log()).not.toContain(name);
  });

  it("out of descriptors, pauses accepting without spinning and recovers", async () => {
    const sockets = await Promise.all(
      Array.from(
        { length: 90 },
        () =>
          new Promise<Socket>((done) => {
            const s = new Socket();
            s.on("error", () => {});
            s.connect(own.port, "127.0.0.1", () => done(s));
            setTimeout(() => done(s), 2_000);
          }),
      ),
    );
    await new Promise((r) => setTimeout(r, 300));
    const before = own.cpuSeconds();
    await new Promise((r) => setTimeout(r, 1_000));
    expect(own.cpuSeconds() - before).toBeLessThan(0.3);
    expect(own.log().split("accept_paused").length - 1).toBe(1);
    for (const s of sockets) s.destroy();
    const deadline = Date.now() + 5_000;
    let status = 0;
    while (Date.now() < deadline && status !== 200) {
      status = await fetch(`${own.url}/api/v1/client/bootstrap`).then(
        (r) => r.status,
        () => 0,
      );
      if (status !== 200) await new Promise((r) => setTimeout(r, 100));
    }
    expect(status).toBe(200);
  });

  it("on SIGTERM closes realtime connections with 1001", async () => {
    const kim = await newAccount(own.url, "kim");
    const { listener } = await listen(own.port, kim.accessToken);
    own.child.kill("SIGTERM");
    expect(await listener.closed).toBe(1001);
  });
});
