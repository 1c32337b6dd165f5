import { LogOut, Settings } from "lucide-react";
import { ChannelPanel as ServerChannelPanel } from "../../../servers/ChannelPanel";
import { MemberProfileButton } from "../../../servers/MemberProfileButton";
import { navigation } from "../../../state/startup/navigation";
import { sessionLifecycle } from "../../../state/session";
import { useClientStore } from "../../../state/store";
import { useChannelRowMarks } from "../../../unread/ChannelMarks";

/** The active server's header, tools and channel list, with the account bar at the bottom. */
export function ChannelPanel() {
  return <ServerChannelPanel footer={<AccountBar />} channelMarks={useChannelRowMarks()} />;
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
      <MemberProfileButton className="icon-button" />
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
