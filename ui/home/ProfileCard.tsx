import { useState } from "react";
import { MessageSquare, UserPlus, X } from "lucide-react";
import type { PresenceStatus, UserProfile } from "../api/records";
import { StatusDot } from "../components/StatusDot";
import { useLocalStore } from "../state/localStore";
import { useClientStore } from "../state/store";
import type { HomeActions } from "./actions";
import { homeView } from "./homeView";
import { initialOf, memberSinceText, serverCountText } from "./people";
import "./home.css";

/** The card shows `idle` and `offline` as they are and any other status as online. */
export function profileDot(status: string): PresenceStatus {
  return status === "idle" || status === "offline" ? status : "online";
}

interface ProfileCardProps {
  actions: HomeActions;
  /** Addresses from the service are shown only when they are safe to load. */
  safeImage: (url: string | null | undefined) => string | null;
}

/** The profile card of the user whose profile was opened, over a dimmed layer. */
export function ProfileCard(props: ProfileCardProps) {
  const profile = useLocalStore(homeView, (s) => s.profile);
  return profile ? <Card key={profile.id} profile={profile} {...props} /> : null;
}

function Card({ profile, actions, safeImage }: ProfileCardProps & { profile: UserProfile }) {
  const userId = useClientStore((s) => s.user?.id);
  const isFriend = useClientStore((s) => s.friends.some((f) => f.id === profile.id));
  const notice = useClientStore((s) => s.notice);
  // The card covers the notice line: what its buttons report is shown on the card too.
  const [noticeBefore] = useState(notice);
  const banner = safeImage(profile.banner_url);
  const avatar = safeImage(profile.avatar_url);
  const own = profile.id === userId;

  return (
    <div
      className="dialog-layer"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) actions.closeProfile();
      }}
    >
      <div
        className="profile-card"
        role="dialog"
        aria-modal="true"
        aria-label={`Профиль ${profile.username}`}
      >
        <button
          type="button"
          className="profile-card__close"
          title="Закрыть"
          aria-label="Закрыть"
          onClick={() => actions.closeProfile()}
        >
          <X size={18} aria-hidden="true" />
        </button>
        {banner ? (
          <img className="profile-card__banner" src={banner} alt="" />
        ) : (
          <div className="profile-card__banner profile-card__banner--empty" />
        )}
        <div className="profile-card__avatar">
          {avatar ? (
            <img src={avatar} alt="" />
          ) : (
            <span aria-hidden="true">{initialOf(profile.username)}</span>
          )}
          <StatusDot status={profileDot(profile.status)} ring className="profile-card__dot" />
        </div>
        <div className="profile-card__body">
          <h2 className="profile-card__name">
            {profile.username}
            <span className="profile-card__tag">#{profile.discriminator}</span>
          </h2>
          {profile.bio && <p className="profile-card__bio">{profile.bio}</p>}
          <ul className="profile-card__facts">
            <li>{memberSinceText(profile.created_at)}</li>
            <li>{serverCountText(profile.server_count)}</li>
          </ul>
          {!own && (
            <div className="profile-card__actions">
              <button
                type="button"
                className="button-primary"
                onClick={() => void actions.writeFromProfile(profile.id)}
              >
                <MessageSquare size={16} aria-hidden="true" /> Написать сообщение
              </button>
              {isFriend ? (
                <span className="profile-card__friend">В друзьях</span>
              ) : (
                <button
                  type="button"
                  className="button-secondary"
                  onClick={() => void actions.addFromProfile(profile.id)}
                >
                  <UserPlus size={16} aria-hidden="true" /> Добавить в друзья
                </button>
              )}
            </div>
          )}
          {notice && notice !== noticeBefore && (
            <p className="profile-card__notice notice" role="status">
              {notice}
            </p>
          )}
        </div>
      </div>
    </div>
  );
}
