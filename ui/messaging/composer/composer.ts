/**
 * The composer's state and actions: the per-channel draft, typing notices, emoji
 * suggestions, pending files, reply and forward targets, and the send.
 */
import type { Message } from "../../api/records";
import type { SendMessageBody } from "../../api/endpoints";
import { draftKey } from "../../state/keys";
import type { SettingsStorage } from "../../state/storage";
import type { AttachmentView } from "../view/attachments";
import { createLocalStore, type LocalStore } from "../../state/localStore";
import { messageContent } from "./content";
import { addFiles, descriptor, localView, type FileRefs, type PendingAttachment } from "./pending";
import { acceptSuggestion, suggestionsFor } from "./suggestions";
import { canSend, cleanText, INPUT_LIMIT } from "./text";
import type { Uploader } from "./upload";

export const TYPING_INTERVAL_MS = 3_000;

/**
 * What is left in the field after `sent` went out: nothing when the field still holds
 * exactly that, what was typed after it when it was only added to, and otherwise (the
 * user rewrote it while the send ran) the whole field.
 */
export function unsentText(sent: string, current: string): string {
  if (current === sent) return "";
  return current.startsWith(sent) ? current.slice(sent.length).trimStart() : current;
}

export type Popover = "emoji" | "stickers" | null;

export interface ComposerState {
  channelId: string | null;
  text: string;
  replyTargetId: string | null;
  forwardTargetId: string | null;
  /** The channel the forwarded message was in when it was chosen. */
  forwardFromChannelId: string | null;
  /**
   * The forwarded message's text when it was chosen: the target outlives a switch to
   * another channel, whose list no longer holds it.
   */
  forwardContent: string | null;
  /** Counts the times a target was set: the field takes the focus on each. */
  focusRequest: number;
  pending: PendingAttachment[];
  suggestions: string[];
  popover: Popover;
  /** True from the start of a send until its answer. */
  sending: boolean;
}

/** What the composer needs from the rest of the client. */
export interface ComposerDeps {
  storage: SettingsStorage;
  now(): number;
  token(): string | null;
  activeChannelId(): string | null;
  username(): string | null;
  /** The loaded messages of the active channel, read when needed. */
  messages(): readonly Message[];
  /** The client store's one rule: appended unless the live copy came first. */
  upsertMessage(message: Message): void;
  sendMessage(token: string, channelId: string, body: SendMessageBody): Promise<Message>;
  sendTyping(token: string, channelId: string): Promise<unknown>;
  /** Puts a file on the service; a refusal fails the send. */
  upload: Uploader;
  files: FileRefs;
  /** Tells the user why a send was refused (slow mode, a file too large, no network). */
  sendFailed(failure: unknown): void;
  /** Shows the sent message's files from the local ones. */
  keepLocalViews(messageId: string, views: AttachmentView[]): void;
  recordEmoji(emoji: string): void;
}

export type Composer = ReturnType<typeof createComposer>;

export function createComposer(deps: ComposerDeps) {
  const store: LocalStore<ComposerState> = createLocalStore<ComposerState>({
    channelId: null,
    text: "",
    replyTargetId: null,
    forwardTargetId: null,
    forwardFromChannelId: null,
    forwardContent: null,
    focusRequest: 0,
    pending: [],
    suggestions: [],
    popover: null,
    sending: false,
  });
  let lastTyping = 0;

  const get = () => store.getState();

  const readDraft = (channelId: string): string => {
    try {
      return deps.storage.getItem(draftKey(channelId)) ?? "";
    } catch {
      return "";
    }
  };

  // The draft follows the text of the channel it was typed in, never another's.
  const storeDraft = (channelId: string, text: string) => {
    if (text.trim() !== "") deps.storage.setItem(draftKey(channelId), text);
    else deps.storage.removeItem(draftKey(channelId));
  };

  const notifyTyping = (channelId: string, text: string) => {
    if (text.trim() === "") return;
    const now = deps.now();
    if (now - lastTyping < TYPING_INTERVAL_MS) return;
    const token = deps.token();
    if (!token) return;
    lastTyping = now;
    deps.sendTyping(token, channelId).catch(() => undefined);
  };

  /**
   * The descriptors of the files, each uploaded unless it was on an earlier try. Files
   * that reached the service keep their address even when another file or the send
   * itself fails.
   */
  const uploadAll = async (pending: readonly PendingAttachment[], token: string) => {
    const settled = await Promise.allSettled(
      pending.map(async (p) => p.storageUrl ?? (await deps.upload(p.file, p.name, token))),
    );
    const uploaded = new Map<string, string>();
    settled.forEach((result, i) => {
      if (result.status === "fulfilled") uploaded.set(pending[i].id, result.value);
    });
    if (uploaded.size > 0) {
      store.setState({
        pending: get().pending.map((p) =>
          uploaded.has(p.id) ? { ...p, storageUrl: uploaded.get(p.id) } : p,
        ),
      });
    }
    const failure = settled.find((r): r is PromiseRejectedResult => r.status === "rejected");
    if (failure) throw failure.reason;
    // Every file has its service address now: a page-local one would open for nobody else.
    return pending.map((p) => descriptor(p, uploaded.get(p.id) as string));
  };

  const loaded = (id: string | null) => (id ? deps.messages().find((m) => m.id === id) : undefined);

  const noForward = { forwardTargetId: null, forwardFromChannelId: null, forwardContent: null };

  /**
   * The message being forwarded: while its channel is open, the loaded copy (so an edit
   * shows and a deletion ends the forward); in any other channel, its text as chosen.
   */
  const forwarded = (): Pick<Message, "content"> | undefined => {
    const { forwardTargetId, forwardFromChannelId, forwardContent, channelId } = get();
    if (!forwardTargetId) return undefined;
    if (forwardFromChannelId === channelId) return loaded(forwardTargetId);
    return forwardContent === null ? undefined : { content: forwardContent };
  };

  return {
    store,

    /**
     * The active channel changed: its draft comes back and the reply target goes. A
     * forward target stays, so a message can be forwarded into another channel; with no
     * channel at all (signed out) it goes too.
     */
    openChannel(channelId: string | null): void {
      const text = channelId ? readDraft(channelId) : "";
      store.setState({
        channelId,
        text,
        suggestions: suggestionsFor(text),
        replyTargetId: null,
        ...(channelId === null ? noForward : {}),
      });
    },

    setText(input: string): void {
      const text = input.slice(0, INPUT_LIMIT);
      const { channelId } = get();
      store.setState({ text, suggestions: suggestionsFor(text) });
      if (!channelId) return;
      storeDraft(channelId, text);
      notifyTyping(channelId, text);
    },

    acceptSuggestion(emoji: string): void {
      this.setText(acceptSuggestion(get().text, emoji));
      deps.recordEmoji(emoji);
      store.setState({ suggestions: [] });
    },

    clearSuggestions: (): void => store.setState({ suggestions: [] }),

    /** A picked emoji goes at the end of the text and the picker closes. */
    pickEmoji(emoji: string): void {
      this.setText(get().text + emoji);
      deps.recordEmoji(emoji);
      store.setState({ popover: null });
    },

    togglePopover(popover: Exclude<Popover, null>): void {
      store.setState({ popover: get().popover === popover ? null : popover });
    },

    closePopover: (): void => store.setState({ popover: null }),

    addFiles(files: readonly File[]): void {
      store.setState({ pending: addFiles(get().pending, files, deps.files) });
    },

    toggleSpoiler(id: string): void {
      store.setState({
        pending: get().pending.map((p) => (p.id === id ? { ...p, spoiler: !p.spoiler } : p)),
      });
    },

    removeFile(id: string): void {
      const entry = get().pending.find((p) => p.id === id);
      if (!entry) return;
      deps.files.release(entry.url);
      store.setState({ pending: get().pending.filter((p) => p.id !== id) });
    },

    /** Replying to a message: what is typed next answers it, so the field takes the focus. */
    setReplyTarget(id: string | null): void {
      store.setState(
        id === null
          ? { replyTargetId: null }
          : { replyTargetId: id, focusRequest: get().focusRequest + 1 },
      );
    },

    /** Forwarding a loaded message of the open channel; the field takes the focus. */
    setForwardTarget(id: string | null): void {
      if (id === null) {
        store.setState(noForward);
        return;
      }
      store.setState({
        forwardTargetId: id,
        forwardFromChannelId: get().channelId,
        forwardContent: loaded(id)?.content ?? null,
        focusRequest: get().focusRequest + 1,
      });
    },

    /** The messages the strips show, or `undefined` when there is none to show. */
    replyTarget: () => loaded(get().replyTargetId),
    forwardTarget: forwarded,

    canSend(): boolean {
      const { channelId, text, pending, sending } = get();
      return (
        !sending &&
        canSend({
          channelActive: channelId !== null,
          text,
          pendingCount: pending.length,
          // A forward target deleted meanwhile has nothing left to quote.
          forwarding: forwarded() !== undefined,
        })
      );
    },

    /**
     * Sends the text, files and targets. A failure keeps everything for another try and
     * says why, since the service's refusal (slow mode) is the only limit the user meets.
     */
    async send(): Promise<void> {
      const token = deps.token();
      const channelId = get().channelId;
      if (!this.canSend() || !token || !channelId) return;
      lastTyping = 0;
      const { text, pending, replyTargetId, forwardTargetId } = get();
      const quoted = forwarded();
      const content = messageContent({
        cleaned: cleanText(text),
        fileNames: pending.map((p) => p.name),
        forwarded: quoted ? quoted.content : null,
        username: deps.username(),
      });
      store.setState({ sending: true });
      let message: Message;
      try {
        const attachments = await uploadAll(pending, token);
        const body: SendMessageBody = {
          content,
          reply_to_message_id: replyTargetId,
          attachments,
        };
        message = await deps.sendMessage(token, channelId, body);
      } catch (failure) {
        store.setState({ sending: false });
        deps.sendFailed(failure);
        return;
      }
      // The list as it is now: the realtime copy may have arrived first.
      if (deps.activeChannelId() === channelId) deps.upsertMessage(message);
      if (pending.length > 0 && (message.attachments ?? []).length === 0) {
        deps.keepLocalViews(message.id, pending.map(localView));
      }
      const sentIds = new Set(pending.map((p) => p.id));
      const stillHere = get().channelId === channelId;
      // Only what was sent goes: text typed while the send ran stays, as its draft.
      const now = get();
      const left = unsentText(text, stillHere ? now.text : readDraft(channelId));
      storeDraft(channelId, left);
      store.setState({
        sending: false,
        // Files added while the send ran stay for the next message.
        pending: now.pending.filter((p) => !sentIds.has(p.id)),
        ...(stillHere
          ? {
              text: left,
              suggestions: suggestionsFor(left),
              replyTargetId: now.replyTargetId === replyTargetId ? null : now.replyTargetId,
              ...(now.forwardTargetId === forwardTargetId ? noForward : {}),
            }
          : {}),
      });
    },
  };
}
