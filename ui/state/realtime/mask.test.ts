import { describe, expect, it } from "vitest";
import { maskToken, maskTokenIn } from "./mask";

describe("token masking", () => {
  it.each([
    ["wss://zelvo.app/ws?token=abc.def", "wss://zelvo.app/ws?token=***"],
    ["ws://h/ws?token=a%2Fb&v=2", "ws://h/ws?token=***&v=2"],
    ["ws://h/ws?v=2&token=x", "ws://h/ws?v=2&token=***"],
    ["ws://h/ws?token=", "ws://h/ws?token=***"],
    ["ws://h/ws", "ws://h/ws"],
  ])("%s → %s", (address, masked) => {
    expect(maskToken(address)).toBe(masked);
  });

  it("masks a token quoted inside a platform message and keeps the rest", () => {
    expect(maskTokenIn("The URL 'ws://h/ws?token=abc' is invalid.")).toBe(
      "The URL 'ws://h/ws?token=***' is invalid.",
    );
  });
});
