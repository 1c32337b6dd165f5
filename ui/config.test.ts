import { describe, expect, it } from "vitest";
import { realtimeBase, resolveServiceOrigin } from "./config";

describe("build-time service address", () => {
  it.each<[string, boolean, string | undefined, string]>([
    ["https://zelvo.app", false, "http://127.0.0.1:9000", "https://zelvo.app"],
    ["https://zelvo.app/", true, "zelvo://localhost", "https://zelvo.app"],
    ["https://zelvo.app", true, "http://127.0.0.1:9000", "http://127.0.0.1:9000"],
    ["https://zelvo.app", true, undefined, "https://zelvo.app"],
  ])("fixed %s, same origin %s, page %s → %s", (fixed, sameOrigin, page, expected) => {
    expect(resolveServiceOrigin(fixed, sameOrigin, page)).toBe(expected);
  });

  it.each([
    ["https://zelvo.app", "wss://zelvo.app/ws"],
    ["http://127.0.0.1:8787", "ws://127.0.0.1:8787/ws"],
  ])("derives the realtime address of %s by its scheme", (origin, expected) => {
    expect(realtimeBase(origin)).toBe(expected);
  });
});
