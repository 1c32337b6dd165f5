/** What every slice of the client store is made of. */
import type { ClientState } from "../store";
import type { PersistedField, PersistedValues } from "../persisted";

/** What a slice's actions work with. */
export interface SliceContext {
  /** Merges a change into the store; every reader is told once. */
  set(change: Partial<ClientState>): void;
  /** The store's state now. */
  get(): ClientState;
  /** Writes a persisted field's value under its key (before the field changes). */
  persist<F extends PersistedField>(field: F, value: PersistedValues[F]): void;
}

/**
 * A named part of the client store: its fields at start (persisted ones as read from
 * storage) and its actions. An account slice holds the signed-in account's data and
 * goes back to its start values, read without the account's keys, at logout.
 */
export interface Slice<Fields, Actions> {
  name: string;
  account: boolean;
  initial(stored: PersistedValues): Fields;
  actions(context: SliceContext): Actions;
}
