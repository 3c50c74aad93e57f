#include "shell/game_state.h"

#include "shell/cp437.h"

const OneBased<Country, kCountries>& countryTable() {
  // name, army at the start of a game
  static const OneBased<Country, kCountries> table(std::array<Country, kCountries>{{
      {"Norja-Ruotsi"_cp, 10},
      {"Tanska"_cp, 50},
      {"Islanti"_cp, 100},
      {"Saksa"_cp, 750},
      {"Venäjä"_cp, 1000},
      {"Ranska-Sveitsi"_cp, 500},
      {"Itävalta-Unkari"_cp, 1250},
      {"Espagali"_cp, 150},
      {"Iso-Britannia"_cp, 250},
      {"Rooma"_cp, 100},
      {"Balttia"_cp, 500},
      {"Kreikka"_cp, 750},
      {"Keskieuroopan tasavalta"_cp, 175},
      {"Ukraina"_cp, 50},
      {"Romania"_cp, 300},
  }});
  return table;
}

void initialiseGameState(GameState& state) {
  const std::string commandLine = state.commandLine;
  state = GameState{};
  state.commandLine = commandLine;
  for (int i = 1; i <= kCountries; ++i) {
    state.countryName[i] = std::string(countryTable()[i].name);
    state.countryStatus[i] = CountryStatus::Neutral;
    state.countryArmy[i] = countryTable()[i].army;
  }
  state.budgetShare.fill(20);
  state.supportLevel.fill(1);
  state.biggestCompany = "Kymenlaakson Jäte Oy"_cp;
  state.secondCompany = "Durivaza"_cp;
}
