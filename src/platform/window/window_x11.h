// What the window needs of X itself, apart from the rest so that Xlib's
// names (its Screen, say) stay out of the game's.
#pragma once

#include <SDL.h>

#include <string>

namespace windowx11 {

// A window destroyed by another program (xdotool windowclose) leaves SDL
// asking X about it, and SDL's error handler hands the refusals on to
// Xlib's, which prints them raw and ends the process. From here on, X's
// refusals are taken instead; the first of them sends an event that
// isLostEvent recognises, and lost() tells whether the window is gone (a
// refusal for anything else is passed on as before). Called again, it
// follows an X window that SDL put in place of the first. Does nothing
// off X.
void watch(SDL_Window* window);
// The window is destroyed; refusals for it still on their way are taken.
void forget();
// The event sent when X refuses a request.
bool isLostEvent(const SDL_Event& e);
// Whether the window (or an X window it had before) is gone, asking X
// where a refusal left it in doubt.
bool lost();

// SDL_SetWindowTitle, with the title (UTF-8) reaching X whole whatever the
// locale: Xlib converts it by the C library's character type, and in one
// without UTF-8 (C, where LANG is unset) it mangled a dash into the old
// name and left the UTF-8 name as it was.
void setTitle(SDL_Window* window, const std::string& title);

}  // namespace windowx11
