/*
 * Entries to the building and member screens; both run until Esc.
 */
#pragma once

struct Game;

void buildingScreen(Game& game);
void membersScreen(Game& game);
