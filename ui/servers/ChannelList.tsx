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
  /** A row's unread state: bold name (its class) and the mark at its right end. */
  channelMarks?: (channelId: string) => ChannelRowMarks;
}

export interface ChannelRowMarks {
  unread: boolean;
  /** Added to the name's class while the channel is unread. */
  nameClass: string;
  mark: ReactNode;
}

const NO_MARKS: ChannelRowMarks = { unread: false, nameClass: "", mark: null };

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

/** Makes a channel the one shown (it leaves the unread list); categories cannot be shown. */
export function selectChannel(channel: Pick<Channel, "id" | "channel_type">): void {
  if (channel.channel_type === "category") return;
  navigation.selectChannel(channel);
}

interface ChannelRowProps {
  channel: Channel;
  active: boolean;
  dragging: boolean;
  muted: boolean;
  marks: ChannelRowMarks;
  below: ReactNode;
  onDragStart: () => void;
  onDragEnd: () => void;
  onDrop: () => void;
  onDialog: (kind: "rename" | "slowmode" | "restrict") => void;
  actions: ServerActions;
  /** The owner's row: its tools and reordering by dragging. */
  editable: boolean;
}

/** One row: select button with name and marks, and the actions shown under the pointer. */
function ChannelRow({
  channel,
  active,
  dragging,
  muted,
  marks,
  below,
  onDragStart,
  onDragEnd,
  onDrop,
  onDialog,
  actions,
  editable,
}: ChannelRowProps) {
  const { unread, nameClass, mark } = marks;
  const isCategory = channel.channel_type === "category";
  const classes = [
    "channel-row",
    isCategory && "is-category",
    active && "is-active",
    unread && "is-unread",
    dragging && "is-dragging",
    muted && "is-muted",
  ];
  return (
    <li
      className={classes.filter(Boolean).join(" ")}
      draggable={editable}
      onDragStart={(event) => {
        event.dataTransfer.effectAllowed = "move";
        event.dataTransfer.setData("text/plain", channel.id);
        onDragStart();
      }}
      onDragEnd={onDragEnd}
      onDragOver={(event) => event.preventDefault()}
      onDrop={(event) => {
        event.preventDefault();
        onDrop();
      }}
    >
      <div className="channel-row__line">
        <button
          type="button"
          className="channel-row__select"
          disabled={isCategory}
          aria-current={active ? "true" : undefined}
          onClick={() => selectChannel(channel)}
        >
          <ChannelIcon type={channel.channel_type} />
          <span
            className={unread ? `channel-row__name ${nameClass}` : "channel-row__name"}
            title={channel.name}
          >
            {shortChannelName(channel.name)}
          </span>
          {mark}
        </button>
        {editable && (
          <div className="channel-row__actions">
            <RowAction title="Переименовать" onClick={() => onDialog("rename")}>
              <Pencil size={14} aria-hidden="true" />
            </RowAction>
            {!isCategory && (
              <>
                <RowAction title="Slow mode" onClick={() => onDialog("slowmode")}>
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
                  <RowAction title="Ограничить ролью" onClick={() => onDialog("restrict")}>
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
            <RowAction title="Удалить" danger onClick={() => void actions.deleteChannel(channel)}>
              <Trash2 size={14} aria-hidden="true" />
            </RowAction>
          </div>
        )}
      </div>
      {below}
    </li>
  );
}

/**
 * The active server's channels as one flat list (categories are rows of their own), with
 * unread marks, hover actions and reordering by drag and drop.
 */
export function ChannelList({
  roles,
  isMuted,
  renderBelow,
  channelMarks,
  actions = serverActions,
  editable = true,
}: ChannelListExtras & {
  roles: readonly Role[];
  actions?: ServerActions;
  /** Whether the rows offer the owner's tools (rename, slow mode, …, reordering). */
  editable?: boolean;
}) {
  const channels = useClientStore((s) => s.channels);
  const activeChannelId = useClientStore((s) => s.activeChannelId);
  const [draggedId, setDraggedId] = useState<string | null>(null);
  const [dialog, setDialog] = useState<RowDialog>(null);
  const close = () => setDialog(null);

  return (
    <>
      <ul className="channel-list" aria-label="Каналы">
        {channels.map((channel) => (
          <ChannelRow
            key={channel.id}
            channel={channel}
            active={channel.id === activeChannelId}
            dragging={channel.id === draggedId}
            muted={isMuted?.(channel.id) ?? false}
            marks={channelMarks?.(channel.id) ?? NO_MARKS}
            below={renderBelow?.(channel)}
            onDragStart={() => setDraggedId(channel.id)}
            onDragEnd={() => setDraggedId(null)}
            onDrop={() => {
              const dragged = draggedId;
              setDraggedId(null);
              void actions.reorder(dragged, channel.id);
            }}
            onDialog={(kind) => setDialog({ kind, channel })}
            actions={actions}
            editable={editable}
          />
        ))}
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
