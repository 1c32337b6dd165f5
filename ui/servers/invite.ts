/** Reading an invite code out of whatever the user pasted. */
import { INVITE_LINK_HOST } from "../config";

const CODE_RUN = /^[A-Za-z0-9_-]*/;

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** The code-like run right after the first `marker` in `text` (any letter case), or null. */
function codeAfter(text: string, marker: string): string | null {
  const found = new RegExp(escapeRegExp(marker), "i").exec(text);
  if (!found) return null;
  return CODE_RUN.exec(text.slice(found.index + found[0].length))?.[0] ?? "";
}

/**
 * The invite code in a pasted text: after `invite/` or after the short-link host and
 * `/` (anywhere, any letter case) the run of letters, digits, `_` and `-` that follows;
 * otherwise the whole trimmed text without one leading `#`. A full link such as
 * `https://host/invite/abc` holds both markers, so `invite/` is looked for first.
 */
export function parseInviteCode(input: string, shortLinkHost: string = INVITE_LINK_HOST): string {
  const text = input.trim();
  const afterInvite = codeAfter(text, "invite/");
  if (afterInvite !== null) return afterInvite;
  if (shortLinkHost) {
    const afterHost = codeAfter(text, `${shortLinkHost}/`);
    if (afterHost !== null) return afterHost;
  }
  return text.startsWith("#") ? text.slice(1) : text;
}

/** Placeholder of the welcome join field: an example short link, then the bare code. */
export function invitePlaceholder(shortLinkHost: string = INVITE_LINK_HOST): string {
  return `https://${shortLinkHost}/abc123 или abc123`;
}
