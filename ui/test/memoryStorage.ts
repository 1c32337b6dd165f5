import type { SettingsStorage } from "../state/storage";

/** An in-memory storage for tests; `refuseWrites` makes it behave like a full one. */
export class MemoryStorage implements SettingsStorage {
  readonly items = new Map<string, string>();
  refuseWrites = false;
  writes = 0;

  constructor(initial: Record<string, string> = {}) {
    for (const [key, value] of Object.entries(initial)) this.items.set(key, value);
  }

  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    this.writes += 1;
    if (this.refuseWrites)
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    this.items.set(key, value);
  }

  keys(): string[] {
    return [...this.items.keys()];
  }

  removeItem(key: string): void {
    this.writes += 1;
    if (this.refuseWrites)
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    this.items.delete(key);
  }
}
