import { BrandMark } from "../../components/BrandMark";
import "./loading.css";

export const LOADING_TEXT = "Загружаем ваш Зельво...";

interface LoadingScreenProps {
  /** Why the profile load failed; none while it is still running. */
  error: string | null;
  onRetry: () => void;
  onLogout: () => void;
}

/** Shown while the user's profile loads, and with the reason and a way out when it failed. */
export function LoadingScreen({ error, onRetry, onLogout }: LoadingScreenProps) {
  return (
    <main className="loading-screen">
      <section className="loading-screen__panel" aria-busy={error === null}>
        <BrandMark size="auth" />
        <span
          className={
            error === null ? "loading-screen__spinner" : "loading-screen__spinner is-stopped"
          }
          aria-hidden="true"
        />
        <p className="loading-screen__text" role={error === null ? "status" : "alert"}>
          {error ?? LOADING_TEXT}
        </p>
        {error !== null && (
          <div className="loading-screen__actions">
            <button type="button" className="button-primary" onClick={onRetry}>
              Повторить
            </button>
            <button type="button" className="button-secondary" onClick={onLogout}>
              Выйти
            </button>
          </div>
        )}
      </section>
    </main>
  );
}
