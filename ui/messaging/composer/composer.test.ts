import { afterEach, describe, expect, it, vi } from "vitest";
import type { Message } from "../../api/records";
import type { SendMessageBody } from "../../api/endpoints";
import { MemoryStorage } from "../../test/memoryStorage";
import { createClientStore } from "../../state/store";
import { fakeResponse, json } from "../../api/fakeFetch.fixture";
import { createComposer, type ComposerDeps } from "./composer";
import { createUploader } from "./upload";
import { HELP_TEXT } from "./content";
import { counter } from "./text";
import { keyAction } from "./keys";
import { suggestionQuery, suggestionsFor } from "./suggestions";

function message(id: string, content: string, extra: Partial<Message> = {}): Message {
  return {
    id,
    channel_id: "c1",
    author_id: "u1",
    content,
    reply_to_message_id: null,
    attachments: [],
    created_at: "2026-01-02T03:04:05Z",
    updated_at: null,
    deleted_at: null,
    ...extra,
  };
}

function setup(over: Partial<ComposerDeps> = {}) {
  const storage = new MemoryStorage();
  let clock = 100_000;
  // The active channel's list lives in a client store, with its one upsert rule.
  const client = createClientStore({
    persistent: new MemoryStorage(),
    perWindow: new MemoryStorage(),
  });
  let active: string | null = "c1";
  let nextId = 0;
  const sent: SendMessageBody[] = [];
  const deps: ComposerDeps = {
    storage,
    now: () => clock,
    token: () => "tok",
    activeChannelId: () => active,
    username: () => "anna",
    messages: () => client.getState().messages,
    upsertMessage: (m) => client.getState().upsertMessage(m),
    sendMessage: vi.fn(async (_t, channelId, body: SendMessageBody) => {
      sent.push(body);
      return message(`m${++nextId}`, body.content, { channel_id: channelId });
    }),
    sendTyping: vi.fn(async () => undefined),
    upload: vi.fn(async (_f: Blob, name: string) => `http://svc/uploads/${name}`),
    files: {
      newId: () => `f${++nextId}`,
      refer: (file) => `blob:local/${(file as File).name}`,
      release: vi.fn(),
    },
    sendFailed: vi.fn(),
    keepLocalViews: vi.fn(),
    recordEmoji: vi.fn(),
    ...over,
  };
  const composer = createComposer(deps);
  composer.openChannel("c1");
  return {
    composer,
    deps,
    storage,
    sent,
    tick: (ms: number): unknown => (clock += ms),
    setMessages: (list: Message[]) => client.getState().setMessages(list),
    messages: () => client.getState().messages,
    activate: (id: string | null) => {
      active = id;
      composer.openChannel(id);
    },
  };
}

const file = (name: string, type = "") => new File(["x"], name, { type });

describe("drafts", () => {
  it("switching A to B and back restores A and never writes A's text under B", () => {
    const t = setup();
    t.composer.setText("hello A");
    t.activate("c2");
    expect(t.composer.store.getState().text).toBe("");
    expect(t.storage.getItem("zelvo_draft_c2")).toBeNull();
    t.activate("c1");
    expect(t.composer.store.getState().text).toBe("hello A");
    expect(t.storage.getItem("zelvo_draft_c1")).toBe("hello A");
    expect(t.storage.getItem("zelvo_draft_c2")).toBeNull();
  });

  it("a blank text removes the draft, and a send clears it", async () => {
    const t = setup();
    t.composer.setText("x");
    t.composer.setText("   ");
    expect(t.storage.getItem("zelvo_draft_c1")).toBeNull();
    t.composer.setText("send me");
    await t.composer.send();
    expect(t.storage.getItem("zelvo_draft_c1")).toBeNull();
    expect(t.composer.store.getState().text).toBe("");
  });

  it("keeps line breaks typed with Shift+Enter in the draft", () => {
    const t = setup();
    t.composer.setText("```\nconst a = 1;\n```");
    t.activate("c2");
    t.activate("c1");
    expect(t.composer.store.getState().text).toBe("```\nconst a = 1;\n```");
    expect(t.storage.getItem("zelvo_draft_c1")).toBe("```\nconst a = 1;\n```");
  });
});

describe("reply and forward targets", () => {
  it("changing channel clears the reply target and keeps the forward target", () => {
    const t = setup();
    t.setMessages([message("m1", "one"), message("m2", "two")]);
    t.composer.setReplyTarget("m1");
    t.composer.setForwardTarget("m2");
    t.activate("c2");
    t.setMessages([]);
    expect(t.composer.store.getState()).toMatchObject({
      replyTargetId: null,
      forwardTargetId: "m2",
    });
    expect(t.composer.forwardTarget()).toEqual({ content: "two" });
    t.activate(null);
    expect(t.composer.store.getState().forwardTargetId).toBeNull();
  });

  it("forwards into another channel, quoting the message as it was chosen, then lets go", async () => {
    const t = setup();
    t.setMessages([message("m2", "из первого канала")]);
    t.composer.setForwardTarget("m2");
    t.activate("c2");
    t.setMessages([message("x1", "другой канал", { channel_id: "c2" })]);
    expect(t.composer.canSend()).toBe(true);
    t.composer.setText("смотри");
    await t.composer.send();
    expect(t.deps.sendMessage).toHaveBeenCalledWith("tok", "c2", expect.anything());
    expect(t.sent[0].content).toBe("Пересланное сообщение:\n\n> из первого канала\n\nсмотри");
    expect(t.composer.store.getState()).toMatchObject({
      forwardTargetId: null,
      forwardContent: null,
    });
    expect(t.composer.forwardTarget()).toBeUndefined();
  });

  it("asks for the focus each time a target is set, not when one is cleared", () => {
    const t = setup();
    t.setMessages([message("m1", "one")]);
    const focus = () => t.composer.store.getState().focusRequest;
    t.composer.setReplyTarget("m1");
    expect(focus()).toBe(1);
    t.composer.setReplyTarget("m1");
    expect(focus()).toBe(2);
    t.composer.setForwardTarget("m1");
    expect(focus()).toBe(3);
    t.composer.setReplyTarget(null);
    t.composer.setForwardTarget(null);
    expect(focus()).toBe(3);
  });
});

describe("counter and send enablement", () => {
  it.each([
    ["\u200b\u200b", "2/4000 · нет видимых символов", "normal", false],
    ["a".repeat(3200), "3200/4000 · близко к лимиту", "warning", true],
    ["a".repeat(4001), "4001/4000 · лимит превышен", "error", false],
    ["hi", "2/4000", "normal", true],
  ])("%#: counter and send", (text, line, level, sendable) => {
    const t = setup();
    t.composer.setText(text);
    expect(counter(text)).toEqual({ text: line, level });
    expect(t.composer.canSend()).toBe(sendable);
  });

  it("the input keeps at most 4,001 characters", () => {
    const t = setup();
    t.composer.setText("b".repeat(5000));
    expect(t.composer.store.getState().text).toHaveLength(4001);
  });

  it("a send that may not start makes no request", async () => {
    const t = setup();
    t.composer.setText("\u200b");
    await t.composer.send();
    expect(t.deps.sendMessage).not.toHaveBeenCalled();
  });
});

describe("send content", () => {
  it("files only: the names after Файлы:", async () => {
    const t = setup();
    t.composer.addFiles([file("a.png", "image/png"), file("b.txt")]);
    await t.composer.send();
    expect(t.sent[0].content).toBe("Файлы: a.png, b.txt");
    expect(t.sent[0].attachments).toEqual([
      {
        file_name: "a.png",
        content_type: "image/png",
        size_bytes: 1,
        storage_url: "http://svc/uploads/a.png",
        kind: "image",
      },
      {
        file_name: "b.txt",
        content_type: "application/octet-stream",
        size_bytes: 1,
        storage_url: "http://svc/uploads/b.txt",
        kind: "file",
      },
    ]);
  });

  it("uploaded files carry the service's address", async () => {
    const t = setup({ upload: vi.fn(async (_f, name) => `http://svc/api/v1/uploads/${name}`) });
    t.composer.addFiles([file("a.png", "image/png")]);
    await t.composer.send();
    expect(t.sent[0].attachments[0].storage_url).toBe("http://svc/api/v1/uploads/a.png");
  });

  it("a ten-line forward with no own text quotes the first eight lines", async () => {
    const t = setup();
    const lines = Array.from({ length: 10 }, (_, i) => `line ${i + 1}`);
    t.setMessages([message("m9", lines.join("\n"))]);
    t.composer.setForwardTarget("m9");
    expect(t.composer.canSend()).toBe(true);
    await t.composer.send();
    const quote = lines
      .slice(0, 8)
      .map((l) => "> " + l)
      .join("\n");
    expect(t.sent[0].content).toBe("Пересланное сообщение:\n\n" + quote);
  });

  it.each([
    ["/help", null, HELP_TEXT],
    ["/shrug", null, "¯\\_(ツ)_/¯"],
    ["/spoiler   secret  ", null, "||secret||"],
    ["/spoiler     ", null, "/spoiler"],
    ["/me  waves ", null, "*anna waves*"],
    ["@silent hi", null, "@silent hi"],
    ["/help", "fwd", "Пересланное сообщение:\n\n> quoted\n\n/help"],
  ])("%s (forward %s)", async (text, forward, content) => {
    const t = setup();
    t.setMessages([message("fwd", "quoted")]);
    t.composer.setForwardTarget(forward);
    t.composer.setText(text);
    await t.composer.send();
    expect(t.sent[0].content).toBe(content);
  });

  it("invisible characters are removed before sending", async () => {
    const t = setup();
    t.composer.setText("\u200b\u00adhi\u2060\ufeff \u202e");
    await t.composer.send();
    expect(t.sent[0].content).toBe("hi");
  });
});

describe("after a send", () => {
  it("adds the returned message unless the live copy came first", async () => {
    const t = setup();
    t.composer.setText("one");
    await t.composer.send();
    expect(t.messages().map((m) => m.content)).toEqual(["one"]);

    const live = message("m7", "two");
    t.deps.sendMessage = vi.fn(async () => {
      t.setMessages([...t.messages(), live]);
      return live;
    });
    t.composer.setText("two");
    await t.composer.send();
    expect(t.messages().map((m) => m.id)).toEqual(["m1", "m7"]);
  });

  it("keeps local views with spoiler marks when the record has no files", async () => {
    const t = setup();
    t.composer.addFiles([file("a.png", "image/png"), file("b.png", "image/png")]);
    const [first] = t.composer.store.getState().pending;
    t.composer.toggleSpoiler(first.id);
    await t.composer.send();
    const [, views] = vi.mocked(t.deps.keepLocalViews).mock.calls[0];
    expect(views.map((v) => [v.name, v.spoiler, v.url])).toEqual([
      ["a.png", true, "blob:local/a.png"],
      ["b.png", false, "blob:local/b.png"],
    ]);
    expect(t.composer.store.getState().pending).toEqual([]);
  });

  it("a failed send keeps text, files and targets and says why", async () => {
    const refusal = new Error("Медленный режим: следующее сообщение можно отправить через 9 с");
    const t = setup({ sendMessage: vi.fn(async () => Promise.reject(refusal)) });
    t.setMessages([message("r", "reply to me")]);
    t.composer.setReplyTarget("r");
    t.composer.addFiles([file("a.txt")]);
    t.composer.setText("keep");
    await t.composer.send();
    expect(t.composer.store.getState()).toMatchObject({
      text: "keep",
      replyTargetId: "r",
      sending: false,
    });
    expect(t.composer.store.getState().pending).toHaveLength(1);
    expect(t.storage.getItem("zelvo_draft_c1")).toBe("keep");
    expect(t.deps.sendFailed).toHaveBeenCalledExactlyOnceWith(refusal);
  });

  it("a file uploaded on a failed try is not uploaded again", async () => {
    const tooLarge = new Error("Файл слишком большой: можно загрузить не больше 8 МБ");
    const upload = vi.fn(async (_f: Blob, name: string) => {
      if (name === "big.bin") throw tooLarge;
      return `http://svc/api/v1/uploads/${name}`;
    });
    const t = setup({ upload });
    t.composer.addFiles([file("a.png", "image/png"), file("big.bin")]);
    await t.composer.send();
    expect(t.deps.sendFailed).toHaveBeenCalledWith(tooLarge);
    expect(t.sent).toEqual([]);

    const big = t.composer.store.getState().pending.find((p) => p.name === "big.bin")!;
    t.composer.removeFile(big.id);
    await t.composer.send();
    expect(upload.mock.calls.map(([, name]) => name)).toEqual(["a.png", "big.bin"]);
    expect(t.sent[0].attachments.map((a) => a.storage_url)).toEqual([
      "http://svc/api/v1/uploads/a.png",
    ]);
  });

  it("sends the reply target", async () => {
    const t = setup();
    t.setMessages([message("r", "x")]);
    t.composer.setReplyTarget("r");
    t.composer.setText("yes");
    await t.composer.send();
    expect(t.sent[0].reply_to_message_id).toBe("r");
    expect(t.composer.store.getState().replyTargetId).toBeNull();
  });
});

describe("typing notices", () => {
  afterEach(() => vi.useRealTimers());

  it("at most one every 3 s, and the first keystroke after a send notifies at once", async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const t = setup({ now: () => Date.now() });
    t.tick = (ms: number) => vi.advanceTimersByTime(ms);
    for (let i = 1; i <= 10; i++) {
      t.composer.setText("a".repeat(i));
      t.tick(500);
    }
    // Keystrokes at 0, 500, …, 4,500 ms: notices at 0 and 3,000.
    expect(t.deps.sendTyping).toHaveBeenCalledTimes(2);
    t.composer.setText("   ");
    t.tick(3_000);
    expect(t.deps.sendTyping).toHaveBeenCalledTimes(2);
    t.composer.setText("hello");
    expect(t.deps.sendTyping).toHaveBeenCalledTimes(3);
    await t.composer.send();
    t.composer.setText("n");
    expect(t.deps.sendTyping).toHaveBeenCalledTimes(4);
  });

  it("a failed notice is ignored", async () => {
    const t = setup({ sendTyping: vi.fn(async () => Promise.reject(new Error("x"))) });
    t.composer.setText("a");
    await Promise.resolve();
    expect(t.composer.store.getState().text).toBe("a");
  });
});

describe("emoji suggestions", () => {
  it.each([
    [":a", null],
    ["a:ab", null],
    [" :ab", "ab"],
    [":sm", "sm"],
    ["x :a+-_9", "a+-_9"],
    [":ab ", null],
  ])("%j → %s", (text, query) => {
    expect(suggestionQuery(text)).toBe(query);
  });

  it("offers up to 8 and accepting replaces the colon and name", () => {
    const t = setup();
    t.composer.setText("hi :sm");
    const { suggestions } = t.composer.store.getState();
    expect(suggestions.length).toBeGreaterThan(0);
    expect(suggestions.length).toBeLessThanOrEqual(8);
    expect(suggestionsFor(" :a")).toEqual([]);
    t.composer.acceptSuggestion(suggestions[0]);
    expect(t.composer.store.getState().text).toBe("hi " + suggestions[0]);
    expect(t.composer.store.getState().suggestions).toEqual([]);
    expect(t.deps.recordEmoji).toHaveBeenCalledWith(suggestions[0]);
  });
});

describe("pending files", () => {
  it("12 dropped files keep 10; 3 more onto a full tray add none", () => {
    const t = setup();
    t.composer.addFiles(Array.from({ length: 12 }, (_, i) => file(`f${i}.txt`)));
    expect(t.composer.store.getState().pending.map((p) => p.name)).toEqual(
      Array.from({ length: 10 }, (_, i) => `f${i}.txt`),
    );
    t.composer.addFiles([file("x"), file("y"), file("z")]);
    expect(t.composer.store.getState().pending).toHaveLength(10);
  });

  it("removing a file releases its reference", () => {
    const t = setup();
    t.composer.addFiles([file("a.txt")]);
    const [entry] = t.composer.store.getState().pending;
    t.composer.removeFile(entry.id);
    expect(t.deps.files.release).toHaveBeenCalledWith("blob:local/a.txt");
    expect(t.composer.store.getState().pending).toEqual([]);
  });
});

describe("while a send is in flight", () => {
  /** A send whose answer comes when the test says. */
  function slowSend(t: ReturnType<typeof setup>) {
    let answer: () => void = () => undefined;
    t.deps.sendMessage = vi.fn(
      (_t, channelId, body: SendMessageBody) =>
        new Promise<Message>((resolve) => {
          answer = () => resolve(message("m-slow", body.content, { channel_id: channelId }));
        }),
    );
    // Answers once the request has gone out (after the uploads step).
    return async () => {
      await vi.waitFor(() => expect(t.deps.sendMessage).toHaveBeenCalled());
      answer();
    };
  }

  it.each([
    ["more typed after the sent text stays", "первое", "первое и второе", "и второе"],
    ["a field left as it was is cleared", "первое", "первое", ""],
    ["a rewritten field stays whole", "первое", "совсем другое", "совсем другое"],
  ])("%s", async (_name, sent, typedMeanwhile, left) => {
    const t = setup();
    const answer = slowSend(t);
    t.composer.setText(sent);
    const sending = t.composer.send();
    t.composer.setText(typedMeanwhile);
    await answer();
    await sending;
    expect(t.composer.store.getState().text).toBe(left);
    expect(t.storage.getItem("zelvo_draft_c1")).toBe(left === "" ? null : left);
  });

  it("a reply target chosen meanwhile stays for the next message", async () => {
    const t = setup();
    t.setMessages([message("r1", "старое"), message("r2", "новое")]);
    const answer = slowSend(t);
    t.composer.setReplyTarget("r1");
    t.composer.setText("ответ");
    const sending = t.composer.send();
    t.composer.setReplyTarget("r2");
    await answer();
    await sending;
    expect(t.composer.store.getState().replyTargetId).toBe("r2");
  });
});

describe("targets and files that cannot be sent", () => {
  it("a forward target deleted live no longer allows an empty send", async () => {
    const t = setup();
    t.setMessages([message("fwd", "цитата")]);
    t.composer.setForwardTarget("fwd");
    expect(t.composer.canSend()).toBe(true);
    t.setMessages([]);
    expect(t.composer.canSend()).toBe(false);
    await t.composer.send();
    expect(t.deps.sendMessage).not.toHaveBeenCalled();
  });

  it("a refused upload is an error: nothing is sent and the file stays", async () => {
    const refused = new Error("HTTP 404");
    const t = setup({ upload: vi.fn(async () => Promise.reject(refused)) });
    t.composer.addFiles([file("a.png", "image/png")]);
    await t.composer.send();
    expect(t.deps.sendMessage).not.toHaveBeenCalled();
    expect(t.deps.sendFailed).toHaveBeenCalledExactlyOnceWith(refused);
    expect(t.composer.store.getState().pending).toHaveLength(1);
  });
});

describe("uploading", () => {
  it.each([
    [404, null, "HTTP 404"],
    [405, null, "HTTP 405"],
    [413, { error: { message: "Файл слишком большой" } }, "Файл слишком большой"],
  ])("a service answering %i refuses the file with %j", async (status, body, text) => {
    const upload = createUploader("http://svc/api/v1", async () =>
      fakeResponse({ status, body: body === null ? "" : JSON.stringify(body) }),
    );
    await expect(upload(new Blob(["x"]), "a.png", "tok")).rejects.toThrow(text);
  });

  it("resolves the service's path against the service", async () => {
    const upload = createUploader("http://svc/api/v1", async () =>
      fakeResponse(json({ storage_url: "/uploads/abc" })),
    );
    await expect(upload(new Blob(["x"]), "a.png", "tok")).resolves.toBe("http://svc/uploads/abc");
  });
});

describe("keys in the field", () => {
  const key = (k: string, shiftKey = false, isComposing = false) => ({
    key: k,
    shiftKey,
    isComposing,
  });
  it.each([
    ["Enter sends", key("Enter"), false, "send"],
    ["Shift+Enter starts a new line", key("Enter", true), false, "type"],
    ["Enter confirming an input method's character", key("Enter", false, true), false, "type"],
    ["Enter takes the first suggestion", key("Enter"), true, "accept-suggestion"],
    ["Tab takes the first suggestion", key("Tab"), true, "accept-suggestion"],
    ["Shift+Enter starts a new line over suggestions", key("Enter", true), true, "type"],
    ["Escape closes the suggestions", key("Escape"), true, "clear-suggestions"],
    ["Tab without suggestions moves on", key("Tab"), false, "type"],
    ["a letter is typed", key("a"), false, "type"],
  ])("%s", (_name, event, suggestions, action) => {
    expect(keyAction(event, suggestions)).toBe(action);
  });
});
