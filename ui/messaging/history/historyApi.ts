/**
 * The service's history operations beyond the plain message list: pages before or
 * around a message, and full-text search of a channel or a server.
 */
import { request as defaultRequest, type RequestFn } from "../../api/request";
import type { Message } from "../../api/records";

/** Older messages are fetched this many at a time. */
export const HISTORY_PAGE = 50;
/** Search answers this many at a time. */
export const SEARCH_PAGE = 25;

export interface SearchAnswer {
  messages: Message[];
  has_more: boolean;
}

const query = (params: Record<string, string | number | undefined>): string =>
  Object.entries(params)
    .filter(([, value]) => value !== undefined && value !== "")
    .map(([key, value]) => `${key}=${encodeURIComponent(String(value))}`)
    .join("&");

const segment = encodeURIComponent;

export function createHistoryApi(request: RequestFn = defaultRequest) {
  return {
    /** Up to `limit` messages older than `beforeId`, oldest first. */
    messagesBefore: (token: string, channelId: string, beforeId: string, limit = HISTORY_PAGE) =>
      request<Message[]>(
        `/channels/${segment(channelId)}/messages?${query({ before: beforeId, limit })}`,
        { token },
      ),
    /** Up to `limit` messages centred on `messageId` (itself included), oldest first. */
    messagesAround: (token: string, channelId: string, messageId: string, limit = HISTORY_PAGE) =>
      request<Message[]>(
        `/channels/${segment(channelId)}/messages?${query({ around: messageId, limit })}`,
        { token },
      ),
    /** Newest first; page on with the last id as `beforeId`. */
    searchChannel: (token: string, channelId: string, text: string, beforeId?: string) =>
      request<SearchAnswer>(
        `/channels/${segment(channelId)}/messages/search?${query({
          q: text,
          limit: SEARCH_PAGE,
          before: beforeId,
        })}`,
        { token },
      ),
  };
}

export type HistoryApi = ReturnType<typeof createHistoryApi>;

export const historyApi: HistoryApi = createHistoryApi();
