import { Hash, LogOut, Settings, UserCog, Volume2 } from "lucide-react";
import { navigation } from "../../../state/startup/navigation";
import { sessionLifecycle } from "../../../state/session";
import { useClientStore } from "../../../state/store";

/** The active server's name and channel list, with the account bar at the bottom. */
export function ChannelPanel() {
  const server = useClientStore((s) => s.servers.find((x) => x.id === s.activeServerId));
  const channels = useClientStore((s) => s.channels);
  const activeChannelId = useClientStore((s) => s.activeChannelId);

  return (
    <>
      <header className="channel-panel__header">
        <h2>{server?.name ?? ""}</h2>
      </header>
      <ul className="channel-panel__list" aria-label="Каналы">
        {channels.map((channel) =>
          channel.channel_type === "category" ? (
            <li key={channel.id} className="channel-panel__category">
              {channel.name}
            </li>
          ) : (
            <li key={channel.id}>
              <button
                type="button"
                className={
                  channel.id === activeChannelId
                    ? "channel-panel__channel is-active"
                    : "channel-panel__channel"
                }
                aria-current={channel.id === activeChannelId ? "true" : undefined}
                onClick={() => navigation.selectChannel(channel)}
              >
                {channel.channel_type === "voice" ? (
                  <Volume2 size={16} aria-hidden="true" />
                ) : (
                  <Hash size={16} aria-hidden="true" />
                )}
                <span>{channel.name}</span>
              </button>
            </li>
          ),
        )}
      </ul>
      <AccountBar />
    </>
  );
}

/** Who is signed in, with the profile, settings and sign-out buttons. */
function AccountBar() {
  const user = useClientStore((s) => s.user);
  if (!user) return null;
  const name = user.username;
  return (
    <footer className="account-bar">
      <span className="account-bar__avatar" aria-hidden="true">
        {name.charAt(0).toUpperCase()}
      </span>
      <span className="account-bar__name">
        <strong>{name}</strong>
        <small>#{user.discriminator}</small>
      </span>
      {/* The own member profile dialog comes with the server administration. */}
      <button type="button" className="icon-button" title="Профиль на сервере" disabled>
        <UserCog size={17} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="icon-button"
        title="Настройки"
        onClick={() => navigation.openSettings()}
      >
        <Settings size={17} aria-hidden="true" />
      </button>
      <button
        type="button"
        className="icon-button"
        title="Выйти"
        onClick={() => void sessionLifecycle.logout()}
      >
        <LogOut size={17} aria-hidden="true" />
      </button>
    </footer>
  );
}
