import { LogOut, Settings } from "lucide-react";
import { Marquee } from "../../../activity/Marquee";
import { useIsMuted } from "../../../notifications/NotificationButton";
import { AccountLines, OwnAvatar } from "../../../presence/AccountPresence";
import { ChannelPanel as ServerChannelPanel } from "../../../servers/ChannelPanel";
import { MemberProfileButton } from "../../../servers/MemberProfileButton";
import { ownServerIdentity } from "../../../servers/memberDisplay";
import { imageUrl } from "../../../servers/safeUrl";
import { navigation } from "../../../state/startup/navigation";
import { sessionLifecycle } from "../../../state/session";
import { useClientStore } from "../../../state/store";
import { useChannelRowMarks } from "../../../unread/ChannelMarks";
import { VoicePeople, VoiceStatusLine } from "../../../voice/VoiceControls";

/** The active server's header, tools and channel list, with the account bar at the bottom. */
export function ChannelPanel() {
  return (
    <ServerChannelPanel
      footer={
        <>
          <VoiceStatusLine />
          <AccountBar />
        </>
      }
      channelMarks={useChannelRowMarks()}
      isMuted={useIsMuted()}
      renderBelow={(channel) =>
        channel.channel_type === "voice" ? <VoicePeople channel={channel} /> : null
      }
    />
  );
}

/**
 * Who is signed in, as the active server knows them (nickname and picture there), with
 * the own status, what the user is doing, and the profile, settings and sign-out buttons.
 */
function AccountBar() {
  const user = useClientStore((s) => s.user);
  const memberProfile = useClientStore((s) => s.ownMemberProfile);
  if (!user) return null;
  const { name, picture } = ownServerIdentity(user, memberProfile);
  return (
    <footer className="account-bar">
      <OwnAvatar name={name} picture={imageUrl(picture)} />
      <span className="account-bar__name">
        <strong title={`${name}#${user.discriminator}`}>{name}</strong>
        <small>#{user.discriminator}</small>
        <AccountLines renderGameText={(text) => <Marquee text={text} />} />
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
