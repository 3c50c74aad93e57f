// What other people's libraries print on stderr while they start up (SDL's
// video drivers, Wayland's client library, Mesa) is meant for their own
// developers. The player's terminal shows the game's words alone: the game
// says itself what failed, once it knows.
#pragma once

// While one lives, whatever is written to stderr is dropped. The game's own
// message about what failed is written after it is gone.
class ForeignNoiseMuted {
 public:
  ForeignNoiseMuted();
  ~ForeignNoiseMuted();
  ForeignNoiseMuted(const ForeignNoiseMuted&) = delete;
  ForeignNoiseMuted& operator=(const ForeignNoiseMuted&) = delete;

 private:
  int saved_ = -1;  // stderr as it was
};
