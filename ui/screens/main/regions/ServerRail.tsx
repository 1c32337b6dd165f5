import { BrandMark } from "../../../components/BrandMark";
import { navigation } from "../../../state/startup/navigation";
import { useClientStore } from "../../../state/store";

/** The column of servers at the far left, with the home button on top. */
export function ServerRail() {
  const servers = useClientStore((s) => s.servers);
  const activeServerId = useClientStore((s) => s.activeServerId);
  const zone = useClientStore((s) => s.activeZone);

  return (
    <>
      <button
        type="button"
        className={zone === "home" ? "rail-button is-active" : "rail-button"}
        title="Домой"
        aria-label="Домой"
        aria-pressed={zone === "home"}
        onClick={() => navigation.goHome()}
      >
        <BrandMark size="rail" badgeOnly />
      </button>
      <span className="rail-divider" aria-hidden="true" />
      {servers.map((server) => {
        const active = zone !== "home" && server.id === activeServerId;
        return (
          <button
            key={server.id}
            type="button"
            className={active ? "rail-button rail-server is-active" : "rail-button rail-server"}
            title={server.name}
            aria-label={server.name}
            aria-pressed={active}
            onClick={() => navigation.chooseServer(server.id, { showServerZone: true })}
          >
            {server.name.trim().charAt(0).toUpperCase()}
          </button>
        );
      })}
    </>
  );
}
