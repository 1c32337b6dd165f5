/**
 * The service records the realtime events carry, as far as this folder reads them.
 * Kept here only until the shared records module is merged in.
 */
export type Id = string;

export interface Message {
  id: Id;
  channel_id: Id;
  author_id: Id;
  content: string;
  reply_to_message_id: Id | null;
  created_at: string;
  updated_at: string | null;
}

export interface PinnedMessage {
  message_id: Id;
  channel_id: Id;
  author_id: Id;
  reply_to_message_id: Id | null;
  content: string;
  created_at: string;
  updated_at: string | null;
}

export interface ReactionSummary {
  emoji_name: string;
  count: number;
  reacted_by_me: boolean;
}

export interface User {
  id: Id;
  username: string;
}
