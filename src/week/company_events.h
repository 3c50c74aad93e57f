#pragma once

struct Game;

// One week in four a piece of business news, drawn from a list that reaches
// further towards the good news the more the support programmes get.
void companyEvents(Game& game);
// Items in that list.
int companyEventCount();
