#pragma once

struct Game;

// The week's end: the report and its bookings, then the consequences,
// company news, random news and any invasion.
void weekAdvance(Game& game);
// The report and its bookings alone, up to the key that closes it.
void weekReport(Game& game);
