// The game's tones as square waves through WebAudio, and the button that
// silences them (remembered for the next visit).
import { onPress } from './keys.js';
import { focusScreen } from './screen.js';
import { showWords, tr } from './words.js';

let audio = null;
let oscillator = null;
let toneStops = 0;
let resting = null;
let muted = (() => { try { return localStorage.getItem('valtakoura-mute') === '1'; } catch { return false; } })();

const muteButton = document.getElementById('mute');
const showMute = () => {
  muteButton.textContent = muted ? tr('Ääni pois') : tr('Ääni päällä');
  muteButton.setAttribute('aria-pressed', String(muted));
};
showWords(showMute);

// A running context keeps the browser's audio service and the page's
// audio thread at work even in silence: it rests (is suspended) once the
// last tone has been over for a moment, and wakes for the next. A tune's
// tones come one as the other ends, so a tune plays through awake.
const REST_AFTER_SECONDS = 0.5;
const rest = () => {
  clearTimeout(resting);
  const left = Math.max(0, toneStops - audio.currentTime);
  resting = setTimeout(() => {
    if (audio.state === 'running' && audio.currentTime >= toneStops) audio.suspend().catch(() => {});
  }, (left + REST_AFTER_SECONDS) * 1000);
};

// Browsers let sound start only after a gesture: the first key makes the
// context (and it may start suspended, which a tone's wake then mends).
const startAudio = () => {
  if (muted) return null;
  if (!audio) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return null;
    audio = new Context();
    rest();
  }
  return audio;
};
onPress(startAudio);

export const stopTone = () => {
  waiting = null;
  if (!oscillator) return;
  try { oscillator.stop(); } catch { /* already over */ }
  oscillator = null;
  toneStops = audio.currentTime;
  rest();
};

muteButton.addEventListener('click', () => {
  muted = !muted;
  try { localStorage.setItem('valtakoura-mute', muted ? '1' : '0'); } catch { /* not kept */ }
  if (muted) stopTone();
  showMute();
  focusScreen();
});

// The game plays a tone when its clock says the one before has ended;
// a tone that comes about then starts exactly where that one stops, so
// a tune keeps its beat whatever the timers' jitter.
const play = (context, hz, seconds) => {
  const now = context.currentTime;
  const start = oscillator && Math.abs(toneStops - now) < 0.1 ? toneStops : now;
  if (oscillator) oscillator.stop(start);
  const gain = context.createGain();
  gain.gain.value = 0.08;
  gain.connect(context.destination);
  oscillator = context.createOscillator();
  oscillator.type = 'square';
  oscillator.frequency.value = hz;
  oscillator.connect(gain);
  oscillator.start(start);
  toneStops = start + seconds;
  oscillator.stop(toneStops);
  rest();
};

// A resting context's clock jumps as it wakes, so a tone asked of it is
// set once it runs: it starts then, the time the wake takes, and sounds
// whole. Only the newest tone asked meanwhile waits.
let waking = null;
let waiting = null;
export const tone = (hz, seconds) => {
  const context = startAudio();
  if (!context) return;
  if (context.state === 'running' && !waking) {
    play(context, hz, seconds);
    return;
  }
  waiting = [hz, seconds];
  clearTimeout(resting);
  waking ??= context.resume().then(() => {
    waking = null;
    if (waiting) play(context, ...waiting);
    waiting = null;
  }, () => {
    waking = null;
    waiting = null;
  });
};
