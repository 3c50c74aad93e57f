// The game's tones as square waves through WebAudio, and the button that
// silences them (remembered for the next visit).
import { onPress } from './keys.js';
import { focusScreen } from './screen.js';
import { showWords, tr } from './words.js';

let audio = null;
let oscillator = null;
let toneStops = 0;
let muted = (() => { try { return localStorage.getItem('valtakoura-mute') === '1'; } catch { return false; } })();

const muteButton = document.getElementById('mute');
const showMute = () => {
  muteButton.textContent = muted ? tr('Ääni pois') : tr('Ääni päällä');
  muteButton.setAttribute('aria-pressed', String(muted));
};
showWords(showMute);

// Browsers let sound start only after a gesture: a context made before
// the first key may wait suspended, and that key wakes it.
const startAudio = () => {
  if (muted) return null;
  if (!audio) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return null;
    audio = new Context();
  }
  if (audio.state === 'suspended') audio.resume().catch(() => {});
  return audio;
};
onPress(startAudio);

export const stopTone = () => {
  if (!oscillator) return;
  try { oscillator.stop(); } catch { /* already over */ }
  oscillator = null;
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
export const tone = (hz, seconds) => {
  const context = startAudio();
  if (!context) return;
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
};
