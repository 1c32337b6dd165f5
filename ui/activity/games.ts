/**
 * Which known game is running, from the host's list of running executables. The host
 * lists lower-case file names (a Windows game under Wine or Proton by its ".exe" name);
 * the first listed name that either table knows decides.
 */

/** Windows executables (lower case, with extension) → game title. */
export const GAME_TABLE: ReadonlyMap<string, string> = new Map([
  ["cs2.exe", "Counter-Strike 2"],
  ["csgo.exe", "Counter-Strike: Global Offensive"],
  ["dota2.exe", "Dota 2"],
  ["valorant.exe", "VALORANT"],
  ["valorant-win64-shipping.exe", "VALORANT"],
  ["leagueclient.exe", "League of Legends"],
  ["league of legends.exe", "League of Legends"],
  ["gta5.exe", "Grand Theft Auto V"],
  ["gtav.exe", "Grand Theft Auto V"],
  ["rustclient.exe", "Rust"],
  ["factorio.exe", "Factorio"],
  ["minecraft.exe", "Minecraft"],
  ["minecraftlauncher.exe", "Minecraft"],
  ["witcher3.exe", "The Witcher 3: Wild Hunt"],
  ["cyberpunk2077.exe", "Cyberpunk 2077"],
  ["eldenring.exe", "Elden Ring"],
  ["hl2.exe", "Half-Life 2"],
  ["portal2.exe", "Portal 2"],
  ["terraria.exe", "Terraria"],
  ["stardewvalley.exe", "Stardew Valley"],
  ["amongus.exe", "Among Us"],
  ["fortniteclient-win64-shipping.exe", "Fortnite"],
  ["r5apex.exe", "Apex Legends"],
  ["overwatch.exe", "Overwatch 2"],
  ["wow.exe", "World of Warcraft"],
  ["hearthstone.exe", "Hearthstone"],
  ["destiny2.exe", "Destiny 2"],
  ["pathofexile_x64.exe", "Path of Exile"],
  ["rocketleague.exe", "Rocket League"],
  ["deadbydaylight-win64-shipping.exe", "Dead by Daylight"],
  ["tslgame.exe", "PUBG: BATTLEGROUNDS"],
  ["gw2-64.exe", "Guild Wars 2"],
  ["ffxiv_dx11.exe", "Final Fantasy XIV"],
  ["worldoftanks.exe", "World of Tanks"],
  ["wot.exe", "World of Tanks"],
  ["warthunder.exe", "War Thunder"],
  ["aces.exe", "War Thunder"],
  ["helldivers2.exe", "Helldivers 2"],
  ["bg3.exe", "Baldur's Gate 3"],
  ["bg3_dx11.exe", "Baldur's Gate 3"],
  ["palworld-win64-shipping.exe", "Palworld"],
  ["atomicheart.exe", "Atomic Heart"],
]);

/**
 * Native Linux builds of the games above, by the file names their Linux executables
 * carry (no extension). The README lists them.
 */
export const NATIVE_GAME_TABLE: ReadonlyMap<string, string> = new Map([
  ["cs2", "Counter-Strike 2"],
  ["csgo_linux64", "Counter-Strike: Global Offensive"],
  ["dota2", "Dota 2"],
  ["factorio", "Factorio"],
  ["minecraft-launcher", "Minecraft"],
  ["hl2_linux", "Half-Life 2"],
  ["portal2_linux", "Portal 2"],
  ["terraria.bin.x86_64", "Terraria"],
  ["stardewvalley", "Stardew Valley"],
  ["stardewvalley.bin.x86_64", "Stardew Valley"],
  ["aces", "War Thunder"],
]);

/** A recognised game: its title and the executable that gave it away. */
export interface FoundGame {
  title: string;
  executable: string;
}

/** The first name of `names` that a table knows, in the host's order; none otherwise. */
export function findGame(names: readonly unknown[]): FoundGame | null {
  for (const name of names) {
    if (typeof name !== "string") continue;
    const title = GAME_TABLE.get(name) ?? NATIVE_GAME_TABLE.get(name);
    if (title !== undefined) return { title, executable: name };
  }
  return null;
}
