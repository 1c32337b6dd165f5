/** The value rules of the one-field text dialog, apart from its drawing. */

/** What the dialog accepts besides a non-empty value. */
export interface TextValueRules {
  /** Whether an empty value may be submitted. */
  allowEmpty?: boolean;
  /** An extra test on the trimmed value. */
  isValid?: (value: string) => boolean;
}

/** The value the dialog works with: the field's text without surrounding white space. */
export function dialogValue(text: string): string {
  return text.trim();
}

/** Whether the trimmed value may be submitted. */
export function isAcceptable(value: string, rules: TextValueRules): boolean {
  if (value === "" && !rules.allowEmpty) return false;
  return rules.isValid ? rules.isValid(value) : true;
}

/** Text shown when saving failed without a text of its own. */
export const SAVE_FAILED = "Не удалось сохранить";

/** The error text of a failed submit: its own text, or the fixed fallback. */
export function failureText(error: unknown): string {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return text.trim() === "" ? SAVE_FAILED : text;
}
