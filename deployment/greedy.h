// The greedy allocation behind ALOC and ADD: the minimum cars of a day's periods
// with the bridge list of the overlay tour, the marginal values of periods and
// tours, the rebalancing of the overlay tour, and the distribution of a budget
// one car at a time to the tour whose next car improves the objective most per
// car hour. Private to deployment/.
//
// The words these operations own (TR-GAIN, TR-BRIDGE-GAIN, TR-MEASURE,
// TR-MEASURE-PLUS, PD-MEASURE, PD-MEASURE-PLUS) hold the objective of the command
// that set them; each ALOC and ADD sets them afresh before it uses them.
//
// The overlay geometry is that of an opened DATABASE: tour 1 covers periods a1 and
// a2, the overlay tour a2 and b1, tour 2 b1 and b2, four consecutive periods. The
// overlay tour and the tours it bridges are selected together or not at all
// (workspace::check_overlay_selection), so a selected overlay tour always finds
// the DATABASE numbers of its bridged tours among the selected ones.
//
// Every evaluation goes through the queueing model, whose car limit stops the run.
#pragma once

#include <array>
#include <vector>

#include "model/model.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace deployment {

// What the marginal values are evaluated with: the objective of the command.
struct Evaluation {
  model::Evaluator& evaluator;
  workspace::CurrentData& data;
  const workspace::Directory& directory;
  model::Objective objective;
};

// The minimum cars of the bridged tours' periods a1, a2 (tour 1) and b1, b2
// (tour 2), whichever of the two tours the DATABASE lists first.
struct BridgeList {
  std::array<float, 4> cars{};
  // max(w2 - w1, 0) - max(w3 - w4, 0): what a2 needs beyond tour 1 less what b1
  // needs beyond tour 2. Positive, the overlay cars are surplus in b1; negative, in a2.
  float difference() const;
};

// Phase A: MINIMUM-PERIOD-CARS for every period of the day's selected working
// tours, up to the overlay tour, which is not treated.
BridgeList set_minimum_period_cars(workspace::CurrentData& data, const workspace::Directory& dir, int precinct,
                                   int day);

// ADD-PERIOD-CAR: one more car in period record `period` (period number q); its
// PD-MEASURE takes the old PD-MEASURE-PLUS, and PD-MEASURE-PLUS the objective
// with one car more, evaluated with the speeds and fractions of tour record `tour`.
void add_period_car(const Evaluation& evaluation, int precinct, int day, int tour, int period, int q);
// SUM-TOUR-MEASURES: TR-MEASURE and TR-MEASURE-PLUS from the tour's periods, then TOUR-GAIN.
void sum_tour_measures(workspace::CurrentData& data, const workspace::Directory& dir, int day, int record, int tour);
// TOUR-GAIN: the improvement per car hour of one more car, and for the overlay
// tour that of the bridge move (-1.0 when it has fewer than 1 car).
void tour_gain(workspace::CurrentData& data, const workspace::Directory& dir, int day, int record, int tour);

// Phase D: the measures of every period of the day's selected working tours with
// their present cars and with one more, and the tours' sums and gains. Sets
// PD-CONSTRAINT of those periods to 0.
void set_marginal_values(const Evaluation& evaluation, int precinct, int day);

// REBALANCE-OVERLAY: moves overlay cars, one at a time and at most |difference|
// of them, into the bridged tour on the side where they are surplus, while the
// objective of the two periods concerned does not get worse. Leaves the overlay
// tour with no fewer than 0 cars.
void rebalance_overlay(const Evaluation& evaluation, int precinct, int day, float difference);

// A tour that may get the next car, with its value: the larger of its gain and
// its bridge gain.
struct Candidate {
  int precinct = 0;
  int day = 0;
  int record = 0;  // 0: no candidate
  int tour = 0;
  float value = 0;
};
// The candidate with the largest value among the selected working tours of all
// selected precincts and days; among equal values the first in precinct, day,
// tour order. There is no threshold: a value of zero or below is a candidate too.
// The plain scan of every candidate.
Candidate best_candidate(const workspace::CurrentData& data, const workspace::Directory& dir);

// The candidates of one distribution in precinct, day, tour order, and the best
// of them kept by a tournament over their values: each inner entry holds the
// better of its two halves, the earlier on equal values, so that the root is the
// candidate the plain scan would choose. A move re-keys only the tours whose
// values it changed; finding the best costs nothing and re-keying a tour the
// logarithm of the number of candidates, whatever the size of the area. An entry
// holds its winner's value beside its index, and the two halves of an entry lie
// side by side, so that re-keying reads one line of memory a level: in a large
// area the lower levels lie beyond the processor's caches.
class CandidateQueue {
 public:
  CandidateQueue(const workspace::CurrentData& data, const workspace::Directory& dir);
  Candidate best() const;
  // After the move of the best candidate: the values of the tours of its day that
  // the move may have changed, its own and, when it is bridged or bridging, those
  // of the other two.
  void rekey_after_move_of_best();

 private:
  struct Entry {
    float value = 0;  // the winner's
    int index = -1;   // of the best candidate, -1 for none
  };
  // The better of two halves, the earlier (left) on equal values.
  static Entry better(const Entry& left, const Entry& right) {
    return right.index >= 0 && (left.index < 0 || right.value > left.value) ? right : left;
  }
  void rekey(int index);
  const workspace::CurrentData& data_;
  std::vector<Candidate> candidates_;
  int leaves_ = 1;             // a power of two, at least the number of candidates
  std::vector<Entry> winner_;  // per tournament entry: 1 the root, 2e and 2e + 1 the halves of e
};

// How the distribution finds its best candidate: the queue, or the plain scan
// that is its reference.
enum class Choice { queue, scan };

struct Distribution {
  int passes = 0;     // cars given (a bridge move counts once)
  int remaining = 0;  // car hours left when the best move no longer fitted
};
// DISTRIBUTE-CAR-HOURS: gives cars to the best candidate until its move costs
// more car hours than remain. Without a candidate it writes " *** No shifts
// selected - REENTER" on `out` and ends. Each pass evaluates only the one or two
// periods whose cars changed and re-sums the neighbouring tours.
Distribution distribute_car_hours(const Evaluation& evaluation, int budget, textio::Channel& out,
                                  Choice choice = Choice::queue);

}  // namespace deployment
