/** Attachment views: what the message view shows for each attached file. */
import type { Attachment, AttachmentKind } from "../../api/records";

export interface AttachmentView {
  id: string;
  name: string;
  size: number;
  type: string;
  url: string;
  spoiler: boolean;
}

/** Views of a record's attachments; the service's files are never marked as spoilers. */
export function viewsFromRecord(attachments: readonly Attachment[] | undefined): AttachmentView[] {
  return (attachments ?? []).map((a) => ({
    id: a.id,
    name: a.file_name,
    size: a.size_bytes,
    type: a.content_type,
    url: a.storage_url,
    spoiler: false,
  }));
}

/** How a file is shown, from its content type. */
export function attachmentKind(type: string): AttachmentKind {
  if (type.startsWith("image/")) return "image";
  if (type.startsWith("video/")) return "video";
  if (type.startsWith("audio/")) return "audio";
  return "file";
}

/**
 * Whether an address may be placed in `src` or `href`: web addresses, and the client's
 * own local file references. Anything else (script, file, other schemes) is not used.
 */
export function isSafeFileUrl(url: string, kind: AttachmentKind): boolean {
  if (/^https?:\/\//i.test(url) || /^blob:/i.test(url)) return true;
  // Only pictures may come inline; a data address of another type could carry a page.
  return kind === "image" && /^data:image\//i.test(url);
}
