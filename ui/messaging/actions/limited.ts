/**
 * Many small requests without flooding the page: at most `limit` are under way at once,
 * each next one is sent when one answers. A channel's reactions are one request per
 * message, and a thousand `fetch` calls issued in one go cost the page seconds of its
 * thread while the connection pool would send only a few of them at a time anyway.
 */

/**
 * Calls `task` for every item, at most `limit` at a time, and yields the answers in the
 * items' order. The first failure ends it: nothing more is sent and it fails with that
 * error. When `wanted` turns false, nothing more is sent and it yields `null`.
 */
export async function eachLimited<T, R>(
  items: readonly T[],
  limit: number,
  task: (item: T) => Promise<R>,
  wanted: () => boolean = () => true,
): Promise<R[] | null> {
  const answers = new Array<R>(items.length);
  let next = 0;
  let failed = false;
  let dropped = false;
  const worker = async (): Promise<void> => {
    while (next < items.length && !failed && !dropped) {
      if (!wanted()) {
        dropped = true;
        return;
      }
      const index = next++;
      try {
        answers[index] = await task(items[index]);
      } catch (error) {
        failed = true;
        throw error;
      }
    }
  };
  const workers = Array.from({ length: Math.min(Math.max(1, limit), items.length) }, worker);
  await Promise.all(workers);
  return dropped ? null : answers;
}
