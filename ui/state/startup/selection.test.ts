import { describe, expect, it } from "vitest";
import { chooseScreen, type ScreenInputs } from "./screenChoice";
import { chooseActiveChannel } from "./selection";

describe("screen choice", () => {
  const base: ScreenInputs = {
    signedIn: true,
    hasUser: true,
    serverCount: 2,
    zone: "server",
  };
  it.each([
    [{ signedIn: false }, "signIn"],
    [{ signedIn: false, hasUser: false }, "signIn"],
    [{ hasUser: false }, "loading"],
    [{ hasUser: false, serverCount: 0 }, "loading"],
    [{ serverCount: 0 }, "welcome"],
    [{ serverCount: 0, zone: "settings" as const }, "welcome"],
    [{ serverCount: 0, zone: "home" as const }, "main"],
    [{}, "main"],
    [{ zone: "home" as const }, "main"],
    [{ zone: "settings" as const }, "main"],
  ])("%o → %s", (change, screen) => {
    expect(chooseScreen({ ...base, ...change })).toBe(screen);
  });
});

describe("active channel", () => {
  const cat = (id: string) => ({ id, channel_type: "category" });
  const text = (id: string) => ({ id, channel_type: "text" });
  const voice = (id: string) => ({ id, channel_type: "voice" });
  it.each([
    ["stored text channel stays", [cat("c0"), text("t1"), text("t2")], "t2", "t2"],
    ["stored category → first text", [cat("c0"), voice("v1"), text("t1")], "c0", "t1"],
    ["unknown → first text, not the voice before it", [voice("v1"), text("t1")], "x", "t1"],
    ["voice-only server → first voice", [cat("c0"), voice("v1"), voice("v2")], null, "v1"],
    ["stored voice channel stays", [text("t1"), voice("v1")], "v1", "v1"],
    ["all categories → none", [cat("c0"), cat("c1")], "c0", null],
    ["no channels → none", [], "t1", null],
  ])("channel: %s", (_, channels, current, chosen) => {
    expect(chooseActiveChannel(channels, current)).toBe(chosen);
  });
});
