import { useEffect, useMemo, useState } from "react";
import type { ChannelType } from "../api/records";
import { useMainView } from "../state/mainView";
import { useClientStore } from "../state/store";
import { ChannelCreateDialog, TopicDialog, canEditTopic } from "../servers/ChannelDialogs";
import { Composer } from "./composer/Composer";
import { startComposer } from "./composer/composerInstance";
import { exportChannel } from "./export/exportChannel";
import { ChatHeader } from "./header/ChatHeader";
import { ImageViewer } from "./view/ImageViewer";
import { MessageList } from "./view/MessageList";
import { displayName } from "./view/rowText";
import { SlotView } from "./view/SlotView";
import { TypingLine } from "./view/TypingLine";
import { startMessageView } from "./view/viewState";
import "./view/message-view.css";
import "./composer/composer.css";
import "./header/chat-header.css";

/**
 * The centre column while a server is open: announcements, header, notice line, pins,
 * tiles, the message list, the typing line and the composer.
 */
export function ChatPanel() {
  const channel = useClientStore((s) => s.channels.find((c) => c.id === s.activeChannelId) ?? null);
  const serverEmpty = useClientStore((s) => s.activeServerId !== null && s.channels.length === 0);
  const server = useClientStore((s) => s.servers.find((v) => v.id === s.activeServerId) ?? null);
  const user = useClientStore((s) => s.user);
  const allMessages = useClientStore((s) => s.messages);
  const nickname = useMainView((s) => s.ownMemberProfile?.nickname);
  const notice = useMainView((s) => s.notice);
  const roles = useMainView((s) => s.roles);
  const [topicOpen, setTopicOpen] = useState(false);
  const [creating, setCreating] = useState<ChannelType | null>(null);

  useEffect(() => {
    const stopView = startMessageView();
    const stopComposer = startComposer();
    return () => {
      stopView();
      stopComposer();
    };
  }, []);

  // Until the new channel's list arrives, the previous channel's rows are not shown
  // under the new channel's header.
  const channelId = channel?.id;
  const messages = useMemo(
    () => (channelId ? allMessages.filter((m) => m.channel_id === channelId) : []),
    [allMessages, channelId],
  );
  const ownName = user ? displayName(user.username, nickname) : "";
  const isOwner = canEditTopic(server, user?.id);

  return (
    <div className="chat-panel">
      <SlotView name="Announcements" />
      <ChatHeader
        channel={channel}
        isOwner={isOwner}
        onEditTopic={() => setTopicOpen(true)}
        onExport={exportChannel}
      />
      {notice && (
        <p className="chat-notice notice" role="status">
          {notice}
        </p>
      )}
      <SlotView name="PinsPanel" />
      <SlotView name="MediaTiles" />
      <MessageList
        channel={channel}
        messages={messages}
        userId={user?.id ?? null}
        ownName={ownName}
        serverEmpty={serverEmpty}
        onCreateChannel={setCreating}
      />
      <TypingLine channelId={channel?.id ?? null} />
      <Composer channelName={channel?.name ?? null} />
      <ImageViewer />
      {topicOpen && channel && isOwner && (
        <TopicDialog channel={channel} onClose={() => setTopicOpen(false)} />
      )}
      {creating && (
        <ChannelCreateDialog type={creating} roles={roles} onClose={() => setCreating(null)} />
      )}
    </div>
  );
}
