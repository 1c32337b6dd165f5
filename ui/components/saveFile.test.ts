import { afterEach, describe, expect, it, vi } from "vitest";
import { downloadFile } from "./saveFile";

describe("downloadFile", () => {
  afterEach(() => vi.unstubAllGlobals());

  /** Records the download links clicked in the document. */
  function watchDownloads() {
    const saved: { name: string; href: string }[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      saved.push({ name: this.download, href: this.href });
    });
    return { saved, restore: () => click.mockRestore() };
  }

  it("fetches the bytes and offers them under the file's own name", async () => {
    const fetch = vi.fn(async () => new Response("данные", { status: 200 }));
    vi.stubGlobal("fetch", fetch);
    const open = vi.fn();
    const downloads = watchDownloads();
    await downloadFile("http://127.0.0.1:8787/uploads/7/отчёт.pdf", "отчёт.pdf", open);
    downloads.restore();
    expect(fetch).toHaveBeenCalledWith("http://127.0.0.1:8787/uploads/7/отчёт.pdf");
    expect(downloads.saved).toHaveLength(1);
    expect(downloads.saved[0].name).toBe("отчёт.pdf");
    expect(downloads.saved[0].href).toMatch(/^blob:/);
    expect(open).not.toHaveBeenCalled();
  });

  it.each([
    ["an error status", async () => new Response("нет", { status: 404 })],
    [
      "no answer",
      async () => {
        throw new TypeError("Failed to fetch");
      },
    ],
  ])("opens the address as before after %s", async (_case, answer) => {
    vi.stubGlobal("fetch", vi.fn(answer));
    const open = vi.fn();
    const downloads = watchDownloads();
    await downloadFile("http://127.0.0.1:8787/uploads/7/a.bin", "a.bin", open);
    downloads.restore();
    expect(downloads.saved).toHaveLength(0);
    expect(open).toHaveBeenCalledWith("http://127.0.0.1:8787/uploads/7/a.bin");
  });
});
