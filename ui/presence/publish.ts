/**
 * Publishing the own presence: whenever a token exists and the token, the detected
 * game, the streaming flag or the chosen status changed since the last publication
 * (or there was none yet), one request goes out. Failures are ignored: the next
 * change publishes again. The custom status and the manual activity stay local.
 */
import type { LocalStore } from "../state/localStore";
import type { PresenceStatus, PresenceUpdate } from "../api/records";
import { ignoreFailure } from "../state/notice";
import type { ClientState } from "../state/store";
import type { OwnActivity } from "./ownActivity";

export interface PublishDeps {
  store: LocalStore<ClientState>;
  own: LocalStore<OwnActivity>;
  updatePresence: (token: string, body: PresenceUpdate) => Promise<unknown>;
}

interface Inputs {
  token: string | null;
  status: PresenceStatus;
  game: string | null;
  streaming: boolean;
}

const same = (a: Inputs, b: Inputs) =>
  a.token === b.token && a.status === b.status && a.game === b.game && a.streaming === b.streaming;

/** Publishes now when signed in, then on every change; returns the way to stop. */
export function startPresencePublishing({ store, own, updatePresence }: PublishDeps): () => void {
  let last: Inputs | null = null;

  const check = () => {
    const { session, presenceStatus } = store.getState();
    const { game, streaming } = own.getState();
    const inputs: Inputs = {
      token: session?.accessToken || null,
      status: presenceStatus,
      game,
      streaming,
    };
    if (last !== null && same(last, inputs)) return;
    last = inputs;
    if (inputs.token === null) return;
    void ignoreFailure(
      updatePresence(inputs.token, { activity_name: game, streaming, status: presenceStatus }),
    );
  };

  check();
  const stopStore = store.subscribe(check);
  const stopOwn = own.subscribe(check);
  return () => {
    stopStore();
    stopOwn();
  };
}
