/*
 * Declares the attack on one country, given by its number.
 */
#pragma once

struct Game;

void attackCountry(Game& game, int target);
