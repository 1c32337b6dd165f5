import type { ReactNode } from "react";
import { LogOut, MessageCircle, Plus, Ticket } from "lucide-react";
import { BrandMark } from "../../components/BrandMark";
import { ThemeSwitch } from "../../components/ThemeSwitch";
import type { ThemeMode } from "../../components/theme";
import "../auth/sign-in.css";
import "./welcome.css";

interface WelcomeScreenProps {
  userTag: string;
  notice: string | null;
  themeMode: ThemeMode;
  onThemeChange: (mode: ThemeMode) => void;
  onLogout: () => void;
  onHome: () => void;
  /** Opens the template chooser; comes with server administration. */
  onCreateServer?: () => void;
  /** Opens the join dialog; comes with server administration. */
  onJoinServer?: () => void;
}

/** The first screen of a user without servers. */
export function WelcomeScreen(props: WelcomeScreenProps) {
  return (
    <main className="sign-in welcome">
      <div className="sign-in__orbit" aria-hidden="true" />
      <section className="sign-in__card welcome__card" aria-labelledby="welcome-title">
        <div className="welcome__top">
          <BrandMark size="auth" />
          <ThemeSwitch mode={props.themeMode} onChange={props.onThemeChange} />
          <button
            type="button"
            className="icon-button"
            title="Выйти"
            aria-label="Выйти"
            onClick={props.onLogout}
          >
            <LogOut size={17} aria-hidden="true" />
          </button>
        </div>
        <p className="welcome__tag">{props.userTag}</p>
        <header className="sign-in__greeting">
          <h1 id="welcome-title">Добро пожаловать в Зельво</h1>
          <p>
            Чтобы начать, создайте свое пространство, войдите по приглашению или откройте личные
            сообщения.
          </p>
        </header>
        {props.notice && (
          <p className="sign-in__notice notice-error" role="alert">
            {props.notice}
          </p>
        )}
        <div className="welcome__actions">
          <WelcomeAction
            icon={<Plus size={20} />}
            title="Создать сервер"
            detail="Для друзей, команды или сообщества"
            onClick={props.onCreateServer}
          />
          <WelcomeAction
            icon={<Ticket size={20} />}
            title="Вступить по приглашению"
            detail="Введите код или ссылку от другого пользователя"
            onClick={props.onJoinServer}
          />
          <WelcomeAction
            icon={<MessageCircle size={20} />}
            title="Перейти в личные сообщения"
            detail="Друзья и DM без выбора сервера"
            onClick={props.onHome}
          />
        </div>
      </section>
    </main>
  );
}

function WelcomeAction(props: {
  icon: ReactNode;
  title: string;
  detail: string;
  onClick?: () => void;
}) {
  return (
    <button
      type="button"
      className="welcome__action"
      disabled={!props.onClick}
      onClick={props.onClick}
    >
      <span className="welcome__action-icon" aria-hidden="true">
        {props.icon}
      </span>
      <span className="welcome__action-text">
        <strong>{props.title}</strong>
        <small>{props.detail}</small>
      </span>
    </button>
  );
}
