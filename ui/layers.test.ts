// @vitest-environment node
/**
 * The layers hold through the lint: each case lints one import as if it stood in a file
 * of the given folder (the file need not exist).
 */
import { ESLint } from "eslint";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const root = fileURLToPath(new URL("..", import.meta.url));
const eslint = new ESLint({ cwd: root });

async function importErrors(file: string, from: string): Promise<string[]> {
  const code = `import { x } from "${from}";\nexport const y = x;\n`;
  const [result] = await eslint.lintText(code, { filePath: `${root}/${file}` });
  return result.messages.filter((m) => m.ruleId === "no-restricted-imports").map((m) => m.message);
}

describe("import layers", () => {
  it.each<[string, string, string, boolean]>([
    [
      "a feature importing another sideways",
      "ui/servers/sideways.ts",
      "../messaging/ChatPanel",
      false,
    ],
    ["a feature deeper down, sideways", "ui/messaging/view/x.ts", "../../unread/tracking", false],
    ["the unread feature reaching into servers", "ui/unread/x.ts", "../servers/actions", false],
    ["a feature importing a screen", "ui/servers/x.ts", "../screens/main/MainView", false],
    ["the state importing a feature", "ui/state/realtime/x.ts", "../../unread/tracking", false],
    ["the service access importing the state", "ui/api/x.ts", "../state/store", false],
    ["a shared component importing the state", "ui/components/x.ts", "../state/store", false],
    ["a feature importing the library store", "ui/servers/x.ts", "zustand", false],
    ["a feature importing the state", "ui/servers/x.ts", "../state/store", true],
    ["a feature importing its own module", "ui/messaging/view/x.ts", "../composer/composer", true],
    ["a screen composing two features", "ui/screens/main/x.ts", "../../unread/tracking", true],
    ["the state importing its own slices", "ui/state/x.ts", "./slices/unread", true],
    ["the state building on the library", "ui/state/x.ts", "zustand", true],
    ["a test fixture from anywhere", "ui/api/x.test.ts", "../test/memoryStorage", true],
  ])("%s: %s imports %s → allowed %s", async (_name, file, from, allowed) => {
    const errors = await importErrors(file, from);
    expect(errors.length === 0).toBe(allowed);
  });
});
