import { afterEach } from "vitest";
import { cleanup } from "@testing-library/react";

// Test files may share a worker and its document: each starts with empty storage.
globalThis.localStorage?.clear();
globalThis.sessionStorage?.clear();

afterEach(() => {
  cleanup();
  globalThis.localStorage?.clear();
  globalThis.sessionStorage?.clear();
});
