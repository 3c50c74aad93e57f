// The page around the game: it loads the game (valtakoura.js and its
// .wasm), whose host calls the `page` object below, and starts it. The
// page never spins: it wakes only for an event or a timer the game asked
// for. Each of its jobs is a module of its own.
import { params } from './address.js';
import {
  offerLanguages, offerTranslation, say, showBar,
} from './bar.js';
import * as keys from './keys.js';
import { gameLanguage, readScreen } from './reader.js';
import {
  RECORDING, REPLAY, replayEnded, replaySource, replayState, replaying, shareFrom,
} from './replay.js';
import { SAVE_DIR, mountSaves, storeSave, storedCount } from './saves.js';
import { fit, focusScreen, showRows } from './screen.js';
import { registerServiceWorker } from './service_worker.js';
import { stopTone, tone } from './sound.js';
import { startTouch } from './touch.js';
import { readCatalogues, tr, useLanguage } from './words.js';

const DATA_DIR = '/data';

// Finnish unless the address or an earlier choice says otherwise.
const storedLanguage = (() => { try { return localStorage.getItem('valtakoura-lang'); } catch { return null; } })();
const language = params.get('lang') || storedLanguage || 'fi';
const remember = (lang) => { try { localStorage.setItem('valtakoura-lang', lang); } catch { /* not kept */ } };
if (params.get('lang')) remember(language);
document.documentElement.lang = language;
useLanguage(language);

const chooseLanguage = (code) => {
  remember(code);
  params.set('lang', code);
  location.search = params.toString();
};

// ?clock=SECONDS since midnight; anything else is said and left out.
let fixedClock = null;
const readClock = () => {
  if (!params.has('clock')) return;
  const text = params.get('clock');
  const seconds = Number(text);
  if (/^\d+(\.\d+)?$/.test(text) && seconds < 86400) fixedClock = seconds;
  else say(tr("?clock= on sekunteja keskiyöstä (0-86399.99), ei '{text}': kello käy.", { text }));
};

let game = null;
const screenText = () => (game ? game.UTF8ToString(game._valtakoura_screen_text()) : '');

// What the game's host calls.
const page = {
  frames: 0, // updates of the canvas, for the tests
  get stored() { return storedCount(); }, // saves put into IndexedDB

  // Resolves on the next key, or after ms (< 0: only on a key).
  wait: keys.wait,
  takeKey: keys.take,

  showRows(memory, at, first, end) {
    showRows(memory, at, first, end);
    page.frames++;
  },

  tone,
  stopTone,

  // ?clock=SECONDS holds the time of day still, as VALTAKOURA_CLOCK does.
  timeOfDay() {
    if (fixedClock !== null) return fixedClock;
    const d = new Date();
    return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + Math.floor(d.getMilliseconds() / 10) / 100;
  },

  // ?still holds the blink and the cursor shown, for the pixel tests.
  phaseNow() { return params.has('still') ? 0 : performance.now() / 1000; },

  storeSave,

  // The screen for screen readers, where it stands still.
  readScreen,
  gameLanguage,
  replayState,

  ended(saveText) {
    page.endSave = saveText;
    replayEnded();
    say(tr('Peli on päättynyt. Lataa sivu uudelleen pelataksesi taas.'));
  },
};

// For the tests and anyone curious: what the screen says now.
window.valtakoura = { page, screenText, keys: keys.queue, get game() { return game; } };

startTouch(params.has('touch'), screenText);

const start = async () => {
  const args = [];
  if (params.has('args') && !replaying) args.push(...params.get('args').split(/\s+/).filter(Boolean));
  game = await Valtakoura({
    page,
    print: (text) => console.log(text),
    // The game's own complaints, not the usage text after them.
    printErr: (text) => {
      console.error(text);
      if (text.startsWith('valtakoura:')) say(text);
    },
    // The C library reads its environment once, before main.
    preRun: [(module) => {
      module.ENV.VALTAKOURA_DATA_DIR = DATA_DIR;
      module.ENV.VALTAKOURA_LANG = language;
      module.ENV.VALTAKOURA_SAVE_DIR = SAVE_DIR;
    }],
  });
  readCatalogues(game.FS, DATA_DIR);
  shareFrom(game);
  offerLanguages(chooseLanguage);
  offerTranslation(params.get('lang') === 'fi' || storedLanguage === 'fi');
  showBar();
  readClock();
  // A replay works on the save its recording carries and leaves the
  // player's alone until the player takes the game over.
  await mountSaves(game);
  if (replaying) {
    try {
      game.FS.writeFile(REPLAY, await replaySource());
    } catch (err) {
      say(String(err.message || err));
      return;
    }
    args.unshift('--replay', REPLAY);
    if (params.has('speed')) args.unshift('--speed', params.get('speed'));
  } else {
    args.unshift('--record', RECORDING);
  }
  fit();
  focusScreen();
  game.callMain(args);
};
window.addEventListener('load', () => {
  start().catch((err) => {
    showBar();
    say(String(err.message || err));
  });
});

registerServiceWorker();
