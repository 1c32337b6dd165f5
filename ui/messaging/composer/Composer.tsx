import {
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type DragEvent,
  type KeyboardEvent,
} from "react";
import { FileText, Paperclip, SendHorizontal, Smile, Sticker, X } from "lucide-react";
import { useClientStore } from "../../state/store";
import { EmojiPicker } from "../emoji/EmojiPicker";
import { isSafeFileUrl } from "../view/attachments";
import { useLocalStore } from "../../state/localStore";
import type { Composer as ComposerModel } from "./composer";
import { composer as defaultComposer } from "./composerInstance";
import { keyAction } from "./keys";
import { counter, INPUT_LIMIT, placeholder } from "./text";

/** The field grows with its text up to this many lines, then scrolls. */
export const MAX_VISIBLE_LINES = 10;

interface Props {
  channelName: string | null;
  composer?: ComposerModel;
}

/** The input strip under the message list. */
export function Composer({ channelName, composer = defaultComposer }: Props) {
  const state = useLocalStore(composer.store, (s) => s);
  // The reply and forward strips follow the loaded list.
  useClientStore((s) => s.messages);
  const fileInput = useRef<HTMLInputElement>(null);
  const field = useRef<HTMLTextAreaElement>(null);
  const [dragging, setDragging] = useState(false);
  const active = channelName !== null;
  const count = counter(state.text);
  const reply = composer.replyTarget();
  const forward = composer.forwardTarget();
  const sendable = composer.canSend();

  // A reply or forward chosen in the message list: what is typed next belongs to it.
  useEffect(() => {
    if (state.focusRequest > 0) field.current?.focus();
  }, [state.focusRequest]);

  // The field is as tall as its lines, up to the limit set in the style sheet.
  useLayoutEffect(() => {
    const el = field.current;
    if (!el) return;
    el.style.height = "auto";
    const borders = el.offsetHeight - el.clientHeight;
    el.style.height = `${el.scrollHeight + borders}px`;
  }, [state.text]);

  const onKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const action = keyAction(
      {
        key: event.key,
        shiftKey: event.shiftKey,
        isComposing: event.nativeEvent.isComposing,
      },
      state.suggestions.length > 0,
    );
    if (action === "type") return;
    event.preventDefault();
    if (action === "accept-suggestion") composer.acceptSuggestion(state.suggestions[0]);
    else if (action === "clear-suggestions") composer.clearSuggestions();
    else void composer.send();
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    if (active && event.dataTransfer.files.length > 0)
      composer.addFiles(Array.from(event.dataTransfer.files));
  };

  return (
    <div
      className={"composer" + (dragging ? " is-dragging" : "")}
      onDragOver={(event) => {
        if (!active) return;
        event.preventDefault();
        setDragging(true);
      }}
      onDragLeave={() => setDragging(false)}
      onDrop={onDrop}
    >
      {state.popover === "emoji" && (
        <div className="composer-popover" role="dialog" aria-label="Эмодзи">
          <EmojiPicker onPick={(emoji) => composer.pickEmoji(emoji)} />
        </div>
      )}
      {state.popover === "stickers" && (
        <div className="composer-popover composer-stickers" role="dialog" aria-label="Стикеры">
          <Sticker size={32} aria-hidden="true" />
          <strong>Стикеры скоро</strong>
          <span>Паки стикеров будут загружаться из админ-панели и появятся здесь.</span>
        </div>
      )}
      {state.suggestions.length > 0 && (
        <div className="emoji-suggestions" role="listbox" aria-label="Подсказки эмодзи">
          {state.suggestions.map((emoji, index) => (
            <button
              key={emoji}
              type="button"
              role="option"
              aria-selected={index === 0}
              className={index === 0 ? "is-first" : undefined}
              onClick={() => composer.acceptSuggestion(emoji)}
            >
              {emoji}
              {index === 0 && <kbd>Tab</kbd>}
            </button>
          ))}
        </div>
      )}
      {reply && (
        <TargetStrip
          label="Ответ: "
          content={reply.content}
          closeTitle="Отменить ответ"
          onClose={() => composer.setReplyTarget(null)}
        />
      )}
      {forward && (
        <TargetStrip
          label="Пересылка: "
          content={forward.content}
          closeTitle="Отменить пересылку"
          onClose={() => composer.setForwardTarget(null)}
        />
      )}
      {state.pending.length > 0 && (
        <ul className="pending-tray" aria-label="Вложения">
          {state.pending.map((file) => (
            <li key={file.id} className="pending-chip">
              {file.type.startsWith("image/") && isSafeFileUrl(file.url, "image") ? (
                <img src={file.url} alt="" />
              ) : (
                <FileText size={20} aria-hidden="true" />
              )}
              <span className="pending-chip__name">{file.name}</span>
              <button
                type="button"
                className={"pending-chip__spoiler" + (file.spoiler ? " is-active" : "")}
                title={file.spoiler ? "Убрать спойлер" : "Пометить как спойлер"}
                aria-pressed={file.spoiler}
                onClick={() => composer.toggleSpoiler(file.id)}
              >
                ||
              </button>
              <button
                type="button"
                className="pending-chip__remove"
                title="Убрать файл"
                aria-label="Убрать файл"
                onClick={() => composer.removeFile(file.id)}
              >
                <X size={14} aria-hidden="true" />
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="composer-row">
        <textarea
          ref={field}
          className="composer-input"
          rows={1}
          value={state.text}
          maxLength={INPUT_LIMIT}
          placeholder={placeholder(channelName)}
          aria-label={placeholder(channelName)}
          disabled={!active}
          onChange={(event) => composer.setText(event.target.value)}
          onKeyDown={onKey}
        />
        <button
          type="button"
          className={"composer-tool" + (state.popover === "emoji" ? " is-active" : "")}
          title="Эмодзи"
          aria-label="Эмодзи"
          aria-pressed={state.popover === "emoji"}
          disabled={!active}
          onClick={() => composer.togglePopover("emoji")}
        >
          <Smile size={20} aria-hidden="true" />
        </button>
        <button
          type="button"
          className={"composer-tool" + (state.popover === "stickers" ? " is-active" : "")}
          title="Стикеры"
          aria-label="Стикеры"
          disabled={!active}
          onClick={() => composer.togglePopover("stickers")}
        >
          <Sticker size={20} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="composer-tool"
          title="Прикрепить файлы"
          aria-label="Прикрепить файлы"
          disabled={!active}
          onClick={() => fileInput.current?.click()}
        >
          <Paperclip size={20} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="composer-send"
          title="Отправить"
          aria-label="Отправить"
          disabled={!sendable}
          onClick={() => void composer.send()}
        >
          <SendHorizontal size={20} aria-hidden="true" />
        </button>
        <input
          ref={fileInput}
          type="file"
          multiple
          hidden
          data-testid="composer-files"
          onChange={(event) => {
            composer.addFiles(Array.from(event.target.files ?? []));
            event.target.value = "";
          }}
        />
      </div>
      <div className={`composer-counter is-${count.level}`}>{count.text}</div>
    </div>
  );
}

function TargetStrip(props: {
  label: string;
  content: string;
  closeTitle: string;
  onClose: () => void;
}) {
  return (
    <div className="composer-target">
      <span>
        <strong>{props.label}</strong>
        {props.content.slice(0, 120)}
      </span>
      <button
        type="button"
        title={props.closeTitle}
        aria-label={props.closeTitle}
        onClick={props.onClose}
      >
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
