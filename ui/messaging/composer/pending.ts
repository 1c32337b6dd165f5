/** Files waiting to be sent with the next message. */
import type { AttachmentDescriptor } from "../../api/records";
import { attachmentKind, type AttachmentView } from "../view/attachments";

/** At most this many files go with one message. */
export const MAX_PENDING = 10;

/** A chosen file; `url` is a reference valid only inside this client. */
export interface PendingAttachment extends AttachmentView {
  file: Blob;
  /** The service's address once uploaded, so a send tried again does not upload it twice. */
  storageUrl?: string;
}

export interface FileRefs {
  newId(): string;
  /** A local reference to the file's bytes. */
  refer(file: Blob): string;
  release(url: string): void;
}

export const browserFileRefs: FileRefs = {
  newId: () => crypto.randomUUID(),
  refer: (file) => URL.createObjectURL(file),
  release: (url) => URL.revokeObjectURL(url),
};

/**
 * Adds files chosen or dropped at once: at most the first 10 of them, and the list keeps
 * its first 10 entries. Files that do not fit get no reference at all.
 */
export function addFiles(
  pending: readonly PendingAttachment[],
  files: readonly File[],
  refs: FileRefs,
): PendingAttachment[] {
  const room = Math.max(0, MAX_PENDING - pending.length);
  const taken = files.slice(0, Math.min(MAX_PENDING, room));
  return [
    ...pending,
    ...taken.map((file) => ({
      id: refs.newId(),
      name: file.name,
      size: file.size,
      type: file.type,
      url: refs.refer(file),
      spoiler: false,
      file,
    })),
  ];
}

/** The descriptor of one file; `storageUrl` is where others can fetch it. */
export function descriptor(entry: PendingAttachment, storageUrl: string): AttachmentDescriptor {
  return {
    file_name: entry.name,
    content_type: entry.type || "application/octet-stream",
    size_bytes: Math.max(1, entry.size),
    storage_url: storageUrl,
    kind: attachmentKind(entry.type),
  };
}

/** The view the sender's own message shows while the service's record has no files. */
export function localView({
  id,
  name,
  size,
  type,
  url,
  spoiler,
}: PendingAttachment): AttachmentView {
  return { id, name, size, type, url, spoiler };
}
