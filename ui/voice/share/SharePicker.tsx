import { AppWindow, Monitor, RefreshCw, Volume2 } from "lucide-react";
import { DialogFrame } from "../../components/DialogFrame";
import { useLocalStore } from "../../state/localStore";
import { QUALITIES } from "../screenSettings";
import type { ScreenQuality, ScreenShareOptions } from "../types";
import {
  isSelectable,
  selectedSource,
  sourceKey,
  type CaptureSource,
  type PickerState,
  type ScreenShare,
  type SourceKind,
} from "./share";
import "./share.css";

const FPS_CHOICES = [15, 30, 60];

const TABS: { kind: SourceKind; label: string; Icon: typeof Monitor }[] = [
  { kind: "screen", label: "Экраны", Icon: Monitor },
  { kind: "window", label: "Окна", Icon: AppWindow },
];

interface SharePickerProps {
  share: ScreenShare;
  options: ScreenShareOptions;
  onOptions: (change: Partial<ScreenShareOptions>) => void;
}

/** "Демонстрация экрана": the host's screens and windows, the share's settings and its start. */
export function SharePicker({ share, options, onOptions }: SharePickerProps) {
  const picker = useLocalStore(share.store, (s) => s.picker);
  if (!picker) return null;
  const chosen = selectedSource(picker);
  return (
    <DialogFrame
      icon={<Monitor size={18} />}
      title="Демонстрация экрана"
      className="share-picker"
      onClose={share.closePicker}
      onSubmit={() => void share.startPicked()}
    >
      <div className="share-picker__bar">
        <div className="share-picker__tabs" role="tablist" aria-label="Источники">
          {TABS.map(({ kind, label, Icon }) => (
            <button
              key={kind}
              type="button"
              role="tab"
              aria-selected={picker.tab === kind}
              className={picker.tab === kind ? "share-picker__tab is-active" : "share-picker__tab"}
              onClick={() => share.showTab(kind)}
            >
              <Icon size={15} aria-hidden="true" />
              {label}
            </button>
          ))}
        </div>
        <button
          type="button"
          className="icon-button"
          title="Обновить список"
          aria-label="Обновить список"
          disabled={picker.loading}
          onClick={() => void share.refresh()}
        >
          <RefreshCw size={16} aria-hidden="true" />
        </button>
      </div>
      <SourceGrid picker={picker} onSelect={share.select} />
      <SettingsRow options={options} onOptions={onOptions} />
      <div className="dialog__actions">
        <button type="submit" className="button-primary" disabled={!chosen}>
          Начать показ
        </button>
      </div>
    </DialogFrame>
  );
}

function SourceGrid({
  picker,
  onSelect,
}: {
  picker: PickerState;
  onSelect: (source: CaptureSource) => void;
}) {
  if (picker.loading)
    return (
      <p className="share-picker__empty" role="status">
        Собираю превью источников…
      </p>
    );
  const shown = picker.sources.filter((s) => s.kind === picker.tab);
  if (shown.length === 0)
    return (
      <p className="share-picker__empty" role={picker.error ? "alert" : undefined}>
        {picker.error ?? "Нет доступных источников."}
      </p>
    );
  return (
    <ul className="share-picker__grid" role="tabpanel" aria-label={tabLabel(picker.tab)}>
      {shown.map((source) => (
        <li key={sourceKey(source)}>
          <SourceTile
            source={source}
            selected={picker.selected === sourceKey(source)}
            onSelect={() => onSelect(source)}
          />
        </li>
      ))}
    </ul>
  );
}

const tabLabel = (kind: SourceKind) => TABS.find((t) => t.kind === kind)?.label ?? "";

function SourceTile({
  source,
  selected,
  onSelect,
}: {
  source: CaptureSource;
  selected: boolean;
  onSelect: () => void;
}) {
  const selectable = isSelectable(source);
  const Icon = source.kind === "screen" ? Monitor : AppWindow;
  return (
    <button
      type="button"
      className={selected ? "share-source is-selected" : "share-source"}
      aria-pressed={selected}
      disabled={!selectable}
      title={selectable ? source.title : "Выбор дополнительного монитора появится позже"}
      onClick={onSelect}
    >
      <span className="share-source__frame">
        {source.thumbnail ? (
          <img src={source.thumbnail} alt="" draggable={false} />
        ) : (
          <Icon size={40} aria-hidden="true" />
        )}
      </span>
      {source.kind === "window" && source.app_name && (
        <small className="share-source__app">{source.app_name}</small>
      )}
      <span className="share-source__title">{source.title}</span>
    </button>
  );
}

/** The share's quality, frame rate and system sound; each change is stored at once. */
function SettingsRow({
  options,
  onOptions,
}: {
  options: ScreenShareOptions;
  onOptions: (change: Partial<ScreenShareOptions>) => void;
}) {
  // A stored rate between the choices (e.g. 45) stays visible as it is.
  const rates = FPS_CHOICES.includes(options.fps)
    ? FPS_CHOICES
    : [...FPS_CHOICES, options.fps].sort((a, b) => a - b);
  return (
    <div className="share-settings">
      <label className="share-settings__field">
        <span>Качество</span>
        <select
          value={options.quality}
          onChange={(e) => onOptions({ quality: e.target.value as ScreenQuality })}
        >
          {QUALITIES.map((q) => (
            <option key={q} value={q}>
              {q === "auto" ? "Авто" : q}
            </option>
          ))}
        </select>
      </label>
      <label className="share-settings__field">
        <span>FPS</span>
        <select value={options.fps} onChange={(e) => onOptions({ fps: Number(e.target.value) })}>
          {rates.map((fps) => (
            <option key={fps} value={fps}>
              {fps}
            </option>
          ))}
        </select>
      </label>
      <label className="share-settings__check">
        <input
          type="checkbox"
          checked={options.audio}
          onChange={(e) => onOptions({ audio: e.target.checked })}
        />
        <Volume2 size={15} aria-hidden="true" />
        Звук системы
      </label>
    </div>
  );
}
