// The fake microphone's sound for the media tests and the voice benchmark: a voice-like
// tone that Chromium plays in a loop (its own fake sound is a short beep a second, too
// quiet for the media server's speaker detection). Plain JavaScript, so the benchmarks
// run by node import it as they are.
import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** Writes the WAV file (48 kHz, mono, 16-bit, 2 s) into `dir` and returns its path. */
export function fakeVoiceFile(dir = tmpdir()) {
  const rate = 48_000;
  const seconds = 2;
  const samples = rate * seconds;
  const wav = Buffer.alloc(44 + samples * 2);
  wav.write("RIFF", 0);
  wav.writeUInt32LE(36 + samples * 2, 4);
  wav.write("WAVEfmt ", 8);
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20); // PCM
  wav.writeUInt16LE(1, 22); // mono
  wav.writeUInt32LE(rate, 24);
  wav.writeUInt32LE(rate * 2, 28);
  wav.writeUInt16LE(2, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36);
  wav.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; i++) {
    const t = i / rate;
    // A gliding pitch with a syllable-like swell, never quite silent.
    const pitch = 180 + 60 * Math.sin(2 * Math.PI * 0.5 * t);
    const swell = 0.55 + 0.45 * Math.sin(2 * Math.PI * 3 * t);
    const value = 0.6 * swell * Math.sin(2 * Math.PI * pitch * t);
    wav.writeInt16LE(Math.round(value * 32767), 44 + i * 2);
  }
  const file = join(dir, "zelvo-fake-voice.wav");
  writeFileSync(file, wav);
  return file;
}
