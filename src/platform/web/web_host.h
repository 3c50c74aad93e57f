// The browser back end (Emscripten): the window's text mode drawn into a
// canvas, keys from the page's keyboard events and on-screen keys, tones
// through WebAudio, the save kept in IndexedDB. The page's modules
// (page/*.js) are the other half: everything here that reaches the
// browser goes through their `Module.page` object (page/main.js).
#pragma once

#include <functional>
#include <string_view>

#include "core/host.h"

struct Game;

// Tells the page that the game has ended, with the save text of its state.
void gameEnded(const Game& game);

// Runs the game in the page, its texts in `language`. Returns the game's
// exit status.
int runInBrowser(std::string_view language, const std::function<int(Host&)>& game);
