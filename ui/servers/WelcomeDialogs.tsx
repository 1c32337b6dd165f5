import { useId, useRef, useState } from "react";
import { LayoutGrid, Plus, Ticket } from "lucide-react";
import { DialogFrame } from "../components/DialogFrame";
import { serverActions, type ServerActions } from "./actions";
import { showCreatedServer } from "./createdServer";
import { invitePlaceholder } from "./invite";
import { ServerCreatedDialog } from "./ServerCreatedDialog";
import { SERVER_TEMPLATES, type ServerTemplate } from "./templates";
import "./welcome.css";
import { useFirstFocus } from "./useFirstFocus";

type Step =
  | { kind: "buttons" }
  | { kind: "templates" }
  | { kind: "name"; template: ServerTemplate }
  | { kind: "join" };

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
  const first = useFirstFocus<HTMLInputElement>();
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
  const first = useFirstFocus<HTMLInputElement>();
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

/**
 * The dialogs behind the welcome screen's first two buttons: the template chooser with
 * its name dialog, and joining by invite. Closing any of them returns to the buttons.
 */
export function useWelcomeDialogs(actions: ServerActions = serverActions) {
  const [step, setStep] = useState<Step>({ kind: "buttons" });
  const back = () => setStep({ kind: "buttons" });
  const dialogs = (
    <>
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
    </>
  );
  return {
    openTemplates: () => setStep({ kind: "templates" }),
    openJoin: () => setStep({ kind: "join" }),
    dialogs,
  };
}
