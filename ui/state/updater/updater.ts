/**
 * The update check routine: asks the host for a newer release, installs it, and tells
 * the user on the notice line. The automatic check is silent: it shows only that an
 * update was found and installed, never "up to date" or a failure of the check itself;
 * once it has announced a found version, a failed download or install replaces that
 * line, which would otherwise promise a download that is no longer running.
 */
import { createStore, useStore, type StoreApi } from "zustand";
import { noticeLine, type NoticeLine } from "../notice";
import { systemTimers, type Timers } from "../timers";
import { hostBridge } from "./hostBridge";
import { checkForUpdate, downloadAndInstall, type UpdateBridge } from "./hostUpdates";

export const UPDATE_TEXTS = {
  outsideHost: "Проверка обновлений доступна только в установленном клиенте",
  upToDate: "У вас установлена последняя версия Зельво",
  found: (version: string) => `Найдена версия ${version}. Загружаю обновление...`,
  installed: "Обновление установлено. Перезапустите Зельво, чтобы открыть новую версию.",
  failed: "Не удалось проверить обновления",
} as const;

/** Delay of the automatic check after the main view is first shown. */
export const AUTOMATIC_CHECK_DELAY_MS = 2_200;

/** True while an update check runs; the settings button is disabled meanwhile. */
export interface UpdateBusyState {
  busy: boolean;
  setBusy(busy: boolean): void;
}

export function createUpdateBusyStore(): StoreApi<UpdateBusyState> {
  return createStore<UpdateBusyState>()((set) => ({
    busy: false,
    setBusy: (busy) => set({ busy }),
  }));
}

export const updateBusyStore: StoreApi<UpdateBusyState> = createUpdateBusyStore();

/** The busy flag in a component. */
export const useUpdateBusy = (): boolean => useStore(updateBusyStore, (s) => s.busy);

export interface UpdaterDeps {
  bridge: UpdateBridge;
  notice: Pick<NoticeLine, "show" | "showFailure" | "clear">;
  busy: StoreApi<UpdateBusyState>;
  log: Pick<Console, "log" | "error">;
}

/** Runs one check; `silent` for the automatic one. Never rejects. */
export async function runUpdateCheck(silent: boolean, deps: UpdaterDeps): Promise<void> {
  const { bridge, notice, busy, log } = deps;
  if (!bridge.inHost()) {
    if (!silent) notice.show(UPDATE_TEXTS.outsideHost);
    return;
  }
  busy.getState().setBusy(true);
  if (!silent) notice.clear();
  log.log("[updater] checking for updates...");
  let announced = false;
  try {
    const update = await checkForUpdate(bridge);
    if (update === null) {
      log.log("[updater] no update available");
      if (!silent) notice.show(UPDATE_TEXTS.upToDate);
      return;
    }
    log.log(`[updater] update found: ${update.version}, downloading...`);
    notice.show(UPDATE_TEXTS.found(update.version));
    announced = true;
    await downloadAndInstall(bridge, update.rid);
    log.log("[updater] update installed successfully");
    notice.show(UPDATE_TEXTS.installed);
  } catch (failure) {
    log.error("[updater] check/install failed:", failure);
    if (!silent || announced) notice.showFailure(failure, UPDATE_TEXTS.failed);
  } finally {
    busy.getState().setBusy(false);
  }
}

const defaultDeps = (): UpdaterDeps => ({
  bridge: hostBridge,
  notice: noticeLine,
  busy: updateBusyStore,
  log: console,
});

/** The manual check of the settings overlay's button. */
export const checkForUpdatesManually = (): Promise<void> => runUpdateCheck(false, defaultDeps());

/**
 * The automatic check: once per run, silent, `AUTOMATIC_CHECK_DELAY_MS` after the main
 * view is first shown, and only inside the host. `mainViewShown` returns the cancel to
 * call when the main view goes; leaving before the delay ends drops the check for this run.
 */
export function createAutomaticUpdateCheck(
  run: () => Promise<void>,
  inHost: () => boolean,
  timers: Timers,
): { mainViewShown(): () => void } {
  let scheduled = false;
  return {
    mainViewShown() {
      if (scheduled || !inHost()) return () => {};
      scheduled = true;
      let pending = true;
      const id = timers.setTimeout(() => {
        pending = false;
        void run();
      }, AUTOMATIC_CHECK_DELAY_MS);
      return () => {
        if (pending) timers.clearTimeout(id);
        pending = false;
      };
    },
  };
}

/** The automatic check of this run. */
export const automaticUpdateCheck = createAutomaticUpdateCheck(
  () => runUpdateCheck(true, defaultDeps()),
  () => hostBridge.inHost(),
  systemTimers,
);
