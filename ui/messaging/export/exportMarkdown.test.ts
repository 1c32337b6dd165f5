import { describe, expect, it } from "vitest";
import type { Message } from "../../api/records";
import { exportFileName, exportMarkdown } from "./exportMarkdown";

const msg = (id: string, author: string, content: string, at: string): Message => ({
  id,
  channel_id: "c",
  author_id: author,
  content,
  reply_to_message_id: null,
  attachments: [],
  created_at: at,
  updated_at: null,
  deleted_at: null,
});

describe("channel export", () => {
  const now = new Date(Date.UTC(2026, 11, 16, 23, 59, 58, 7));

  it("writes the heading, the instant and one block per message", () => {
    const text = exportMarkdown({
      channelName: "общий",
      messages: [
        msg("1", "me", "**hi**\nsecond line", "2026-12-16T10:00:00.000Z"),
        msg("2", "u-42", "@silent psst", "2026-12-16T10:01:00.000Z"),
      ],
      authorName: (id) => (id === "me" ? "Анна" : "Борис"),
      now,
    });
    expect(text).toBe(
      "# общий\n\nЭкспортировано из Зельво: 2026-12-16T23:59:58.007Z\n\n" +
        "## Анна - 2026-12-16T10:00:00.000Z\n\n**hi**\nsecond line\n" +
        "\n" +
        "## Борис - 2026-12-16T10:01:00.000Z\n\n@silent psst\n",
    );
  });

  it("an empty channel is only the heading", () => {
    const text = exportMarkdown({
      channelName: "x",
      messages: [],
      authorName: () => "",
      now,
    });
    expect(text).toBe("# x\n\nЭкспортировано из Зельво: 2026-12-16T23:59:58.007Z\n\n");
  });

  it("names the file by the UTC date", () => {
    expect(exportFileName("general", now)).toBe("zelvo-general-2026-12-16.md");
  });
});
