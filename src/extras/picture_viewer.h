#pragma once

struct Game;

void showPicture(Game& game);
