/**
 * Offers bytes for saving as a download: a browser saves them, the desktop client asks
 * where with its save dialog.
 */
export function saveBlob(name: string, blob: Blob, doc: Document = document): void {
  const url = URL.createObjectURL(blob);
  const link = doc.createElement("a");
  link.href = url;
  link.download = name;
  link.style.display = "none";
  doc.body.append(link);
  link.click();
  link.remove();
  // The download has taken the bytes once the click is handled.
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

/**
 * Downloads a file of another origin under its own name. Such a link's `download` name is
 * ignored and it opens as a page instead (the desktop client hands it to the system
 * browser), so the bytes are fetched here and offered as a download. When they cannot be
 * fetched, the address opens as before.
 */
export async function downloadFile(
  url: string,
  name: string,
  open: (url: string) => void = (u) => void window.open(u, "_blank", "noopener,noreferrer"),
  doc: Document = document,
): Promise<void> {
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    saveBlob(name, await response.blob(), doc);
  } catch {
    open(url);
  }
}
