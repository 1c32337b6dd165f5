/** The lines under the user's name in the account bar. */

export interface AccountLine {
  kind: "screen" | "camera" | "custom" | "game";
  text: string;
  title: string;
}

export interface AccountLineInputs {
  streaming: boolean;
  camera: boolean;
  customStatus: string;
  game: string | null;
}

/**
 * First of: the screen share, the camera, the custom status (when not blank); then,
 * independently, the detected game.
 */
export function accountLines({
  streaming,
  camera,
  customStatus,
  game,
}: AccountLineInputs): AccountLine[] {
  const lines: AccountLine[] = [];
  if (streaming)
    lines.push({ kind: "screen", text: "Показ экрана", title: "Вы транслируете экран" });
  else if (camera)
    lines.push({ kind: "camera", text: "Камера включена", title: "Камера включена" });
  else if (customStatus.trim() !== "")
    lines.push({ kind: "custom", text: customStatus, title: customStatus });
  if (game) lines.push({ kind: "game", text: `Играет ${game}`, title: `Играет ${game}` });
  return lines;
}
