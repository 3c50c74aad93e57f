/*
 * Supplies the countries a game starts with and puts the game's record into its starting state.
 * The reset takes each country's name and army from the table.
 */
#include "core/game_state.h"

#include "core/translation.h"

// Built on the first call and kept for the run, so the names are whatever TRW yields at that
// moment.
const OneBased<Country, kCountries>& countryTable() {
  // name, army at the start of a game
  static const OneBased<Country, kCountries> table(std::array<Country, kCountries>{{
      {TRW(23, "Norja-Ruotsi"), 10},
      {TRW(23, "Tanska"), 50},
      {TRW(23, "Islanti"), 100},
      {TRW(23, "Saksa"), 750},
      {TRW(23, "Venäjä"), 1000},
      {TRW(23, "Ranska-Sveitsi"), 500},
      {TRW(23, "Itävalta-Unkari"), 1250},
      {TRW(23, "Espagali"), 150},
      {TRW(23, "Iso-Britannia"), 250},
      {TRW(23, "Rooma"), 100},
      {TRW(23, "Balttia"), 500},
      {TRW(23, "Kreikka"), 750},
      {TRW(23, "Keskieuroopan tasavalta"), 175},
      {TRW(23, "Ukraina"), 50},
      {TRW(23, "Romania"), 300},
  }});
  return table;
}

void initialiseGameState(GameState& state) {
  // Copied out first, because assigning a fresh GameState wipes this field too.
  const std::string commandLine = state.commandLine;
  state = GameState{};
  state.commandLine = commandLine;
  for (int i = 1; i <= kCountries; ++i) {
    state.countryName[i] = std::string(countryTable()[i].name);
    state.countryStatus[i] = CountryStatus::Neutral;
    state.countryArmy[i] = countryTable()[i].army;
  }
  // Five shares of 20 make up 100.
  state.budgetShare.fill(20);
  state.supportLevel.fill(1);
  state.biggestCompany = TRW(20, "Kymenlaakson Jäte Oy");
  state.secondCompany = "Durivaza"_cp;
}
