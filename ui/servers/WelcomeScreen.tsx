import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { ChevronRight, LayoutGrid, LogOut, MessageCircle, Plus, Ticket } from "lucide-react";
import { BrandMark } from "../components/BrandMark";
import { DialogFrame } from "../components/DialogFrame";
import { ThemeSwitch } from "../components/ThemeSwitch";
import type { ThemeMode } from "../components/theme";
import { useMainView } from "../state/mainView";
import { navigation } from "../state/startup/navigation";
import { useClientStore } from "../state/store";
import { serverActions, type ServerActions } from "./actions";
import { showCreatedServer } from "./createdServer";
import { invitePlaceholder } from "./invite";
import { ServerCreatedDialog } from "./ServerCreatedDialog";
import { SERVER_TEMPLATES, type ServerTemplate } from "./templates";
import "./welcome.css";

interface WelcomeScreenProps {
  themeMode: ThemeMode;
  onThemeChange: (mode: ThemeMode) => void;
  onLogout: () => void;
  actions?: ServerActions;
}

type Step =
  | { kind: "buttons" }
  | { kind: "templates" }
  | { kind: "name"; template: ServerTemplate }
  | { kind: "join" };

function useFirstFocus() {
  const ref = useRef<HTMLInputElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return ref;
}

function TemplateChooser({
  onChoose,
  onClose,
}: {
  onChoose: (template: ServerTemplate) => void;
  onClose: () => void;
}) {
  return (
    <DialogFrame
      icon={<LayoutGrid size={18} />}
      title="Выберите шаблон"
      onClose={onClose}
      onSubmit={() => undefined}
      className="welcome-templates"
    >
      <div className="welcome-templates__grid">
        {SERVER_TEMPLATES.map((template) => (
          <button
            key={template.id}
            type="button"
            className="welcome-templates__card"
            onClick={() => onChoose(template)}
          >
            <strong>{template.label}</strong>
            <span>{template.description}</span>
          </button>
        ))}
      </div>
    </DialogFrame>
  );
}

/** Name of a server made from a template; failures show nothing, the dialog stays. */
function NameDialog({
  template,
  onClose,
  actions,
}: {
  template: ServerTemplate;
  onClose: () => void;
  actions: ServerActions;
}) {
  const [name, setName] = useState("");
  const first = useFirstFocus();
  const id = useId();
  // No busy state is shown, but a second press must not make a second server.
  const running = useRef(false);
  const submit = async () => {
    const trimmed = name.trim();
    if (trimmed === "" || running.current) return;
    running.current = true;
    const created = await actions.createFromTemplate(trimmed, template);
    running.current = false;
    if (!created) return;
    showCreatedServer({ name: created.server.name, code: created.code });
    onClose();
  };
  return (
    <DialogFrame
      icon={<Plus size={18} />}
      title="Создать сервер"
      onClose={onClose}
      onSubmit={() => void submit()}
    >
      <label className="dialog__label" htmlFor={id}>
        Название сервера
      </label>
      <input
        id={id}
        ref={first}
        className="dialog__field"
        value={name}
        maxLength={64}
        placeholder="Например: Команда Зельво"
        onChange={(event) => setName(event.target.value)}
      />
      <p className="dialog__hint">
        После создания сервер сразу получит текстовый канал #общий и каналы выбранного шаблона.
      </p>
      <div className="dialog__actions">
        <button type="submit" className="button-primary" disabled={name.trim() === ""}>
          Создать
        </button>
      </div>
    </DialogFrame>
  );
}

/** Joining from the welcome screen; failures show nothing, the dialog stays. */
function WelcomeJoinDialog({ onClose, actions }: { onClose: () => void; actions: ServerActions }) {
  const [input, setInput] = useState("");
  const first = useFirstFocus();
  const id = useId();
  return (
    <DialogFrame
      icon={<Ticket size={18} />}
      title="Вступить по приглашению"
      onClose={onClose}
      onSubmit={() => {
        if (input.trim() !== "") void actions.join(input).then(onClose, () => undefined);
      }}
    >
      <label className="dialog__label" htmlFor={id}>
        Код или ссылка приглашения
      </label>
      <input
        id={id}
        ref={first}
        className="dialog__field"
        value={input}
        placeholder={invitePlaceholder()}
        onChange={(event) => setInput(event.target.value)}
      />
      <p className="dialog__hint">Если вам прислали ссылку, можно вставить ее целиком.</p>
      <div className="dialog__actions">
        <button type="submit" className="button-primary" disabled={input.trim() === ""}>
          Вступить
        </button>
      </div>
    </DialogFrame>
  );
}

function BigButton({
  icon,
  title,
  detail,
  onClick,
}: {
  icon: ReactNode;
  title: string;
  detail: string;
  onClick: () => void;
}) {
  return (
    <button type="button" className="welcome__choice" onClick={onClick}>
      <span className="welcome__choice-icon" aria-hidden="true">
        {icon}
      </span>
      <span className="welcome__choice-text">
        <strong>{title}</strong>
        <span>{detail}</span>
      </span>
      <ChevronRight size={18} aria-hidden="true" className="welcome__choice-arrow" />
    </button>
  );
}

/** The first screen of a user without servers: create one, join one, or go to messages. */
export function WelcomeScreen({
  themeMode,
  onThemeChange,
  onLogout,
  actions = serverActions,
}: WelcomeScreenProps) {
  const user = useClientStore((s) => s.user);
  const notice = useMainView((s) => s.notice);
  const [step, setStep] = useState<Step>({ kind: "buttons" });
  const back = () => setStep({ kind: "buttons" });

  return (
    <main className="welcome">
      <div className="welcome__orbit" aria-hidden="true" />
      <section className="welcome__panel" aria-labelledby="welcome-heading">
        <div className="welcome__top">
          <BrandMark />
          <div className="welcome__top-actions">
            <ThemeSwitch mode={themeMode} onChange={onThemeChange} />
            <button
              type="button"
              className="welcome__logout"
              title="Выйти"
              aria-label="Выйти"
              onClick={onLogout}
            >
              <LogOut size={16} aria-hidden="true" />
            </button>
          </div>
        </div>
        {user && (
          <p className="welcome__tag">
            {user.username}#{user.discriminator}
          </p>
        )}
        <h1 id="welcome-heading" className="welcome__heading">
          Добро пожаловать в Зельво
        </h1>
        <p className="welcome__text">
          Чтобы начать, создайте свое пространство, войдите по приглашению или откройте личные
          сообщения.
        </p>
        {notice && (
          <p className="welcome__notice notice-error" role="alert">
            {notice}
          </p>
        )}
        <div className="welcome__choices">
          <BigButton
            icon={<Plus size={22} />}
            title="Создать сервер"
            detail="Для друзей, команды или сообщества"
            onClick={() => setStep({ kind: "templates" })}
          />
          <BigButton
            icon={<Ticket size={22} />}
            title="Вступить по приглашению"
            detail="Введите код или ссылку от другого пользователя"
            onClick={() => setStep({ kind: "join" })}
          />
          <BigButton
            icon={<MessageCircle size={22} />}
            title="Перейти в личные сообщения"
            detail="Друзья и DM без выбора сервера"
            onClick={() => navigation.goHome()}
          />
        </div>
      </section>
      {step.kind === "templates" && (
        <TemplateChooser
          onChoose={(template) => setStep({ kind: "name", template })}
          onClose={back}
        />
      )}
      {step.kind === "name" && (
        <NameDialog template={step.template} onClose={back} actions={actions} />
      )}
      {step.kind === "join" && <WelcomeJoinDialog onClose={back} actions={actions} />}
      <ServerCreatedDialog />
    </main>
  );
}
