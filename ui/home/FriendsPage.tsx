import type { ReactNode } from "react";
import { Ban, Check, MessageSquare, UserMinus, UserPlus, Users, X } from "lucide-react";
import type { FriendRequest, PresenceStatus } from "../api/records";
import { STATUS_LABEL, StatusDot, shownStatus } from "../components/StatusDot";
import { useLocalStore } from "../state/localStore";
import { useClientStore } from "../state/store";
import type { HomeActions } from "./actions";
import { homeView, type FriendsTab } from "./homeView";
import { splitRequests } from "./people";

const TABS: { tab: FriendsTab; label: string }[] = [
  { tab: "online", label: "В сети" },
  { tab: "all", label: "Все" },
  { tab: "pending", label: "Ожидание" },
  { tab: "blocked", label: "Заблокированные" },
  { tab: "add", label: "Добавить в друзья" },
];

interface RowProps {
  status: PresenceStatus;
  /** Title of the dot; rows without a live status have none. */
  statusTitle?: string;
  username: string;
  discriminator: string;
  detail: string;
  onOpenProfile: () => void;
  children: ReactNode;
}

/** One person: a status dot, the name that opens the profile card, a small text, actions. */
function PersonRow({
  status,
  statusTitle,
  username,
  discriminator,
  detail,
  onOpenProfile,
  children,
}: RowProps) {
  return (
    <li className="person-row">
      <StatusDot status={status} title={statusTitle} />
      <span className="person-row__text">
        <button type="button" className="person-row__name" onClick={onOpenProfile}>
          {username}
          <span className="person-row__tag">#{discriminator}</span>
        </button>
        <small>{detail}</small>
      </span>
      <span className="person-row__actions">{children}</span>
    </li>
  );
}

function Action({
  title,
  onClick,
  danger = false,
  children,
}: {
  title: string;
  onClick: () => void;
  danger?: boolean;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      className={danger ? "icon-button person-row__danger" : "icon-button"}
      title={title}
      aria-label={title}
      onClick={onClick}
    >
      {children}
    </button>
  );
}

function Section({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <section className="friends-section" aria-label={heading}>
      <h3>{heading}</h3>
      <ul className="friends-section__rows">{children}</ul>
    </section>
  );
}

const Empty = ({ text }: { text: string }) => <p className="friends-page__empty">{text}</p>;

function FriendRows({ actions, onlineOnly }: { actions: HomeActions; onlineOnly: boolean }) {
  const friends = useClientStore((s) => s.friends);
  const presence = useClientStore((s) => s.presence);
  const shown = friends
    .map((friend) => ({ friend, status: shownStatus(presence[friend.id]) }))
    .filter(({ status }) => !onlineOnly || status !== "offline");
  const heading = onlineOnly ? `В сети — ${shown.length}` : `Все друзья — ${shown.length}`;
  if (shown.length === 0)
    return (
      <Empty
        text={
          onlineOnly ? "Сейчас никого нет в сети." : "У вас пока нет друзей. Добавьте кого-нибудь!"
        }
      />
    );
  return (
    <Section heading={heading}>
      {shown.map(({ friend, status }) => (
        <PersonRow
          key={friend.id}
          status={status}
          statusTitle={STATUS_LABEL[status]}
          username={friend.username}
          discriminator={friend.discriminator}
          detail={STATUS_LABEL[status]}
          onOpenProfile={() => void actions.openProfile(friend.id)}
        >
          <Action title="Написать" onClick={() => void actions.openDmWith(friend.id)}>
            <MessageSquare size={17} aria-hidden="true" />
          </Action>
          <Action title="Удалить из друзей" onClick={() => void actions.removeFriend(friend)}>
            <UserMinus size={17} aria-hidden="true" />
          </Action>
          <Action title="Заблокировать" danger onClick={() => void actions.block(friend.id)}>
            <Ban size={17} aria-hidden="true" />
          </Action>
        </PersonRow>
      ))}
    </Section>
  );
}

function PendingRows({ actions }: { actions: HomeActions }) {
  const requests = useClientStore((s) => s.friendRequests);
  const userId = useClientStore((s) => s.user?.id ?? null);
  const { incoming, outgoing } = splitRequests(requests, userId);
  if (requests.length === 0) return <Empty text="Заявок нет." />;
  const row = (request: FriendRequest, kind: "in" | "out") => {
    const other =
      kind === "in"
        ? {
            id: request.requester_id,
            name: request.requester_username,
            tag: request.requester_discriminator,
          }
        : {
            id: request.recipient_id,
            name: request.recipient_username,
            tag: request.recipient_discriminator,
          };
    return (
      <PersonRow
        key={request.id}
        status="offline"
        username={other.name}
        discriminator={other.tag}
        detail={kind === "in" ? "Хочет добавить вас в друзья" : "Ожидает ответа"}
        onOpenProfile={() => void actions.openProfile(other.id)}
      >
        {kind === "in" ? (
          <>
            <Action title="Принять" onClick={() => void actions.accept(request)}>
              <Check size={17} aria-hidden="true" />
            </Action>
            <Action
              title="Отклонить"
              danger
              onClick={() => void actions.dropRequest(request, "Не удалось отклонить заявку")}
            >
              <X size={17} aria-hidden="true" />
            </Action>
          </>
        ) : (
          <Action
            title="Отменить заявку"
            danger
            onClick={() => void actions.dropRequest(request, "Не удалось отменить заявку")}
          >
            <X size={17} aria-hidden="true" />
          </Action>
        )}
      </PersonRow>
    );
  };
  return (
    <>
      {incoming.length > 0 && (
        <Section heading={`Входящие — ${incoming.length}`}>
          {incoming.map((r) => row(r, "in"))}
        </Section>
      )}
      {outgoing.length > 0 && (
        <Section heading={`Отправленные — ${outgoing.length}`}>
          {outgoing.map((r) => row(r, "out"))}
        </Section>
      )}
    </>
  );
}

function BlockedRows({ actions }: { actions: HomeActions }) {
  const blocked = useClientStore((s) => s.blockedUsers);
  if (blocked.length === 0) return <Empty text="Список заблокированных пуст." />;
  return (
    <Section heading={`Заблокированные — ${blocked.length}`}>
      {blocked.map((user) => (
        <PersonRow
          key={user.id}
          status="offline"
          username={user.username}
          discriminator={user.discriminator}
          detail="Заблокирован"
          onOpenProfile={() => void actions.openProfile(user.id)}
        >
          <Action title="Разблокировать" onClick={() => void actions.unblock(user.id)}>
            <X size={17} aria-hidden="true" />
          </Action>
        </PersonRow>
      ))}
    </Section>
  );
}

function AddForm({ actions }: { actions: HomeActions }) {
  const input = useLocalStore(homeView, (s) => s.addInput);
  const notice = useLocalStore(homeView, (s) => s.addNotice);
  const busy = useLocalStore(homeView, (s) => s.addBusy);
  return (
    <form
      className="friends-add"
      onSubmit={(event) => {
        event.preventDefault();
        void actions.sendFriendRequest();
      }}
    >
      <h3>Добавить в друзья</h3>
      <p>Введите тег пользователя в формате имя#0000 или его email.</p>
      <div className="friends-add__row">
        <input
          className="text-field"
          aria-label="Тег или email"
          placeholder="имя#0000 или email"
          autoFocus
          value={input}
          onChange={(event) => actions.setAddInput(event.target.value)}
        />
        <button type="submit" className="button-primary" disabled={busy || input.trim() === ""}>
          <UserPlus size={16} aria-hidden="true" />
          {busy ? "Отправка…" : "Отправить заявку"}
        </button>
      </div>
      {notice && (
        <p
          className={`friends-add__notice ${notice.kind === "error" ? "notice-error" : "notice-success"}`}
          role={notice.kind === "error" ? "alert" : "status"}
        >
          {notice.text}
        </p>
      )}
    </form>
  );
}

/** The friends page: five tabs of friends, requests, blocks and the add form. */
export function FriendsPage({ actions }: { actions: HomeActions }) {
  const tab = useLocalStore(homeView, (s) => s.tab);
  const requestCount = useClientStore((s) => s.friendRequests.length);
  return (
    <section className="friends-page" aria-label="Друзья">
      <header className="friends-tabs">
        <h2>
          <Users size={18} aria-hidden="true" />
          <span>Друзья</span>
        </h2>
        <div role="tablist" aria-label="Друзья" className="friends-tabs__list">
          {TABS.map(({ tab: value, label }) => (
            <button
              key={value}
              type="button"
              role="tab"
              aria-selected={tab === value}
              className={[
                "friends-tabs__tab",
                value === "add" ? "friends-tabs__tab--add" : "",
                tab === value ? "is-active" : "",
              ]
                .filter(Boolean)
                .join(" ")}
              onClick={() => actions.setTab(value)}
            >
              {label}
              {value === "pending" && requestCount > 0 && (
                <span className="count-badge">{requestCount}</span>
              )}
            </button>
          ))}
        </div>
      </header>
      <div className="friends-page__body" role="tabpanel">
        {tab === "online" && <FriendRows actions={actions} onlineOnly />}
        {tab === "all" && <FriendRows actions={actions} onlineOnly={false} />}
        {tab === "pending" && <PendingRows actions={actions} />}
        {tab === "blocked" && <BlockedRows actions={actions} />}
        {tab === "add" && <AddForm actions={actions} />}
      </div>
    </section>
  );
}
