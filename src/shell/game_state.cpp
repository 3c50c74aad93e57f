/*
 * Holds the starting data of the countries and sets a game state to its opening values.
 */
#include "shell/game_state.h"

#include "shell/translation.h"

// The table is built on the first call and shared afterwards; indexes run from 1.
const OneBased<Country, kCountries>& countryTable() {
  // name, army at the start of a game
  static const OneBased<Country, kCountries> table(std::array<Country, kCountries>{{
      {TR_NOOP("Norja-Ruotsi"), 10},
      {TR_NOOP("Tanska"), 50},
      {TR_NOOP("Islanti"), 100},
      {TR_NOOP("Saksa"), 750},
      {TR_NOOP("Venäjä"), 1000},
      {TR_NOOP("Ranska-Sveitsi"), 500},
      {TR_NOOP("Itävalta-Unkari"), 1250},
      {TR_NOOP("Espagali"), 150},
      {TR_NOOP("Iso-Britannia"), 250},
      {TR_NOOP("Rooma"), 100},
      {TR_NOOP("Balttia"), 500},
      {TR_NOOP("Kreikka"), 750},
      {TR_NOOP("Keskieuroopan tasavalta"), 175},
      {TR_NOOP("Ukraina"), 50},
      {TR_NOOP("Romania"), 300},
  }});
  return table;
}

void initialiseGameState(GameState& state) {
  // The command line is stored before this runs and read after it, so it has to survive the reset.
  const std::string commandLine = state.commandLine;
  state = GameState{};
  state.commandLine = commandLine;
  for (int i = 1; i <= kCountries; ++i) {
    state.countryName[i] = std::string(countryTable()[i].name);
    state.countryStatus[i] = CountryStatus::Neutral;
    state.countryArmy[i] = countryTable()[i].army;
  }
  // The five shares that go into the save file total 100.
  state.budgetShare.fill(20);
  // 1 is the lowest level the support screen allows.
  state.supportLevel.fill(1);
  state.biggestCompany = TR_NOOP("Kymenlaakson Jäte Oy");
  state.secondCompany = "Durivaza"_cp;
}
