/**
 * The fixed emoji catalogue: five categories in display order. Emoji are plain text,
 * compared and sent exactly as written here; several end in the variation selector
 * U+FE0F. Only the pickers show it, so it is loaded with them (see `load.ts`).
 */

/** One category of the picker: its heading and its emoji in display order. */
export interface EmojiCategory {
  name: string;
  emoji: readonly string[];
}

const category = (name: string, emoji: string): EmojiCategory => ({
  name,
  emoji: emoji.split(" "),
});

export const EMOJI_CATEGORIES: readonly EmojiCategory[] = [
  category(
    "Смайлы",
    "😀 😃 😄 😁 😆 😅 🤣 😂 🙂 🙃 😉 😊 😇 🥰 😍 🤩 😘 😗 😚 😙 😋 😛 😜 🤪 😝 🤑 🤗 🤭 🤫 🤔 😐 😑 😶 😏 😒 🙄 😬 😌 😔 😪 🤤 😴 😷 🤒 🤕 🥴 😵 🤯 🥳 😎 🤓 🧐 😕 😟 🙁 😮 😯 😲 😳 🥺 😦 😧 😨 😰 😥 😢 😭 😱 😖 😣 😞 😓 😩 😫 🥱 😤 😡 😠 🤬 😈",
  ),
  category(
    "Жесты",
    "👍 👎 👌 🤌 🤏 ✌️ 🤞 🤟 🤘 🤙 👈 👉 👆 👇 ☝️ ✋ 🤚 🖐️ 🖖 👋 🤝 🙏 ✍️ 💪 🦾 👏 🙌 👐 🤲 🫶",
  ),
  category("Сердца", "❤️ 🧡 💛 💚 💙 💜 🖤 🤍 🤎 💔 ❣️ 💕 💞 💓 💗 💖 💘 💝 💟 ♥️"),
  category(
    "Символы",
    "🔥 ✨ ⭐ 🌟 💫 ⚡ 💥 💯 ✅ ❌ ❓ ❗ ‼️ ⁉️ 💤 🎉 🎊 🏆 🥇 🎯 👀 💀 ☠️ 👻 👽 🤖 💩 🌈 ☀️ 🌙",
  ),
  category(
    "Объекты",
    "🎮 🕹️ 🎧 🎵 🎶 🎬 📷 💻 🖥️ 📱 ⌨️ 🖱️ 💾 🔋 🔌 🔍 🔒 🔑 🛠️ ⚙️ 🍕 🍔 🍟 🌭 🍿 🍩 ☕ 🍺 🍻 🥤 ⚽ 🏀 🎲 🃏 🎸 🚀 🛸 🌍 🎁 📌",
  ),
];

/** The reaction palette: every category's emoji, in catalogue order. */
export const ALL_EMOJI: readonly string[] = EMOJI_CATEGORIES.flatMap((c) => c.emoji);
