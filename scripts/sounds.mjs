// The game's sounds as ZZFX parameter lists, and the music loops as note sequences of the same generator.
// Run through scripts/make-sounds: node scripts/sounds.mjs ZZFX_MODULE OUT_DIR
// A ZZFX list is: volume, randomness, frequency, attack, sustain, release, shape, shapeCurve, slide,
// deltaSlide, pitchJump, pitchJumpTime, repeatTime, noise, modulation, bitCrush, delay, sustainVolume,
// decay, tremolo, filter. Randomness is 0 everywhere so that a run writes the same files; the game varies
// the pitch of each play itself.
import fs from "node:fs";
import path from "node:path";

const [zzfxModule, outDir] = process.argv.slice(2);
globalThis.AudioContext = class {};  // the module makes one when loaded; nothing here plays
const { ZZFX } = await import(path.resolve(zzfxModule));
const RATE = 22050;
ZZFX.sampleRate = RATE;
ZZFX.volume = 1;

// name: one ZZFX list, or notes [start seconds, list] mixed into one sound.
const EFFECTS = {
  eat_food: [1, 0, 170, 0, .04, .09, 1, 1.6, -9, 0, 0, 0, 0, .4, 0, 0, 0, .8, .02],
  eat_vegetable: [1, 0, 620, 0, .02, .07, 4, 1, -2, 0, 0, 0, 0, 1.2, 0, .1, 0, .6, .01],
  grow: [.9, 0, 280, .01, .14, .16, 1, 1, 11, 0, 0, 0, .07, 0, 0, 0, 0, .8],
  shrink: [.9, 0, 640, .01, .14, .16, 1, 1, -11, 0, 0, 0, .07, 0, 0, 0, 0, .8],
  jump: [1, 0, 240, 0, .05, .13, 0, 1, 16, 0, 0, 0, 0, 0, 0, 0, 0, .9],
  land: [1, 0, 85, 0, .02, .16, 0, 2.2, -5, 0, 0, 0, 0, .6, 0, 0, 0, .7, .02],
  squash: [1, 0, 140, 0, .07, .16, 2, 1, -7, 0, 0, 0, 0, 1.4, 35, 0, 0, .7, .02],
  bounce_off: [1, 0, 210, 0, .06, .22, 1, 1, -1, 0, 0, 0, 0, 0, 14, 0, 0, .8, .02],
  eliminated: [1, 0, 520, 0, .1, .32, 2, 1, -22, 0, 0, 0, 0, .3, 0, .05, 0, .8, .02],
  coin: [.8, 0, 1180, 0, .02, .14, 1, 1, 0, 0, 590, .04, 0, 0, 0, 0, 0, .9],
  button: [.6, 0, 820, 0, .01, .04, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, .8],
  popup_open: [.7, 0, 380, .01, .06, .12, 0, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0, .8],
  joystick_press: [.45, 0, 560, 0, .01, .03, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, .8],
  level_won: [[0, note(0, .1)], [.11, note(4, .1)], [.22, note(7, .1)], [.33, note(12, .35)]],
  level_lost: [[0, note(7, .16, 2)], [.18, note(6, .16, 2)], [.36, note(5, .16, 2)], [.54, note(4, .5, 2)]],
};

function note(semitones, seconds, shape = 1, volume = 1, root = 523.25) {
  return [volume, 0, ZZFX.getNote(semitones, root), .005, seconds * .6, seconds * .4, shape, 1, 0, 0, 0, 0, 0, 0,
    0, 0, 0, .8, .02];
}

function render(sound) {
  if (typeof sound[0] === "number") return ZZFX.buildSamples(...sound);
  const parts = sound.map(([at, list]) => [Math.round(at * RATE), ZZFX.buildSamples(...list)]);
  const out = new Float32Array(Math.max(...parts.map(([at, s]) => at + s.length)));
  for (const [at, s] of parts) s.forEach((v, i) => { out[at + i] += v; });
  return out;
}

// A loop of `bars` bars of four beats: per bar a chord (root semitones from A3, then the chord's notes),
// bass on every beat, a soft pad, and a plucked figure of eighths over the chord.
function loop({ bpm, chords, figure, bassShape, leadShape, pad }) {
  const beat = 60 / bpm, length = Math.round(chords.length * 4 * beat * RATE);
  const out = new Float32Array(length);
  const add = (at, list) => {  // what rings past the end comes round at the start: the loop is seamless
    const start = Math.round(at * RATE);
    ZZFX.buildSamples(...list).forEach((v, i) => { out[(start + i) % length] += v; });
  };
  const A3 = 220;
  chords.forEach((chord, bar) => {
    const t0 = bar * 4 * beat;
    for (let b = 0; b < 4; ++b)
      add(t0 + b * beat, [.5, 0, ZZFX.getNote(chord[0] - 12, A3), .01, beat * .4, beat * .4, bassShape, 1]);
    for (const n of chord)
      add(t0, [pad, 0, ZZFX.getNote(n, A3), beat * 1.2, beat * 2, beat * 1.2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, .7]);
    figure.forEach((step, i) => {
      if (step < 0) return;
      add(t0 + i * beat / 2, [.32, 0, ZZFX.getNote(chord[step % chord.length] + 12 * Math.floor(step / chord.length),
        A3 * 2), .005, beat * .15, beat * .35, leadShape, 1, 0, 0, 0, 0, 0, 0, 0, 0, beat * .25, .7, .02]);
    });
  });
  return out;
}

const MUSIC = {
  // C, Am, F, G: a bright skip for the sunny levels.
  music_bright: loop({ bpm: 120, chords: [[3, 7, 10], [0, 3, 7], [-4, 0, 3], [-2, 2, 5]],
    figure: [0, 2, 1, 2, 3, 2, 1, -1], bassShape: 1, leadShape: 0, pad: .12 }),
  // Am, F, C, E: slower and darker for the evening and storm levels.
  music_dusk: loop({ bpm: 96, chords: [[0, 3, 7], [-4, 0, 3], [3, 7, 10], [-5, -1, 2]],
    figure: [0, -1, 2, 1, -1, 2, 3, -1], bassShape: 0, leadShape: 1, pad: .16 }),
};

function normalise(samples, peak) {
  const max = samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0) || 1;
  return samples.map(v => v * peak / max);
}

function writeWav(file, samples) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((v, i) => data.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(v * 32767))), i * 2));
  const h = Buffer.alloc(44);
  h.write("RIFF", 0); h.writeUInt32LE(36 + data.length, 4); h.write("WAVE", 8); h.write("fmt ", 12);
  h.writeUInt32LE(16, 16); h.writeUInt16LE(1, 20); h.writeUInt16LE(1, 22); h.writeUInt32LE(RATE, 24);
  h.writeUInt32LE(RATE * 2, 28); h.writeUInt16LE(2, 32); h.writeUInt16LE(16, 34); h.write("data", 36);
  h.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([h, data]));
}

fs.mkdirSync(outDir, { recursive: true });
// Effects peak near full scale; the music stays well under them so the effects stay in front.
for (const [name, sound] of Object.entries(EFFECTS)) writeWav(path.join(outDir, name + ".wav"), normalise(render(sound), .89));
for (const [name, samples] of Object.entries(MUSIC)) writeWav(path.join(outDir, name + ".wav"), normalise(samples, .3));
