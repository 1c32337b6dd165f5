import type { ReactNode } from "react";
import { BrandMark } from "../../components/BrandMark";
import { ThemeSwitch } from "../../components/ThemeSwitch";
import type { ThemeMode } from "../../components/theme";
import { AUTH_TEXTS } from "./texts";
import "./sign-in.css";

interface SignInScreenProps {
  themeMode: ThemeMode;
  onThemeChange: (mode: ThemeMode) => void;
  /** The form of the current mode, drawn under the greeting. */
  children?: ReactNode;
}

/** The frame every sign-in mode shares: background, theme switch, brand mark, greeting. */
export function SignInScreen({ themeMode, onThemeChange, children }: SignInScreenProps) {
  return (
    <main className="sign-in">
      <div className="sign-in__orbit" aria-hidden="true" />
      <section className="sign-in__card" aria-labelledby="sign-in-title">
        <div className="sign-in__top">
          <ThemeSwitch mode={themeMode} onChange={onThemeChange} />
          <BrandMark size="auth" />
        </div>
        <header className="sign-in__greeting">
          <h1 id="sign-in-title">{AUTH_TEXTS.greetingTitle}</h1>
          <p>{AUTH_TEXTS.greetingSubtitle}</p>
        </header>
        {children}
      </section>
    </main>
  );
}
