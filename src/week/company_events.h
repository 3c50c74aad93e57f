#pragma once

struct Game;

void companyEvents(Game& game);
