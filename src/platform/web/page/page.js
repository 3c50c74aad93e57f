// The page around the game: the canvas, the keys, the tones, the save in
// IndexedDB, the buttons. The game itself (valtakoura.js and its .wasm)
// calls the `page` object below from its host; the page never spins: it
// wakes only for an event or a timer the game asked for.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  // Desynchronised: an update of the canvas need not wait for a frame of
  // the whole page, which halves what a blink costs.
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const status = document.getElementById('status');
  const SAVE_DIR = '/save';
  const SAVE = SAVE_DIR + '/save1.tlk';
  const RECORDING = '/tmp/valtakoura.rec';
  const REPLAY = '/tmp/replay.rec';

  // Finnish unless the address or an earlier choice says otherwise.
  const storedLanguage = (() => { try { return localStorage.getItem('valtakoura-lang'); } catch { return null; } })();
  const language = params.get('lang') || storedLanguage || 'fi';
  const remember = (lang) => { try { localStorage.setItem('valtakoura-lang', lang); } catch { /* not kept */ } };
  if (params.get('lang')) remember(language);
  document.documentElement.lang = language;
  for (const el of document.querySelectorAll('[data-fi]')) el.textContent = el.dataset[language] || el.dataset.fi;
  const select = document.getElementById('language');
  select.value = language;
  select.addEventListener('change', () => {
    remember(select.value);
    params.set('lang', select.value);
    location.search = params.toString();
  });
  if (language === 'fi' && !/^fi\b/i.test(navigator.language || '')) document.getElementById('hint').hidden = false;

  const say = (text) => { status.textContent = text; };
  const english = language !== 'fi';

  // ?clock=SECONDS since midnight; anything else is said and left out.
  const fixedClock = (() => {
    if (!params.has('clock')) return null;
    const text = params.get('clock');
    const seconds = Number(text);
    if (/^\d+(\.\d+)?$/.test(text) && seconds < 86400) return seconds;
    say(english ? `?clock= takes seconds since midnight (0 to 86399.99), not '${text}': the clock runs.`
      : `?clock= on sekunteja keskiyöstä (0–86399.99), ei '${text}': kello käy.`);
    return null;
  })();

  // The largest whole multiple of the screen that fits, centred on black;
  // a screen smaller than the image shrinks to fit.
  const fit = () => {
    const stage = document.getElementById('stage');
    const w = stage.clientWidth;
    const h = stage.clientHeight;
    let k = Math.floor(Math.min(w / 640, h / 400));
    if (k < 1) k = Math.min(w / 640, h / 400);
    canvas.style.width = `${Math.floor(640 * k)}px`;
    canvas.style.height = `${Math.floor(400 * k)}px`;
  };
  new ResizeObserver(fit).observe(document.getElementById('stage'));

  const toggleFullScreen = () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.getElementById('stage').requestFullscreen?.().catch(() => {});
    canvas.focus();
  };
  document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);

  // Sound: the browser lets it start only after the player's first key.
  let audio = null;
  let oscillator = null;
  let toneStops = 0;
  let muted = (() => { try { return localStorage.getItem('valtakoura-mute') === '1'; } catch { return false; } })();
  const muteButton = document.getElementById('mute');
  const showMute = () => {
    muteButton.textContent = muted ? (english ? 'Sound off' : 'Ääni pois') : (english ? 'Sound on' : 'Ääni päällä');
    muteButton.setAttribute('aria-pressed', String(muted));
  };
  showMute();
  muteButton.addEventListener('click', () => {
    muted = !muted;
    try { localStorage.setItem('valtakoura-mute', muted ? '1' : '0'); } catch { /* not kept */ }
    if (muted) page.stopTone();
    showMute();
    canvas.focus();
  });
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

  // Keys wait here until the game takes them; a waiting game is woken.
  const keys = [];
  let wake = null;
  const push = (key, ctrl = false, alt = false) => {
    keys.push({ key, flags: (ctrl ? 1 : 0) | (alt ? 2 : 0) });
    startAudio();
    if (wake) wake();
  };

  const onKey = (e) => {
    if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
      e.preventDefault();
      if (!e.repeat) toggleFullScreen();
      return;
    }
    if (e.isComposing || e.metaKey) return;
    // Arrows would scroll the page, Backspace go back, Tab leave the canvas.
    if (!e.ctrlKey || e.key.length > 1) e.preventDefault();
    push(e.key, e.ctrlKey, e.altKey);
  };
  canvas.addEventListener('keydown', onKey);
  // A key with nothing focused (after a click beside the screen) is the
  // game's too, and gives the screen its focus back.
  document.addEventListener('keydown', (e) => {
    if (document.activeElement !== document.body && document.activeElement !== null) return;
    canvas.focus();
    onKey(e);
  });
  canvas.addEventListener('pointerdown', () => canvas.focus());

  const page = {
    frames: 0,  // updates of the canvas, for the tests
    stored: 0,  // saves put into IndexedDB

    // Resolves on the next key, or after ms (< 0: only on a key).
    wait(ms) {
      return new Promise((resolve) => {
        let timer = 0;
        const done = () => {
          clearTimeout(timer);
          wake = null;
          resolve();
        };
        if (keys.length) return done();
        wake = done;
        if (ms >= 0) timer = setTimeout(done, ms);
      });
    },

    takeKey() { return keys.shift() || null; },

    // Pixel lines [first, end) of the 640 x 400 image, red, green, blue and
    // alpha, read in place from the game's memory.
    showRows(memory, at, first, end) {
      const rows = new Uint8ClampedArray(memory.buffer, at + first * 2560, (end - first) * 2560);
      context.putImageData(new ImageData(rows, 640, end - first), 0, first);
      page.frames++;
      if (!touch.hidden && !lettersDue) {
        lettersDue = true;
        setTimeout(offerLetters, 0);
      }
    },

    // The game plays a tone when its clock says the one before has ended;
    // a tone that comes about then starts exactly where that one stops, so
    // a tune keeps its beat whatever the timers' jitter.
    tone(hz, seconds) {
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
    },

    stopTone() {
      if (!oscillator) return;
      try { oscillator.stop(); } catch { /* already over */ }
      oscillator = null;
    },

    // ?clock=SECONDS holds the time of day still, as VALTAKOURA_CLOCK does.
    timeOfDay() {
      if (fixedClock !== null) return fixedClock;
      const d = new Date();
      return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + Math.floor(d.getMilliseconds() / 10) / 100;
    },

    // ?still holds the blink and the cursor shown, for the pixel tests.
    phaseNow() { return params.has('still') ? 0 : performance.now() / 1000; },

    // The save directory as it is now, into IndexedDB in one transaction:
    // the stored save is the old one or the new one, whole. Resolves when
    // the browser has it, to null, or to why it has not: { reason, quota }.
    async storeSave() {
      const err = await keepSaveDirectory();
      if (!err) {
        page.stored++;
        // A refusal said before is over.
        if (refusalSaid) say('');
        refusalSaid = false;
        return null;
      }
      refusalSaid = true;
      const name = err.name || String(err);
      say(english ? `This browser refused to keep the save (${name}).`
        : `Selain ei suostunut säilyttämään tallennusta (${name}).`);
      return {
        reason: english ? `The browser refused to keep it (${name})` : `Selain ei suostunut säilyttämään sitä (${name})`,
        quota: name === 'QuotaExceededError',
      };
    },

    ended(saveText) {
      page.endSave = saveText;
      say(english ? 'The game has ended. Reload the page to play again.'
        : 'Peli on päättynyt. Lataa sivu uudelleen pelataksesi taas.');
    },
  };

  let game = null;
  let refusalSaid = false;
  const replaying = params.has('replay');

  // Writes the files of the save directory into Emscripten's IDBFS
  // database, in its own format, so that the mount at the start reads them
  // back; IDBFS's own sync is not used for this, because it never answers
  // when the browser aborts its transaction (a full quota aborts at the
  // commit with no error event) and it loses the reason of the errors it
  // does see. Resolves to null once the transaction has committed, else to
  // the browser's error; an error half way aborts it, so nothing changes.
  const keepSaveDirectory = () => new Promise((resolve) => {
    const db = game && game.IDBFS.dbs[SAVE_DIR];
    if (!db) return resolve(new Error('no IndexedDB'));
    let transaction = null;
    try {
      transaction = db.transaction([game.IDBFS.DB_STORE_NAME], 'readwrite');
      transaction.oncomplete = () => resolve(null);
      transaction.onabort = () => resolve(transaction.error || new DOMException('aborted', 'AbortError'));
      const store = transaction.objectStore(game.IDBFS.DB_STORE_NAME);
      const here = new Set();
      for (const name of game.FS.readdir(SAVE_DIR)) {
        const path = `${SAVE_DIR}/${name}`;
        const stat = game.FS.stat(path);
        // The game keeps only files there.
        if (!game.FS.isFile(stat.mode)) continue;
        here.add(path);
        store.put({ timestamp: stat.mtime, mode: stat.mode, contents: game.FS.readFile(path) }, path);
      }
      store.getAllKeys().onsuccess = (e) => {
        for (const key of e.target.result) if (!here.has(key)) store.delete(key);
      };
    } catch (err) {
      if (!transaction) return resolve(err);
      transaction.onabort = () => resolve(err);
      try { transaction.abort(); } catch { resolve(err); }
    }
  });

  const download = (path, name) => {
    if (!game || !game.FS.analyzePath(path).exists) {
      say(english ? 'There is nothing to download yet.' : 'Ladattavaa ei vielä ole.');
      return;
    }
    const blob = new Blob([game.FS.readFile(path)], { type: 'application/octet-stream' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  };
  // The keys go back to the game after a button.
  document.getElementById('bar').addEventListener('click', (e) => {
    if (e.target.closest('button')) canvas.focus();
  });
  document.getElementById('save-download').addEventListener('click', () => download(SAVE, 'save1.tlk'));
  document.getElementById('recording-download').addEventListener('click', () =>
    download(replaying ? REPLAY : RECORDING, 'valtakoura.rec'));

  // A save from the desktop game or another browser: checked by the game's
  // own reader, then put in place whole, the stored one untouched if not.
  const loadSave = async (file) => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const problem = checkSave(bytes);
    if (problem) {
      say(`${file.name}: ${problem}`);
      return;
    }
    const before = game.FS.analyzePath(SAVE).exists ? game.FS.readFile(SAVE) : null;
    try {
      game.FS.writeFile(SAVE + '.upload', bytes);
      game.FS.rename(SAVE + '.upload', SAVE);
    } catch {
      // The save folder is closed where the browser keeps nothing.
      say(english ? `${file.name}: this browser keeps no save here.` : `${file.name}: tämä selain ei säilytä tallennusta.`);
      return;
    }
    if (await page.storeSave()) {
      // Refused (its reason is on the status line): the stored save stays the save.
      if (before) game.FS.writeFile(SAVE, before);
      else game.FS.unlink(SAVE);
      return;
    }
    say(english ? `${file.name} is now the save: load it with LATAA PELI.`
      : `${file.name} on nyt tallennus: LATAA PELI lataa sen.`);
  };
  const checkSave = (bytes) => {
    const at = game._malloc(bytes.length + 1);
    game.HEAPU8.set(bytes, at);
    const problem = game.UTF8ToString(game._valtakoura_save_problem(at, bytes.length));
    game._free(at);
    return problem;
  };
  document.getElementById('save-upload').addEventListener('change', (e) => {
    if (e.target.files[0] && game) loadSave(e.target.files[0]).finally(() => canvas.focus());
    e.target.value = '';
  });

  // A recording dropped on the page replays at once, as ?replay= does.
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    const file = e.dataTransfer.files[0];
    if (!file) return;
    try {
      sessionStorage.setItem('valtakoura-dropped', await file.text());
    } catch {
      say(english ? 'The recording is too large to replay here.' : 'Nauhoitus on liian suuri toistettavaksi.');
      return;
    }
    params.set('replay', 'dropped');
    // A replay takes its arguments from the recording.
    params.delete('args');
    location.search = params.toString();
  });

  // On a touch screen: keys under the screen (beside it held sideways).
  const touch = document.getElementById('touch');
  if (matchMedia('(pointer: coarse)').matches || params.has('touch')) {
    touch.hidden = false;
    document.body.classList.add('touch');
  }
  const press = (key) => {
    push(key);
  };
  touch.addEventListener('click', (e) => {
    const button = e.target.closest('button[data-key]');
    if (button) press(button.dataset.key);
  });
  document.getElementById('typed').addEventListener('submit', (e) => {
    e.preventDefault();
    const answer = document.getElementById('answer');
    for (const ch of answer.value) press(ch);
    press('Enter');
    answer.value = '';
  });
  // The letters the screen offers as answers, like (k/e).
  const letters = document.getElementById('letters');
  let offered = '';
  let lettersDue = false;
  const offerLetters = () => {
    lettersDue = false;
    const text = screenText();
    const found = new Set();
    for (const m of text.matchAll(/\((\p{L}(?:\/\p{L})+)\)/gu)) for (const ch of m[1].split('/')) found.add(ch);
    const now = [...found].join('');
    if (now === offered) return;
    offered = now;
    letters.replaceChildren(...[...found].map((ch) => {
      const b = document.createElement('button');
      b.dataset.key = ch;
      b.textContent = ch.toUpperCase();
      return b;
    }));
  };

  const screenText = () => (game ? game.UTF8ToString(game._valtakoura_screen_text()) : '');

  // For the tests and anyone curious: what the screen says now.
  window.valtakoura = { page, screenText, keys, get game() { return game; } };

  const storageRefused = (why) => {
    // The game then says that it cannot save, as on a full disk.
    game.FS.chmod(SAVE_DIR, 0o555);
    say(english ? `This browser keeps no save here (${why}).` : `Tämä selain ei säilytä tallennusta (${why}).`);
  };

  const mountSaves = () => new Promise((resolve) => {
    game.FS.mkdir(SAVE_DIR);
    // Emscripten's IndexedDB file system ends the whole program where
    // there is no IndexedDB, instead of failing.
    if (!window.indexedDB) {
      storageRefused(english ? 'no IndexedDB' : 'ei IndexedDB:tä');
      resolve();
      return;
    }
    // With Asyncify every fsync of a file there would sync the whole
    // directory through IDBFS and wait for it, and wait for ever when the
    // browser aborts the transaction. The page keeps the directory itself
    // once a save is in place (keepSaveDirectory), in one transaction, so
    // IDBFS is left only to read it at the start.
    const readOnlyAtStart = {
      ...game.IDBFS,
      syncfs: (mount, populate, done) => (populate ? game.IDBFS.syncfs(mount, populate, done) : done(null)),
    };
    game.FS.mount(readOnlyAtStart, {}, SAVE_DIR);
    try {
      game.FS.syncfs(true, (err) => {
        if (err) storageRefused(err.message || String(err));
        resolve();
      });
    } catch (err) {
      storageRefused(err.message || String(err));
      resolve();
    }
  });

  const replaySource = async () => {
    const source = params.get('replay');
    if (source === 'dropped') return sessionStorage.getItem('valtakoura-dropped');
    const response = await fetch(source);
    if (!response.ok) throw new Error(`${source}: ${response.status} ${response.statusText}`);
    return response.text();
  };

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
        module.ENV.VALTAKOURA_DATA_DIR = '/data';
        module.ENV.VALTAKOURA_LANG = language;
        module.ENV.VALTAKOURA_SAVE_DIR = SAVE_DIR;
      }],
    });
    // A replay works on the save its recording carries and leaves the
    // player's alone until the player takes the game over.
    await mountSaves();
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
    canvas.focus();
    game.callMain(args);
  };
  window.addEventListener('load', () => {
    start().catch((err) => say(String(err.message || err)));
  });

  if ('serviceWorker' in navigator && location.protocol !== 'file:' && !params.has('nosw'))
    navigator.serviceWorker.register('sw.js').catch(() => {});
})();
