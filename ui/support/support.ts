/**
 * Support requests: one ticket the user files from the settings and follows there. The
 * ticket's public token is its only key; it is stored on the machine so the ticket is
 * read again at the next start. The calls carry no session token.
 */
import { api as defaultApi, type Api } from "../api/endpoints";
import type { SupportTicketView } from "../api/records";
import { KEYS } from "../state/keys";
import { createLocalStore, type LocalStore } from "../state/localStore";
import { noticeLine, type NoticeLine } from "../state/notice";
import { readText, writeText } from "../state/settings";
import { persistentStorage, type SettingsStorage } from "../state/storage";
import { clientStore, onAccessTokenChange, type ClientState } from "../state/store";

export const SUPPORT_TEXTS = {
  createFailed: "Не удалось создать обращение",
  replyFailed: "Не удалось отправить сообщение в поддержку",
  refreshFailed: "Не удалось обновить обращение",
} as const;

export const SUBJECT_LIMIT = 160;
export const MESSAGE_LIMIT = 4_000;

export const SUPPORT_CATEGORIES = [
  { value: "general", label: "Общий вопрос" },
  { value: "account", label: "Аккаунт" },
  { value: "billing", label: "Платежи" },
  { value: "moderation", label: "Модерация" },
  { value: "security", label: "Безопасность" },
  { value: "legal", label: "Юридическое" },
] as const;

export type SupportCategory = (typeof SUPPORT_CATEGORIES)[number]["value"];

export interface SupportState {
  /** The ticket shown, or `null` while the form to file one shows. */
  ticket: SupportTicketView | null;
  category: SupportCategory;
  subject: string;
  message: string;
  reply: string;
  /** A create, reply or refresh is on its way; its button waits. */
  busy: boolean;
}

const blankForm = {
  category: "general",
  subject: "",
  message: "",
  reply: "",
} as const satisfies Partial<SupportState>;

export const notBlank = (text: string): boolean => text.trim() !== "";

export const canCreate = (s: SupportState): boolean =>
  !s.busy && notBlank(s.subject) && notBlank(s.message);

export const canReply = (s: SupportState): boolean => !s.busy && notBlank(s.reply);

export interface SupportDeps {
  api: Pick<Api, "createSupportTicket" | "readSupportTicket" | "sendSupportMessage">;
  store: LocalStore<ClientState>;
  notice: Pick<NoticeLine, "showFailure" | "clear">;
  storage: SettingsStorage;
}

export function createSupport({ api, store, notice, storage }: SupportDeps) {
  const support = createLocalStore<SupportState>({ ticket: null, busy: false, ...blankForm });
  const state = () => support.getState();
  // Bumped whenever the ticket is replaced or forgotten, so a late answer about an
  // earlier one does not come back over it.
  let generation = 0;

  const show = (ticket: SupportTicketView) => {
    generation += 1;
    support.setState({ ticket });
  };

  /** Runs one call with the buttons held; a failure reaches the notice line. */
  async function run(fallback: string, call: () => Promise<void>): Promise<void> {
    notice.clear();
    support.setState({ busy: true });
    try {
      await call();
    } catch (failure) {
      notice.showFailure(failure, fallback);
    } finally {
      support.setState({ busy: false });
    }
  }

  return {
    store: support,

    edit(change: Partial<Pick<SupportState, "category" | "subject" | "message" | "reply">>) {
      support.setState(change);
    },

    /** Files the ticket under the signed-in user's name and address. */
    async create(): Promise<void> {
      const user = store.getState().user;
      const s = state();
      if (!user || !canCreate(s)) return;
      await run(SUPPORT_TEXTS.createFailed, async () => {
        const view = await api.createSupportTicket({
          email: user.email,
          name: `${user.username}#${user.discriminator}`,
          category: s.category,
          subject: s.subject.trim(),
          message: s.message.trim(),
        });
        writeText(KEYS.supportPublicToken, view.ticket.public_token, storage);
        show(view);
        support.setState({ subject: "", message: "" });
      });
    },

    /** Adds the user's reply; the reply stays in its field when sending fails. */
    async reply(): Promise<void> {
      const s = state();
      if (!s.ticket || !canReply(s)) return;
      const token = s.ticket.ticket.public_token;
      await run(SUPPORT_TEXTS.replyFailed, async () => {
        show(await api.sendSupportMessage(token, s.reply.trim()));
        support.setState({ reply: "" });
      });
    },

    /** Reads the ticket again; the one shown stays when that fails. */
    async refresh(): Promise<void> {
      const token =
        state().ticket?.ticket.public_token ?? readText(KEYS.supportPublicToken, storage);
      if (!token) return;
      await run(SUPPORT_TEXTS.refreshFailed, async () => show(await api.readSupportTicket(token)));
    },

    /**
     * At start: the stored ticket becomes the current one, silently skipped when it cannot
     * be read. The ticket is the account's: it goes at sign-out with its stored token.
     * Returns the way to stop following the sign-out.
     */
    start(): () => void {
      const token = readText(KEYS.supportPublicToken, storage);
      if (token) {
        const before = generation;
        api.readSupportTicket(token).then(
          (view) => {
            if (generation === before) show(view);
          },
          () => undefined,
        );
      }
      return onAccessTokenChange(store, (accessToken) => {
        if (accessToken) return;
        generation += 1;
        support.setState({ ticket: null, busy: false, ...blankForm });
      });
    },
  };
}

export type Support = ReturnType<typeof createSupport>;

/** The support requests of this run. */
export const support: Support = createSupport({
  api: defaultApi,
  store: clientStore,
  notice: noticeLine,
  storage: persistentStorage,
});
