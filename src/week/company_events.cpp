#include "week/company_events.h"

#include "shell/game.h"

void companyEvents(Game&) {}
