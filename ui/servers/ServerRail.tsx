import { useState, type ReactNode } from "react";
import { Plus, Ticket, Trash2 } from "lucide-react";
import type { Server } from "../api/records";
import { BrandMark } from "../components/BrandMark";
import { TextInputDialog } from "../components/TextInputDialog";
import { navigation } from "../state/startup/navigation";
import { useClientStore } from "../state/store";
import { serverActions, type ServerActions } from "./actions";
import { ownsServer } from "./ownership";
import { imageUrl } from "./safeUrl";
import { ServerCreatedDialog } from "./ServerCreatedDialog";
import { DeleteServerDialog } from "./ServerDialogs";
import "./rail.css";

type RailDialog = "create" | "join" | "delete" | null;

function initialOf(name: string): string {
  return (Array.from(name.trim())[0] ?? "?").toUpperCase();
}

function ServerButton({
  server,
  active,
  onChoose,
  mark,
}: {
  server: Server;
  active: boolean;
  onChoose: () => void;
  mark: ReactNode;
}) {
  const icon = imageUrl(server.icon_url);
  return (
    <button
      type="button"
      className={active ? "rail__button rail__server is-active" : "rail__button rail__server"}
      title={server.name}
      aria-label={server.name}
      aria-pressed={active}
      onClick={onChoose}
    >
      {icon ? (
        <img className="rail__icon" src={icon} alt="" draggable={false} />
      ) : (
        <span className="rail__letter" aria-hidden="true">
          {initialOf(server.name)}
        </span>
      )}
      {mark}
    </button>
  );
}

/** The column of servers on the far left, with home at the top and the server tools below. */
export function ServerRail({
  actions = serverActions,
  serverMark,
  homeMark,
}: {
  actions?: ServerActions;
  /** The corner mark of a server's button (mentions badge or unread dot). */
  serverMark?: (serverId: string) => ReactNode;
  /** The home button's mark: direct messages that arrived unseen. */
  homeMark?: ReactNode;
}) {
  const servers = useClientStore((s) => s.servers);
  const activeServerId = useClientStore((s) => s.activeServerId);
  const zone = useClientStore((s) => s.activeZone);
  const userId = useClientStore((s) => s.user?.id);
  const [dialog, setDialog] = useState<RailDialog>(null);
  // Deleting acts on the server in view, and only its owner may.
  const deletable =
    zone === "server" ? (servers.find((s) => s.id === activeServerId) ?? null) : null;
  const activeServer = ownsServer(deletable, userId) ? deletable : null;
  const close = () => setDialog(null);

  return (
    <div className="rail">
      <button
        type="button"
        className={
          zone === "home" ? "rail__button rail__home is-active" : "rail__button rail__home"
        }
        title="Домой"
        aria-label="Домой"
        aria-pressed={zone === "home"}
        onClick={() => navigation.goHome()}
      >
        <BrandMark size="rail" badgeOnly />
        {homeMark}
      </button>
      <div className="rail__separator" aria-hidden="true" />
      <div className="rail__servers">
        {servers.map((server) => (
          <ServerButton
            key={server.id}
            server={server}
            active={zone === "server" && server.id === activeServerId}
            mark={serverMark?.(server.id)}
            onChoose={() => navigation.chooseServer(server.id, { showServerZone: true })}
          />
        ))}
      </div>
      <div className="rail__tools">
        <button
          type="button"
          className="rail__button rail__tool"
          title="Создать сервер"
          aria-label="Создать сервер"
          onClick={() => setDialog("create")}
        >
          <Plus size={22} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="rail__button rail__tool"
          title="Вступить по приглашению"
          aria-label="Вступить по приглашению"
          onClick={() => setDialog("join")}
        >
          <Ticket size={21} aria-hidden="true" />
        </button>
        {activeServer && (
          <button
            type="button"
            className="rail__button rail__tool rail__tool--danger"
            title="Удалить сервер"
            aria-label="Удалить сервер"
            onClick={() => setDialog("delete")}
          >
            <Trash2 size={20} aria-hidden="true" />
          </button>
        )}
      </div>

      {dialog === "create" && (
        <TextInputDialog
          icon={<Plus size={18} />}
          title="Создать сервер"
          label="Название сервера"
          maxLength={64}
          submitLabel="Создать"
          onSubmit={(name) => actions.createServer(name)}
          onClose={close}
        />
      )}
      {dialog === "join" && (
        <TextInputDialog
          icon={<Ticket size={18} />}
          title="Вступить по приглашению"
          label="Код приглашения"
          submitLabel="Вступить"
          onSubmit={(input) => actions.join(input)}
          onClose={close}
        />
      )}
      {dialog === "delete" && activeServer && (
        <DeleteServerDialog server={activeServer} onClose={close} actions={actions} />
      )}
      <ServerCreatedDialog />
    </div>
  );
}
