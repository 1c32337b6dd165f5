import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";

// Each test file starts with empty storage, whatever ran before it in its worker.
globalThis.localStorage?.clear();
globalThis.sessionStorage?.clear();

afterEach(() => {
  cleanup();
  globalThis.localStorage?.clear();
  globalThis.sessionStorage?.clear();
});
