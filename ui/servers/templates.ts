/** The starting layouts a new server can be created from on the welcome screen. */
import type { ChannelType } from "../api/records";

export interface ServerTemplate {
  id: "gaming" | "study" | "team" | "blank";
  label: string;
  description: string;
  /** Created in this order, after the service's own "общий". */
  channels: { name: string; type: ChannelType }[];
}

export const SERVER_TEMPLATES: readonly ServerTemplate[] = [
  {
    id: "gaming",
    label: "Игровое сообщество",
    description: "Каналы для общения и совместной игры",
    channels: [
      { name: "мемы", type: "text" },
      { name: "Игровая", type: "voice" },
    ],
  },
  {
    id: "study",
    label: "Учебная группа",
    description: "Обсуждение материалов и вопросов",
    channels: [{ name: "вопросы", type: "text" }],
  },
  {
    id: "team",
    label: "Команда проекта",
    description: "Задачи и созвоны команды",
    channels: [
      { name: "задачи", type: "text" },
      { name: "Созвоны", type: "voice" },
    ],
  },
  { id: "blank", label: "Пустой сервер", description: "Начать с чистого листа", channels: [] },
];
