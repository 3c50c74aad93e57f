#pragma once

struct Game;

// The week's warnings, penalties, camps, training and riots, then the
// company news and what follows it.
void weeklyConsequences(Game& game);
// The rules alone; ends the program when the people overthrow the ruler.
void weeklyRules(Game& game);
