#include "policy/budget.h"

#include "shell/game.h"

void budgetScreen(Game&) {}
