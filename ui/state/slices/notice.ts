import type { Slice } from "./slice";

/** The notice line and the state of the profile load. */
export interface NoticeFields {
  /** The one notice line for failures and short confirmations; `null` shows nothing. */
  notice: string | null;
  /** True while the profile load runs. */
  profileLoading: boolean;
  /** Why the last profile load failed, shown on the loading screen; `null` for none. */
  profileLoadError: string | null;
}

export interface NoticeActions {
  setNotice(notice: string | null): void;
  setProfileLoading(loading: boolean): void;
  setProfileLoadError(error: string | null): void;
}

export const noticeSlice: Slice<NoticeFields, NoticeActions> = {
  name: "notice",
  account: true,
  // A stored session starts loading at once.
  initial: (stored) => ({
    notice: null,
    profileLoading: stored.session !== null,
    profileLoadError: null,
  }),
  actions: ({ set }) => ({
    setNotice: (notice) => set({ notice }),
    setProfileLoading: (profileLoading) => set({ profileLoading }),
    setProfileLoadError: (profileLoadError) => set({ profileLoadError }),
  }),
};
