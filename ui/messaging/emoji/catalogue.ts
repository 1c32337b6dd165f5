/**
 * The fixed emoji catalogue: five categories in display order, and the name index used to
 * search emoji by English or Russian keywords. Emoji are plain text, compared and sent
 * exactly as written here; several end in the variation selector U+FE0F.
 */

/** One category of the picker: its heading and its emoji in display order. */
export interface EmojiCategory {
  name: string;
  emoji: readonly string[];
}

/** An emoji of the name index with its lower-case names. */
export interface EmojiNames {
  emoji: string;
  names: readonly string[];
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

const names = (emoji: string, ...names: string[]): EmojiNames => ({ emoji, names });

/** Searched in this order; one entry (the raised eyebrow) is not in the catalogue. */
export const EMOJI_NAME_INDEX: readonly EmojiNames[] = [
  names("😀", "grinning", "smile", "улыбка"),
  names("😃", "smiley", "happy", "радость"),
  names("😄", "laugh", "happy", "смех"),
  names("😁", "grin", "улыбка"),
  names("😆", "laughing", "хаха"),
  names("😅", "sweat_smile", "неловко"),
  names("🤣", "rofl", "ржу"),
  names("😂", "joy", "laughing", "слёзы", "смех"),
  names("🙂", "slight_smile", "улыбка"),
  names("🙃", "upside_down", "перевёрнутый"),
  names("😉", "wink", "подмигивание"),
  names("😊", "blush", "смущение"),
  names("😇", "innocent", "ангел"),
  names("🥰", "smiling_hearts", "влюблён", "любовь"),
  names("😍", "heart_eyes", "любовь", "восторг"),
  names("🤩", "star_struck", "восторг"),
  names("😘", "kiss", "поцелуй"),
  names("😋", "yum", "вкусно"),
  names("😜", "stuck_out_tongue_wink", "язык"),
  names("🤪", "zany", "безумие"),
  names("🤔", "thinking", "думаю"),
  names("🤨", "raised_eyebrow", "сомнение"),
  names("😐", "neutral", "нейтрально"),
  names("🙄", "roll_eyes", "закатить глаза"),
  names("😴", "sleeping", "сон"),
  names("😎", "sunglasses", "крутой"),
  names("🤓", "nerd", "ботан"),
  names("🥳", "partying", "праздник"),
  names("😭", "sob", "плач", "слёзы"),
  names("😢", "cry", "плач"),
  names("😱", "scream", "шок"),
  names("😡", "rage", "злость", "гнев"),
  names("😠", "angry", "злость"),
  names("🤬", "cursing", "ругань"),
  names("😈", "smiling_imp", "чёрт"),
  names("💀", "skull", "череп", "умер"),
  names("👍", "thumbsup", "+1", "like", "лайк", "класс"),
  names("👎", "thumbsdown", "-1", "dislike", "дизлайк"),
  names("👌", "ok_hand", "окей"),
  names("✌️", "victory", "peace", "мир"),
  names("🤞", "crossed_fingers", "удача"),
  names("🤙", "call_me", "звони"),
  names("👋", "wave", "привет", "пока"),
  names("🙏", "pray", "please", "спасибо", "молитва"),
  names("💪", "muscle", "сила"),
  names("👏", "clap", "аплодисменты"),
  names("🙌", "raised_hands", "ура"),
  names("🫶", "heart_hands", "любовь"),
  names("❤️", "heart", "red_heart", "сердце", "любовь"),
  names("🧡", "orange_heart", "сердце"),
  names("💛", "yellow_heart", "сердце"),
  names("💚", "green_heart", "сердце"),
  names("💙", "blue_heart", "сердце"),
  names("💜", "purple_heart", "сердце"),
  names("🖤", "black_heart", "сердце"),
  names("🤍", "white_heart", "сердце"),
  names("💔", "broken_heart", "разбитое сердце"),
  names("💕", "two_hearts", "сердечки"),
  names("💖", "sparkling_heart", "сердце"),
  names("🔥", "fire", "огонь", "хайп"),
  names("✨", "sparkles", "блеск"),
  names("⭐", "star", "звезда"),
  names("🌟", "star2", "звезда"),
  names("⚡", "zap", "молния"),
  names("💥", "boom", "взрыв"),
  names("💯", "100", "сто", "точно"),
  names("✅", "check", "готово", "да"),
  names("❌", "x", "cross", "нет"),
  names("❓", "question", "вопрос"),
  names("❗", "exclamation", "восклицание"),
  names("🎉", "tada", "party", "праздник", "ура"),
  names("🎊", "confetti", "конфетти"),
  names("🏆", "trophy", "кубок", "победа"),
  names("🎯", "dart", "цель"),
  names("👀", "eyes", "глаза", "смотрю"),
  names("👻", "ghost", "призрак"),
  names("🤖", "robot", "бот"),
  names("💩", "poop", "какашка"),
  names("🌈", "rainbow", "радуга"),
  names("🎮", "video_game", "игра"),
  names("🎧", "headphones", "наушники"),
  names("🎵", "musical_note", "музыка"),
  names("💻", "laptop", "компьютер"),
  names("📱", "phone", "телефон"),
  names("🔒", "lock", "замок"),
  names("🔑", "key", "ключ"),
  names("🍕", "pizza", "пицца"),
  names("🍔", "burger", "бургер"),
  names("☕", "coffee", "кофе"),
  names("🍺", "beer", "пиво"),
  names("⚽", "soccer", "футбол"),
  names("🚀", "rocket", "ракета"),
  names("🎁", "gift", "подарок"),
  names("📌", "pushpin", "закреп"),
];
