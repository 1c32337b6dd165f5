/**
 * The system notification facility as the rules use it: the permission step and one
 * notification per message. Tests hand in a fake facility.
 */

/** Permission as the facility reports it; anything else counts as not yet decided. */
export type Permission = "granted" | "denied" | "default";

/** One notification on screen. */
export interface ShownNotification {
  onclick: ((event: Event) => void) | null;
  close(): void;
}

/** The parts of the web view's `Notification` the client calls. */
export interface NotificationFacility {
  readonly permission: string;
  requestPermission(): Promise<string>;
  show(title: string, options: { body: string; tag: string }): ShownNotification;
}

/** The web view's facility, or none when the environment has no notifications. */
export function webNotifications(): NotificationFacility | undefined {
  const Api = (globalThis as { Notification?: typeof Notification }).Notification;
  if (typeof Api !== "function") return undefined;
  return {
    get permission() {
      return Api.permission;
    },
    requestPermission: () => Api.requestPermission(),
    show: (title, options) => new Api(title, options),
  };
}

export const NO_FACILITY_TEXT = "Системные уведомления недоступны в этом окружении";
export const DENIED_TEXT = "Уведомления запрещены в настройках ОС или браузера";

/**
 * Makes sure notifications may be shown: without a facility, or when they are denied,
 * the notice line says so (and stays); undecided, the user is asked once now.
 */
export async function ensurePermission(
  facility: NotificationFacility | undefined,
  showNotice: (text: string) => void,
): Promise<boolean> {
  if (!facility) {
    showNotice(NO_FACILITY_TEXT);
    return false;
  }
  if (facility.permission === "granted") return true;
  if (facility.permission === "denied") {
    showNotice(DENIED_TEXT);
    return false;
  }
  try {
    return (await facility.requestPermission()) === "granted";
  } catch {
    // A facility that cannot ask counts as a refusal for this message.
    return false;
  }
}
