import { useEffect, useMemo, useState, type ComponentType } from "react";
import type { Channel, ChannelType, Message, Role } from "../api/records";
import { firstDraw } from "../state/startup/firstDraw";
import { useClientStore } from "../state/store";
import { ActionsLayer } from "./actions/ActionsLayer";
import { history } from "./actions/instance";
import { Composer } from "./composer/Composer";
import { startComposer } from "./composer/composerInstance";
import { preloadPickers } from "./emoji/load";
import { exportChannel } from "./export/exportChannel";
import { ChatHeader, type ReadMarks } from "./header/ChatHeader";
import { ImageViewer } from "./view/ImageViewer";
import { MessageLists } from "./view/MessageLists";
import { SlotView } from "./view/SlotView";
import { TypingLine } from "./view/TypingLine";
import { startMessageView } from "./view/viewState";
import "./view/message-view.css";
import "./composer/composer.css";
import "./header/chat-header.css";

const NO_MESSAGES: readonly Message[] = [];

/** The channel dialogs the chat panel opens; the server feature draws them. */
export interface ChannelDialogs {
  /** Whether the user may change the topic of the active server's channels. */
  canEditTopic(server: { owner_id: string } | null, userId: string | null | undefined): boolean;
  TopicDialog: ComponentType<{ channel: Channel; onClose: () => void }>;
  CreateDialog: ComponentType<{ type: ChannelType; roles: readonly Role[]; onClose: () => void }>;
}

/**
 * The centre column while a server is open: announcements, header, notice line, pins,
 * tiles, the message list, the typing line and the composer.
 */
export function ChatPanel({
  dialogs,
  readMarks,
}: {
  dialogs: ChannelDialogs;
  readMarks: ReadMarks;
}) {
  const { TopicDialog, CreateDialog } = dialogs;
  const channel = useClientStore((s) => s.channels.find((c) => c.id === s.activeChannelId) ?? null);
  const serverEmpty = useClientStore((s) => s.activeServerId !== null && s.channels.length === 0);
  const server = useClientStore((s) => s.servers.find((v) => v.id === s.activeServerId) ?? null);
  const user = useClientStore((s) => s.user);
  const allMessages = useClientStore((s) => s.messages);
  const hasOlder = useClientStore((s) => s.hasOlder);
  const hasNewer = useClientStore((s) => s.hasNewer);
  const notice = useClientStore((s) => s.notice);
  const roles = useClientStore((s) => s.roles);
  const [topicOpen, setTopicOpen] = useState(false);
  const [creating, setCreating] = useState<ChannelType | null>(null);

  useEffect(() => {
    const stopView = startMessageView();
    const stopComposer = startComposer();
    // The pickers' files come after the first messages are on screen.
    let stopPreload = () => {};
    const stopWaiting = firstDraw.whenDrawn(() => (stopPreload = preloadPickers()));
    return () => {
      stopView();
      stopComposer();
      stopWaiting();
      stopPreload();
    };
  }, []);

  // Until the new channel's list arrives, the previous channel's rows are not shown
  // under the new channel's header.
  const channelId = channel?.id;
  const messages = useMemo(
    () =>
      !channelId
        ? NO_MESSAGES
        : allMessages.every((m) => m.channel_id === channelId)
          ? allMessages
          : allMessages.filter((m) => m.channel_id === channelId),
    [allMessages, channelId],
  );
  const listHistory = useMemo(
    () => ({
      hasOlder,
      hasNewer,
      loadOlder: () => void history.loadOlder(),
      showLatest: () => void history.showLatest(),
    }),
    [hasOlder, hasNewer],
  );
  const isOwner = dialogs.canEditTopic(server, user?.id);

  return (
    <div className="chat-panel">
      <SlotView name="Announcements" />
      <ChatHeader
        channel={channel}
        isOwner={isOwner}
        onEditTopic={() => setTopicOpen(true)}
        onExport={exportChannel}
        readMarks={readMarks}
      />
      {notice && (
        <p className="chat-notice notice" role="status">
          {notice}
        </p>
      )}
      <SlotView name="PinsPanel" />
      <SlotView name="MediaTiles" />
      <MessageLists
        channel={channel}
        messages={messages}
        userId={user?.id ?? null}
        username={user?.username ?? null}
        history={listHistory}
        serverEmpty={serverEmpty}
        onCreateChannel={setCreating}
      />
      <TypingLine channelId={channel?.id ?? null} />
      <Composer channelName={channel?.name ?? null} />
      <ImageViewer />
      <ActionsLayer />
      {topicOpen && channel && isOwner && (
        <TopicDialog channel={channel} onClose={() => setTopicOpen(false)} />
      )}
      {creating && <CreateDialog type={creating} roles={roles} onClose={() => setCreating(null)} />}
    </div>
  );
}
