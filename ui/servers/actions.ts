/**
 * What the rail, the welcome screen and the channel panel do with servers and channels.
 * Each action reads the stores when it runs and again when its answer arrives, so an
 * answer for a server that is no longer active changes nothing there.
 */
import { api as defaultApi, type Api, type UpdateChannelBody } from "../api/endpoints";
import type { Channel, ChannelType, Id, Server } from "../api/records";
import { noticeLine, type NoticeLine } from "../state/notice";
import { navigation, type Navigation } from "../state/startup/navigation";
import { clientStore, type ClientState } from "../state/store";
import { activeAfterDelete, moveChannel } from "./channelDisplay";
import { parseInviteCode } from "./invite";
import type { ServerTemplate } from "./templates";

export type ServerApi = Pick<
  Api,
  | "createServer"
  | "updateServer"
  | "deleteServer"
  | "createInvite"
  | "joinInvite"
  | "updateServerMemberProfile"
  | "createChannel"
  | "updateChannel"
  | "deleteChannel"
>;

export interface ServerActionDeps {
  api: ServerApi;
  client: () => ClientState;
  notice: Pick<NoticeLine, "show" | "showFailure" | "clear">;
  writeClipboard: (text: string) => Promise<void>;
  chooseServer: Navigation["chooseServer"];
}

/** The four fields of the server profile dialog, as typed. */
export interface ServerProfileFields {
  name: string;
  description: string;
  iconUrl: string;
  bannerUrl: string;
}

export const REORDER_FAILED = "Не удалось сохранить порядок каналов";
export const INVITE_COPIED = "Код приглашения скопирован: ";

export function createServerActions(deps: ServerActionDeps) {
  const { api, client, notice } = deps;

  const token = (): string => {
    const value = client().session?.accessToken;
    if (!value) throw new Error("Сессия завершена, войдите снова");
    return value;
  };

  const addServer = (server: Server) => {
    const servers = client().servers;
    if (!servers.some((s) => s.id === server.id)) client().setServers([...servers, server]);
  };

  /** Templates and invites also show the server layout; plain creation leaves the zone. */
  const chooseServer = (serverId: Id, showServerZone: boolean) =>
    deps.chooseServer(serverId, { showServerZone });

  const replaceChannel = (updated: Channel) => {
    const channels = client().channels;
    if (channels.some((c) => c.id === updated.id))
      client().setChannels(channels.map((c) => (c.id === updated.id ? updated : c)));
  };

  const updateChannel = async (channelId: Id, body: UpdateChannelBody) => {
    replaceChannel(await api.updateChannel(token(), channelId, body));
  };

  return {
    /** The rail's plain creation: the zone stays and no invite is made. Fails to its dialog. */
    async createServer(name: string): Promise<void> {
      notice.clear();
      const server = await api.createServer(token(), name);
      addServer(server);
      chooseServer(server.id, false);
    },

    /**
     * Creates the server, then the template's channels one after another, then an
     * invite; only then the server joins the list and becomes active. Any failure stops
     * the sequence silently (channels made so far stay) and yields null.
     */
    async createFromTemplate(
      name: string,
      template: ServerTemplate,
    ): Promise<{ server: Server; code: string } | null> {
      notice.clear();
      try {
        const auth = token();
        const server = await api.createServer(auth, name);
        for (const channel of template.channels)
          await api.createChannel(auth, server.id, {
            name: channel.name,
            channel_type: channel.type,
          });
        const invite = await api.createInvite(auth, server.id);
        addServer(server);
        chooseServer(server.id, true);
        return { server, code: invite.code };
      } catch {
        return null;
      }
    },

    /** Joins by a pasted code or link and shows the server. Fails to the caller. */
    async join(input: string): Promise<void> {
      const code = parseInviteCode(input);
      notice.clear();
      const server = await api.joinInvite(token(), code);
      addServer(server);
      chooseServer(server.id, true);
    },

    /** A fresh invite of the active server goes to the clipboard; failures show nothing. */
    async copyInvite(): Promise<void> {
      const serverId = client().activeServerId;
      if (!serverId) return;
      try {
        const { code } = await api.createInvite(token(), serverId);
        await deps.writeClipboard(code);
        notice.show(INVITE_COPIED + code);
      } catch {
        // Inviting reports nothing when it fails.
      }
    },

    /** Saves the four fields trimmed (emptied ones as empty texts). Fails to its dialog. */
    async updateServer(serverId: Id, fields: ServerProfileFields): Promise<void> {
      const updated = await api.updateServer(token(), serverId, {
        name: fields.name.trim(),
        description: fields.description.trim(),
        icon_url: fields.iconUrl.trim(),
        banner_url: fields.bannerUrl.trim(),
      });
      client().setServers(client().servers.map((s) => (s.id === updated.id ? updated : s)));
    },

    /**
     * Deletes the server; its channels, messages, members and roles go from view, the
     * first remaining server (or none) becomes active with no channel. Fails to its dialog.
     */
    async deleteServer(serverId: Id): Promise<void> {
      await api.deleteServer(token(), serverId);
      const remaining = client().servers.filter((s) => s.id !== serverId);
      client().setServers(remaining);
      client().setChannels([]);
      client().setMessages([]);
      client().setMembers([]);
      client().setRoles([]);
      client().setActiveChannelId(null);
      client().setActiveServerId(remaining[0]?.id ?? null);
    },

    /** Saves the own nickname and picture on the active server. Fails to its dialog. */
    async updateOwnProfile(nickname: string, avatarUrl: string): Promise<void> {
      const serverId = client().activeServerId;
      if (!serverId) return;
      const profile = await api.updateServerMemberProfile(token(), serverId, {
        nickname: nickname.trim(),
        avatar_url: avatarUrl.trim(),
      });
      if (client().activeServerId !== serverId) return;
      client().setOwnMemberProfile(profile);
      // The own row of the member list shows the new name and picture at once.
      const userId = client().user?.id;
      client().setMembers(
        client().members.map((m) =>
          m.user_id === userId
            ? { ...m, nickname: profile.nickname, member_avatar_url: profile.avatar_url }
            : m,
        ),
      );
    },

    /**
     * Adds a channel at the end of the list; unless it is a category it becomes the
     * active channel. Fails to its dialog.
     */
    async createChannel(type: ChannelType, name: string, roleId: Id | null): Promise<void> {
      const serverId = client().activeServerId;
      if (!serverId) return;
      const channel = await api.createChannel(token(), serverId, {
        name,
        channel_type: type,
        allowed_role_id: roleId ?? undefined,
      });
      if (client().activeServerId !== serverId) return;
      client().setChannels([...client().channels, channel]);
      if (channel.channel_type !== "category") client().setActiveChannelId(channel.id);
    },

    renameChannel: (channel: Channel, name: string) => updateChannel(channel.id, { name }),

    /** An empty topic is sent as null. */
    setTopic: (channel: Channel, topic: string) =>
      updateChannel(channel.id, { topic: topic === "" ? null : topic }),

    setSlowmode: (channel: Channel, seconds: number) =>
      updateChannel(channel.id, { slowmode_seconds: seconds }),

    restrictChannel: (channel: Channel, roleId: Id) =>
      updateChannel(channel.id, { allowed_role_id: roleId }),

    /** Flips the NSFW mark; a failure shows nothing. */
    async toggleNsfw(channel: Channel): Promise<void> {
      await updateChannel(channel.id, { is_nsfw: !channel.is_nsfw }).catch(() => undefined);
    },

    /** Lifts a role restriction; a failure shows nothing. */
    async makePublic(channel: Channel): Promise<void> {
      await updateChannel(channel.id, { allowed_role_id: null }).catch(() => undefined);
    },

    /**
     * Deletes at once, without asking. When it was the active channel the first text
     * channel left (else the first of any type, else none) becomes active. A failure
     * shows nothing.
     */
    async deleteChannel(channel: Channel): Promise<void> {
      try {
        await api.deleteChannel(token(), channel.id);
      } catch {
        return;
      }
      const remaining = client().channels.filter((c) => c.id !== channel.id);
      if (remaining.length === client().channels.length) return;
      client().setChannels(remaining);
      const active = client().activeChannelId;
      const next = activeAfterDelete(remaining, channel.id, active);
      if (next !== active) client().setActiveChannelId(next);
    },

    /**
     * Drops one row onto another: the new order shows at once and every channel's new
     * position goes to the service in parallel. A failure keeps the local order and shows
     * the first failure's text.
     */
    async reorder(draggedId: Id | null, targetId: Id): Promise<void> {
      const next = moveChannel(client().channels, draggedId, targetId);
      if (!next) return;
      client().setChannels(next);
      const serverId = client().activeServerId;
      try {
        const auth = token();
        await Promise.all(
          next
            .filter((c) => c.server_id === serverId)
            .map((c) => api.updateChannel(auth, c.id, { position: c.position })),
        );
      } catch (failure) {
        notice.showFailure(failure, REORDER_FAILED);
      }
    },
  };
}

export type ServerActions = ReturnType<typeof createServerActions>;

/** The actions of this run, over the client's catalogue and stores. */
export const serverActions: ServerActions = createServerActions({
  api: defaultApi,
  client: () => clientStore.getState(),
  notice: noticeLine,
  writeClipboard: (text) => navigator.clipboard.writeText(text),
  chooseServer: (serverId, options) => navigation.chooseServer(serverId, options),
});
