import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";

// Components reach the store through our own modules, never the library itself.
const ZUSTAND = { name: "zustand", message: "Use the store modules under ui/state." };

/**
 * The interface's layers: `api` ← `state` ← features ← `screens`. `components`, `host`
 * and `test` (fixtures) sit beside `api` for everyone. A feature never imports another:
 * the screen that shows both passes what one needs from the other.
 */
const FEATURES = ["messaging", "servers", "unread", "home", "voice", "presence", "settings"];
FEATURES.push("support", "announcements");
FEATURES.push("notifications", "activity");
const BELOW_STATE = ["api", "components", "host"];

/** A relative import that climbs into one of `folders` at the top of ui/. */
const into = (folders) => `^(\\.\\./)+(${folders.join("|")})(/|$)`;

function layer({ forbidden = [], zustand = false, why = "" } = {}) {
  return [
    "error",
    {
      paths: zustand ? [] : [ZUSTAND],
      patterns: forbidden.length
        ? [{ regex: into(forbidden), message: why || "This layer may not import that folder." }]
        : [],
    },
  ];
}

function layers() {
  const featureRules = FEATURES.map((feature) => ({
    files: [`ui/${feature}/**`],
    rules: {
      "no-restricted-imports": layer({
        forbidden: [...FEATURES.filter((f) => f !== feature), "screens"],
        why: "Features never import each other or the screens; the screens pass what is needed.",
      }),
    },
  }));
  return [
    {
      files: ["ui/api/**"],
      rules: {
        "no-restricted-imports": layer({
          forbidden: ["state", "components", "host", ...FEATURES, "screens"],
          why: "The service access imports nothing of the client above it.",
        }),
      },
    },
    ...BELOW_STATE.filter((f) => f !== "api").map((folder) => ({
      files: [`ui/${folder}/**`],
      rules: {
        "no-restricted-imports": layer({
          forbidden: ["state", ...FEATURES, "screens"],
          why: "Shared components and the host access know nothing of the state or features.",
        }),
      },
    })),
    {
      files: ["ui/state/**"],
      rules: {
        "no-restricted-imports": layer({
          zustand: true,
          forbidden: [...FEATURES, "screens"],
          why: "The state knows no feature: features plug in (plugRealtimeEffect, frameHooks).",
        }),
      },
    },
    ...featureRules,
  ];
}

export default tseslint.config(
  { ignores: ["ui/dist/**", "node_modules/**", "build/**", "host/**", "server/**"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["**/*.{ts,tsx,mjs,js}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      "@typescript-eslint/consistent-type-imports": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
      // Focused or disabled tests never land.
      "no-restricted-properties": [
        "error",
        { object: "it", property: "only" },
        { object: "describe", property: "only" },
        { object: "test", property: "only" },
        { object: "it", property: "skip" },
        { object: "describe", property: "skip" },
        { object: "test", property: "skip" },
      ],
      "no-restricted-imports": ["error", { paths: [ZUSTAND], patterns: [] }],
    },
  },
  ...layers(),
);
