/** Writes the fake microphone's WAV file into `dir` (the temporary folder by default). */
export function fakeVoiceFile(dir?: string): string;
