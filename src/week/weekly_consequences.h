#pragma once

struct Game;

void weeklyConsequences(Game& game);
