// Every variable of the game in one record: there is exactly one, alive for
// the whole run, and every screen works on its fields in place.
//
// single fields are float and double fields double: the width decides what
// the console prints and what the save file holds.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/failure.h"

// An array indexed 1..N, as the game counts its countries and programmes.
template <typename T, int N>
class OneBased {
 public:
  constexpr OneBased() = default;
  constexpr explicit OneBased(const std::array<T, N>& values) : values_(values) {}
  T& operator[](int i) { return values_[check(i)]; }
  const T& operator[](int i) const { return values_[check(i)]; }
  static constexpr int size() { return N; }
  void fill(const T& v) { values_.fill(v); }

 private:
  static int check(int i) {
    if (i < 1 || i > N) fail("Subscript out of range");
    return i - 1;
  }
  std::array<T, N> values_{};
};

// Relation of a country to the player. The code is also the colour of the
// country's name on the war screen.
namespace CountryStatus {
inline constexpr float Neutral = 14;
inline constexpr float AtWar = 4;
inline constexpr float Conquered = 7;
}  // namespace CountryStatus

inline constexpr int kCountries = 15;

struct Country {
  std::string_view name;  // code page 437
  float army;             // strength at the start of a game
};

// name, initial army
const OneBased<Country, kCountries>& countryTable();
inline float initialCountryArmy(int i) { return countryTable()[i].army; }

struct GameState {
  OneBased<std::string, 15> countryName;
  OneBased<float, 15> countryStatus;
  OneBased<float, 15> countryArmy;
  float gameMenuChoice = 1;
  float imageMenuChoice = 1;
  OneBased<float, 5> budgetShare;  // weapons, propaganda, economy, account, welfare
  double population = 5200000;
  double balance = 1000000;
  double weaponsAccount = 1;
  float bigCompanies = 1;
  float taxRate = 0;
  float customsFee = 1;
  float attackReadyPct = 50;
  float defenceReadyPct = 50;
  std::string biggestCompany;
  std::string secondCompany;
  float buildingLevel = 1;
  OneBased<float, 5> supportLevel;  // athletes, big companies, small companies, democracy, police
  float mpCount = 0;
  double soldiers = 0;
  float budgetMenuChoice = 1;
  double propagandaMoney = 0;
  float economyPct = 0;
  float week = 1;
  float year = 2003;
  std::string fitnessCampBooked;
  float soldierFitnessPct = 0;
  float trainingWeek = 0;
  float trainees = 0;
  float warTargetChoice = 1;
  float warTaskChoice = 1;
  std::string buildingProposal;
  float buildingProposalWeeks = 0;
  float sportsMenuChoice = 1;
  float satisfactionPct = 0;
  float sequelNumber = 4;
  float lastNewsItem = 1;
  float defenceReadySoldiers = 0;
  double weekTaxIncome = 0;
  double weekWeaponsShare = 0;
  double weekEconomyShare = 0;
  double weekWelfareShare = 0;
  double weekPropagandaShare = 0;
  double weekAccountShare = 0;
  double weekSoldierCost = 0;
  double weekTraineeCost = 0;
  double weekBirths = 0;
  double weekDeaths = 0;
  float warCount = 0;
  float taxMenuChoice = 1;
  float childAllowance = 1;
  float autoFitnessCamp = 0;
  float attackReadySoldiers = 0;
  std::string pictureFile;
  float pictureFade = 0;
  std::string commandLine;
  float mainMenuChoice = 1;
  OneBased<float, 5> mainMenuColor;
};

// Every field to its value at program start; commandLine is kept.
void initialiseGameState(GameState& state);
