import { useState, type ReactNode } from "react";
import { Folder, Hash, Mic, Settings, UserPlus } from "lucide-react";
import type { ChannelType } from "../api/records";
import { useClientStore } from "../state/store";
import { serverActions, type ServerActions } from "./actions";
import { ChannelCreateDialog } from "./ChannelDialogs";
import { ChannelList, type ChannelListExtras } from "./ChannelList";
import { ownsServer } from "./ownership";
import { imageUrl } from "./safeUrl";
import { ServerProfileDialog } from "./ServerDialogs";
import "./server-panel.css";

function ToolButton({
  title,
  onClick,
  children,
}: {
  title: string;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className="server-panel__tool"
      title={title}
      aria-label={title}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

/**
 * The column beside the rail: the active server's header, the channel tools, the channel
 * list and, at the bottom, what the rest of the client puts there (voice box, account bar).
 */
export function ChannelPanel({
  footer,
  actions = serverActions,
  ...extras
}: ChannelListExtras & { footer?: ReactNode; actions?: ServerActions }) {
  const servers = useClientStore((s) => s.servers);
  const activeServerId = useClientStore((s) => s.activeServerId);
  const roles = useClientStore((s) => s.roles);
  const userId = useClientStore((s) => s.user?.id);
  const server = servers.find((s) => s.id === activeServerId) ?? null;
  const owner = ownsServer(server, userId);
  const [creating, setCreating] = useState<ChannelType | null>(null);
  const [editingServer, setEditingServer] = useState(false);
  const banner = imageUrl(server?.banner_url);

  return (
    <div className="server-panel">
      <header
        className={banner ? "server-panel__header has-banner" : "server-panel__header"}
        style={banner ? { backgroundImage: `url("${banner}")` } : undefined}
      >
        <div className="server-panel__header-text">
          <span className="server-panel__caption">Сервер</span>
          <h2 className="server-panel__server-name">{server?.name ?? "Нет сервера"}</h2>
          {server?.description && <p className="server-panel__description">{server.description}</p>}
        </div>
        <div className="server-panel__header-actions">
          {owner && (
            <ToolButton title="Профиль сервера" onClick={() => setEditingServer(true)}>
              <Settings size={16} aria-hidden="true" />
            </ToolButton>
          )}
          <ToolButton title="Создать приглашение" onClick={() => void actions.copyInvite()}>
            <UserPlus size={16} aria-hidden="true" />
          </ToolButton>
        </div>
      </header>
      {owner && (
        <div className="server-panel__tools">
          <ToolButton title="Создать текстовый канал" onClick={() => setCreating("text")}>
            <Hash size={16} aria-hidden="true" />
          </ToolButton>
          <ToolButton title="Создать голосовой канал" onClick={() => setCreating("voice")}>
            <Mic size={16} aria-hidden="true" />
          </ToolButton>
          <ToolButton title="Создать категорию" onClick={() => setCreating("category")}>
            <Folder size={16} aria-hidden="true" />
          </ToolButton>
        </div>
      )}
      <div className={owner ? "server-panel__list" : "server-panel__list is-member"}>
        <ChannelList roles={roles} actions={actions} editable={owner} {...extras} />
      </div>
      {footer && <div className="server-panel__footer">{footer}</div>}

      {creating && owner && (
        <ChannelCreateDialog
          type={creating}
          roles={roles}
          onClose={() => setCreating(null)}
          actions={actions}
        />
      )}
      {editingServer && server && owner && (
        <ServerProfileDialog
          server={server}
          onClose={() => setEditingServer(false)}
          actions={actions}
        />
      )}
    </div>
  );
}
