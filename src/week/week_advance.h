#pragma once

struct Game;

void weekAdvance(Game& game);
