import type { User } from "../../api/records";
import type { Session } from "../../api/session";
import type { Slice } from "./slice";

/** The signed-in session's tokens and the signed-in user. */
export interface SessionFields {
  session: Session | null;
  user: User | null;
}

export interface SessionActions {
  setSession(session: Session | null): void;
  setUser(user: User | null): void;
}

export const sessionSlice: Slice<SessionFields, SessionActions> = {
  name: "session",
  account: true,
  initial: (stored) => ({ session: stored.session, user: null }),
  actions: ({ set, persist }) => ({
    setSession(session) {
      persist("session", session);
      set({ session });
    },
    setUser: (user) => set({ user }),
  }),
};
