// Linked only into sanitizer builds of programs with the window.
//
// SDL opens its video and audio back ends' libraries (X11, EGL, Mesa) with
// dlopen and closes them at SDL_Quit, before LeakSanitizer looks. What those
// libraries keep for the life of the process then shows as leaks from
// "<unknown module>", which no suppression can name, and every window test
// fails at exit. Keeping the libraries loaded lets the check see that their
// own globals still hold that memory; leaks of ours are still reported.
extern "C" int dlclose(void*) { return 0; }
