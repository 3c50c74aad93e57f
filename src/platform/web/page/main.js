// The page around the game: it loads the game (valtakoura.js and its
// .wasm), whose host calls the `page` object below, and starts it. The
// page never spins: it wakes only for an event or a timer the game asked
// for. Each of its jobs is a module of its own.
import { params, refused } from './address.js';
import {
  offerLanguages, offerTranslation, say, sayAlso, showBar,
} from './bar.js';
import * as keys from './keys.js';
import { chooseLanguage, finnishChosen, startLanguage } from './language.js';
import {
  gameOver, gameSaved, keyTaken, newGame,
} from './leaving.js';
import { gameLanguage, readScreen } from './reader.js';
import {
  RECORDING, REPLAY, ReplayProblem, replaySource, replaying, showRecording,
} from './replay.js';
import { replayEnded, replayState } from './replay_controls.js';
import {
  SAVE_DIR, mountSaves, readSavesEarly, storeSave, storedCount,
} from './saves.js';
import { fit, focusScreen, showRows } from './screen.js';
import { registerServiceWorker } from './service_worker.js';
import './share.js';
import { stopTone, tone } from './sound.js';
import { offerKeys, startTouch } from './touch.js';
import {
  fetchCatalogue, languages, showWords, tr, trcIn, useLanguage,
} from './words.js';

const DATA_DIR = '/data';

// ?clock=SECONDS since midnight; anything else is said and left out.
let fixedClock = null;
const readClock = () => {
  if (!params.has('clock')) return;
  const text = params.get('clock');
  const seconds = Number(text);
  if (/^\d+(\.\d+)?$/.test(text) && seconds < 86400) fixedClock = seconds;
  else sayAlso(tr("?clock= on sekunteja keskiyöstä (0-86399.99), ei '{text}': kello käy.", { text }));
};

// The page's language, and the catalogues the game is handed: that
// language's, or for a replay every one (it plays in the language it was
// recorded in), fetched while the game loads.
const asked = params.get('lang');
let language = startLanguage();
const handed = Promise.all(languages().filter((code) => code !== 'fi' && (replaying || code === language))
  .map((code) => fetchCatalogue(code).then((bytes) => [code, bytes], (err) => {
    console.error(err.message);
    return [code, null];
  })));

// The page's setup once its catalogues are there, for its first game.
const firstStart = (catalogues) => {
  const missing = language !== 'fi' && !catalogues.some(([code, bytes]) => code === language && bytes);
  if (missing) {
    // TRANSLATORS: said in the language whose words could not be had.
    sayAlso(trcIn(language, 'language missing', 'Tämän kielen sanoja ei saatu, joten peli on suomeksi.'));
    language = 'fi';
  }
  useLanguage(language);
  document.documentElement.lang = language;
  offerLanguages(chooseLanguage);
  offerTranslation(finnishChosen());
  showBar();
  if (asked !== null && asked !== language && !missing) {
    sayAlso(tr("Kieltä '{code}' ei ole; kielet ovat {codes}.", { code: asked, codes: languages().join(', ') }));
  }
  if (refused.length) {
    sayAlso(tr('Sivun osoite ei ota vastaan näitä: {names}; ne jätettiin pois.',
      { names: refused.map((name) => `?${name}=`).join(', ') }));
  }
  readClock();
};

let game = null;
const screenText = () => (game ? game.UTF8ToString(game._valtakoura_screen_text()) : '');

// What the game's host calls.
const page = {
  frames: 0, // updates of the canvas, for the tests
  get stored() { return storedCount(); }, // saves put into IndexedDB

  // Resolves on the next key, or after ms (< 0: only on a key).
  wait: keys.wait,

  takeKey() {
    const key = keys.take();
    if (key) keyTaken();
    return key;
  },

  // At each wait for a key: what it takes, for the touch keys, and the
  // screen where it stands still (else null), for screen readers.
  keyWait(offer, screen) {
    offerKeys(offer);
    if (screen) readScreen(screen);
  },

  showRows(...rectangle) {
    showRows(...rectangle);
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

  async storeSave() {
    const refusal = await storeSave();
    if (!refusal) gameSaved();
    return refusal;
  },

  gameLanguage,
  replayState,

  ended(saveText) {
    page.endSave = saveText;
    keys.closeKeys();
    gameOver();
    replayEnded();
    say(tr('Peli on päättynyt.'));
    offerAgain();
  },
};

// For the tests and anyone curious: what the screen says now.
window.valtakoura = { page, screenText, keys: keys.queue, get game() { return game; } };

startTouch(params.has('touch'));

// again: a new game once one has ended, in a program of its own as a
// reload would start it, and as the address asks but for a replay.
const start = async (again = false) => {
  const replay = replaying && !again;
  keys.openKeys();
  newGame();
  game = await Valtakoura({
    page,
    // The module index.html has been compiling since the page began.
    instantiateWasm(imports, receive) {
      window.valtakouraWasm.then((module) => WebAssembly.instantiate(module, imports)).then((instance) => receive(instance));
      return {};
    },
    print: (text) => console.log(text),
    // The game's own complaints, not the usage text after them.
    printErr: (text) => {
      console.error(text);
      if (text.startsWith('valtakoura:')) sayAlso(text);
    },
    // The C library reads its environment once, before main.
    preRun: [(module) => {
      module.ENV.VALTAKOURA_DATA_DIR = DATA_DIR;
      module.ENV.VALTAKOURA_SAVE_DIR = SAVE_DIR;
    }],
  });
  const catalogues = await handed;
  if (!again) firstStart(catalogues);
  for (const [code, bytes] of catalogues) if (bytes) game.FS.writeFile(`${DATA_DIR}/${code}.mo`, bytes);
  // A replay works on the save its recording carries and leaves the
  // player's alone until the player takes the game over; it plays in the
  // language it was recorded in.
  await mountSaves(game);
  const args = [];
  if (replay) {
    try {
      game.FS.writeFile(REPLAY, await replaySource());
    } catch (err) {
      if (!(err instanceof ReplayProblem)) throw err;
      sayAlso(err.message);
      return;
    }
    if (params.has('speed')) args.push('--speed', params.get('speed'));
    args.push('--replay', REPLAY);
  } else {
    args.push('--lang', language, '--record', RECORDING);
    if (params.has('nofoto')) args.push('NOFOTO');
  }
  showRecording(replay ? REPLAY : RECORDING);
  fit();
  focusScreen();
  game.callMain(args);
};
const run = (again) => start(again).catch((err) => {
  showBar();
  sayAlso(tr('Peli ei käynnistynyt: {why}', { why: String(err.message || err) }));
});
// At once: the game's files are already on their way (index.html asks for
// them) and the saves are read meanwhile. The service worker comes after
// the game has started, so that its install neither competes with the
// page's downloads nor fetches again what they brought.
readSavesEarly();
run(false).finally(registerServiceWorker);

const againButton = document.getElementById('again');
showWords(() => { againButton.textContent = tr('Pelaa uudelleen'); });
const offerAgain = () => {
  againButton.hidden = false;
  againButton.focus();
};
againButton.addEventListener('click', () => {
  againButton.hidden = true;
  say('');
  run(true);
});
