// The distribution of a call's queueing delay in one precinct-hour, from the
// same embedded chain and queue phase as the model's mean delays, for the
// service levels (the share of calls reached within a target time, and the
// time within which 90 per cent of them are reached). Private to model/.
//
// With every call needing one car the queue is the non-preemptive priority
// M/M/c queue, whose delay law is known exactly: a call waits with the chance C
// that all c cars are busy (Erlang's C), and then, since each car frees at rate
// 1/S whatever call it serves, the waiting calls are cleared one by one at rate
// nu = c/S, highest priority first. A priority-p call waits for the calls of
// priority p or higher that are waiting when it arrives, plus the one whose
// clearance is under way, plus every call of a higher priority that arrives
// before its turn. By a cut between k and k + 1 such calls (only arrivals of
// priority p or higher cross it upward, only clearances downward) their number
// while all cars are busy is geometric: P(k) = (1 - sigma_p) sigma_p^(k - 1),
// sigma_p = (lambda_1 + .. + lambda_p) / nu. Each of them, with the higher
// priorities arriving at rate lambda_1 + .. + lambda_(p-1) = sigma_(p-1) nu,
// starts a busy period of an M/M/1 queue cleared at rate nu, so that the delay
// of a waiting call has the Laplace transform
//     phi(s) = (1 - sigma_p) B(s) / (1 - sigma_p B(s)),
//     B(s) = (z - sqrt(z^2 - 4 a)) / (2 a),  z = s + a + 1,  a = sigma_(p-1),
// in units of 1/nu. For priority 1 (a = 0) it is exponential with rate
// nu - lambda_1; for every priority its mean is Cobham's, C / (nu (1 -
// sigma_(p-1)) (1 - sigma_p)), which is the model's mean delay.
//
// With calls that need two or three cars the model's queue phase stands in for
// the clearances: a call waits with the chance (1 - PQ) PDp + PQ (outside the
// queue phase it finds too few free cars; inside it, it queues), the loads
// sigma_p are those of the queue phase, lambda (f1 EH1 + .. + fp EHp), and the
// time of one clearance is set so that the mean is the model's mean delay of
// the class. With one car per call that time is S/c, and the law the exact one.
#pragma once

#include <array>

#include "model/clearing_time.h"
#include "model/queueing.h"

namespace model {

// What the chain and its queue phase give at m whole cars besides the pass's
// outcome: PQ, the share of time calls wait; Z(m); PDp, the chance that a
// priority-p call arriving outside the queue phase finds too few free cars; and
// EHp, the mean time (hours) until a waiting priority-p call can start when all
// cars are busy. `saturated` when the queue phase has no end (EH lambda >= 1).
struct QueuePhase {
  bool saturated = false;
  double queue_share = 0;
  double all_busy = 0;
  ByPriority delayed{};
  ByPriority start{};
};
QueuePhase queue_phase(const CallMix& mix, double lambda, double mu, int m);

// The chance that a delay exceeds some hours, and its density there (per hour).
struct DelayTail {
  double beyond = 1;
  double density = 0;
};

// The queueing delay of a call of one priority at m whole cars: none with the
// chance 1 - delayed, else `clearance` hours times the clearing time
// (clearing_time.h).
struct DelayLaw {
  double delayed = 0;
  double clearance = 0;   // hours
  double ahead = 0;       // sigma_p
  double overtaking = 0;  // sigma_(p-1)
  // The chance that the delay exceeds `hours` (1 below 0).
  double beyond(double hours) const;
  // The same with its density: at 0, the density just after it.
  DelayTail tail(double hours) const;
  // The delay's tail from its clearing time's.
  DelayTail of(const ClearingTail& clearing) const;
  // Its mean, hours.
  double mean() const;
};

// The delays of the calls of one hour: per priority at the whole cars nc and
// nc + 1 around the hour's cars, weighted w and 1 - w as the model interpolates.
// A saturated hour has no delay law: its calls are never reached.
struct HourDelays {
  bool saturated = false;
  double lower_weight = 1;
  std::array<DelayLaw, 4> lower{}, upper{};  // priorities 1..3
  // The chance that a priority-p call waits longer than `hours` (1 below 0).
  double beyond(int p, double hours) const;
  // The same with its density (0 below 0 hours).
  DelayTail tail(int p, double hours) const;
};
// The hour's delay laws. The car limit stops the run as the evaluation does.
HourDelays hour_delays(Evaluator& evaluator, const QueueInput& input);

}  // namespace model
