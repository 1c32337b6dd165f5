import "./brand-mark.css";

export type BrandMarkSize = "default" | "rail" | "auth";

interface BrandMarkProps {
  /** `rail`: the 26 px badge of the home button; `auth`: the large sign-in badge. */
  size?: BrandMarkSize;
  /** Stack the badge over the name in small type. */
  compact?: boolean;
  /** Show only the badge (rail home button, quick switcher). */
  badgeOnly?: boolean;
}

/** The product's logo: an orbit badge with the name beside it. */
export function BrandMark({
  size = "default",
  compact = false,
  badgeOnly = false,
}: BrandMarkProps) {
  const classes = ["brand-mark", `brand-mark--${size}`, compact ? "brand-mark--compact" : ""];
  return (
    <span className={classes.filter(Boolean).join(" ")}>
      <span className="brand-mark__badge" aria-hidden="true">
        <svg
          viewBox="0 0 64 64"
          fill="none"
          stroke="currentColor"
          strokeWidth="4"
          strokeLinecap="round"
          strokeLinejoin="round"
        >
          <circle cx="32" cy="32" r="19" />
          <ellipse cx="32" cy="32" rx="29" ry="10" transform="rotate(-36 32 32)" />
          <polygon
            points="45,14 47.2,19.2 52.8,19.6 48.5,23.3 49.8,28.8 45,25.9 40.2,28.8 41.5,23.3 37.2,19.6 42.8,19.2"
            fill="currentColor"
            stroke="none"
          />
          <path d="M18 43 L13 51 M22 46 L19 54" />
        </svg>
      </span>
      {!badgeOnly && <span className="brand-mark__name">Зельво</span>}
    </span>
  );
}
