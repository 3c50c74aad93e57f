#pragma once

struct Game;

void newsEvents(Game& game);
