import { useState, type ReactNode } from "react";
import {
  Clock,
  EyeOff,
  Folder,
  Hash,
  Lock,
  LockOpen,
  Pencil,
  Radio,
  ShieldAlert,
  Trash2,
} from "lucide-react";
import type { Channel, Role } from "../api/records";
import { mentionCountFor } from "../messaging/unread/mentions";
import { ChannelUnreadMark, UNREAD_NAME_CLASS } from "../messaging/unread/UnreadMarks";
import { forgetUnread } from "../messaging/unread/tracking";
import { useUnreadChannels } from "../messaging/unread/unreadList";
import { navigation } from "../state/startup/navigation";
import { useClientStore } from "../state/store";
import { serverActions, type ServerActions } from "./actions";
import { RenameChannelDialog, RestrictDialog, SlowModeDialog } from "./ChannelDialogs";
import { shortChannelName } from "./channelDisplay";

/** What the rest of the client adds to the channel list. */
export interface ChannelListExtras {
  /** Whether notifications of a channel are muted (drawn dimmed). */
  isMuted?: (channelId: string) => boolean;
  /** Drawn under a row, e.g. the people in the joined voice channel. */
  renderBelow?: (channel: Channel) => ReactNode;
}

type RowDialog = { kind: "rename" | "slowmode" | "restrict"; channel: Channel } | null;

function ChannelIcon({ type }: { type: Channel["channel_type"] }) {
  if (type === "category") return <Folder size={16} aria-hidden="true" />;
  if (type === "voice") return <Radio size={16} aria-hidden="true" />;
  return <Hash size={16} aria-hidden="true" />;
}

function RowAction({
  title,
  onClick,
  children,
  danger = false,
}: {
  title: string;
  onClick: () => void;
  children: ReactNode;
  danger?: boolean;
}) {
  return (
    <button
      type="button"
      className={danger ? "channel-row__action is-danger" : "channel-row__action"}
      title={title}
      aria-label={title}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

/** Makes a channel the one shown; categories cannot be shown. */
export function selectChannel(channel: Pick<Channel, "id" | "channel_type">): void {
  if (channel.channel_type === "category") return;
  navigation.selectChannel(channel);
  forgetUnread(channel.id);
}

/**
 * The active server's channels as one flat list (categories are rows of their own), with
 * unread marks, hover actions and reordering by drag and drop.
 */
export function ChannelList({
  roles,
  isMuted,
  renderBelow,
  actions = serverActions,
}: ChannelListExtras & { roles: readonly Role[]; actions?: ServerActions }) {
  const channels = useClientStore((s) => s.channels);
  const activeChannelId = useClientStore((s) => s.activeChannelId);
  const mentionCounts = useClientStore((s) => s.mentionCounts);
  const unread = useUnreadChannels();
  const [draggedId, setDraggedId] = useState<string | null>(null);
  const [dialog, setDialog] = useState<RowDialog>(null);
  const close = () => setDialog(null);

  return (
    <>
      <ul className="channel-list" aria-label="Каналы">
        {channels.map((channel) => {
          const isCategory = channel.channel_type === "category";
          const isUnread = unread.includes(channel.id);
          const classes = [
            "channel-row",
            isCategory && "is-category",
            channel.id === activeChannelId && "is-active",
            isUnread && "is-unread",
            channel.id === draggedId && "is-dragging",
            isMuted?.(channel.id) && "is-muted",
          ];
          return (
            <li
              key={channel.id}
              className={classes.filter(Boolean).join(" ")}
              data-channel-id={channel.id}
              draggable
              onDragStart={(event) => {
                event.dataTransfer.effectAllowed = "move";
                event.dataTransfer.setData("text/plain", channel.id);
                setDraggedId(channel.id);
              }}
              onDragEnd={() => setDraggedId(null)}
              onDragOver={(event) => event.preventDefault()}
              onDrop={(event) => {
                event.preventDefault();
                const dragged = draggedId;
                setDraggedId(null);
                void actions.reorder(dragged, channel.id);
              }}
            >
              <div className="channel-row__line">
                <button
                  type="button"
                  className="channel-row__select"
                  disabled={isCategory}
                  aria-current={channel.id === activeChannelId ? "true" : undefined}
                  onClick={() => selectChannel(channel)}
                >
                  <ChannelIcon type={channel.channel_type} />
                  <span
                    className={
                      isUnread ? `channel-row__name ${UNREAD_NAME_CLASS}` : "channel-row__name"
                    }
                    title={channel.name}
                  >
                    {shortChannelName(channel.name)}
                  </span>
                  <ChannelUnreadMark
                    count={mentionCountFor(mentionCounts, channel.id)}
                    unread={isUnread}
                  />
                </button>
                <div className="channel-row__actions">
                  <RowAction
                    title="Переименовать"
                    onClick={() => setDialog({ kind: "rename", channel })}
                  >
                    <Pencil size={14} aria-hidden="true" />
                  </RowAction>
                  {!isCategory && (
                    <>
                      <RowAction
                        title="Slow mode"
                        onClick={() => setDialog({ kind: "slowmode", channel })}
                      >
                        <Clock size={14} aria-hidden="true" />
                      </RowAction>
                      {channel.allowed_role_id ? (
                        <RowAction
                          title="Сделать публичным"
                          onClick={() => void actions.makePublic(channel)}
                        >
                          <LockOpen size={14} aria-hidden="true" />
                        </RowAction>
                      ) : (
                        <RowAction
                          title="Ограничить ролью"
                          onClick={() => setDialog({ kind: "restrict", channel })}
                        >
                          <Lock size={14} aria-hidden="true" />
                        </RowAction>
                      )}
                      <RowAction
                        title={channel.is_nsfw ? "Убрать NSFW" : "Пометить NSFW"}
                        onClick={() => void actions.toggleNsfw(channel)}
                      >
                        {channel.is_nsfw ? (
                          <EyeOff size={14} aria-hidden="true" />
                        ) : (
                          <ShieldAlert size={14} aria-hidden="true" />
                        )}
                      </RowAction>
                    </>
                  )}
                  <RowAction
                    title="Удалить"
                    danger
                    onClick={() => void actions.deleteChannel(channel)}
                  >
                    <Trash2 size={14} aria-hidden="true" />
                  </RowAction>
                </div>
              </div>
              {renderBelow?.(channel)}
            </li>
          );
        })}
      </ul>
      {dialog?.kind === "rename" && (
        <RenameChannelDialog channel={dialog.channel} onClose={close} actions={actions} />
      )}
      {dialog?.kind === "slowmode" && (
        <SlowModeDialog channel={dialog.channel} onClose={close} actions={actions} />
      )}
      {dialog?.kind === "restrict" && (
        <RestrictDialog channel={dialog.channel} roles={roles} onClose={close} actions={actions} />
      )}
    </>
  );
}
