// The service standards MEET finds the fewest cars for, and CONSTRAINT-MET, the
// test of one standard in one period with a given number of cars. The measures
// are those DISP's tables show, built the same way (model::measure_range with the
// period's dispatch fractions and the covering tour's priority fractions and
// speeds), so a standard met here reads as met in the tables. Private to deployment/.
#pragma once

#include "model/model.h"
#include "workspace/workspace.h"

namespace deployment {

// Standards are numbered 1 to 19, as planners choose them:
//  1 per cent of the cars' time on calls at most v     2 mean travel minutes at most v
//  3 cars free for calls on average at least v          4 none: passed over
//  5 patrol interval in minutes at most v               6 the cars themselves: set to v, no search
//  7 per cent of calls finding all cars busy at most v
//  8, 9, 10 average queueing minutes of a priority-2, a priority-3 call, any call, at most v
//  11, 12, 13 average response minutes (queueing and travel) of the same calls, at most v
//  14, 15 average queueing and response minutes of a priority-1 call, at most v
//  16, 17, 18, 19 per cent of priority-1, -2, -3 and of all calls reached within their targets, at least v
inline constexpr int first_constraint = 1;
inline constexpr int last_constraint = 19;
inline constexpr int passed_over_constraint = 4;
inline constexpr int cars_constraint = 6;

// Where a standard is tested: period q, whose record is `period`, of a day record
// of a precinct record, with the tour record whose speeds and priority fractions
// apply to the period.
struct PeriodPlace {
  int precinct = 0;
  int day = 0;
  int tour = 0;
  int period = 0;
  int q = 0;
};

// CONSTRAINT-MET: whether standard c with value v holds with n cars on duty in the
// period, e of them free for calls; equality counts as met. Standards 4 and 6 are
// never met here. A period without calls, or a tour without calls of the class,
// meets standards 7 to 19: no call waits. A period without cars on duty fails
// standard 1, and one without a free car standard 5 (fewer free cars than busy
// ones would give a negative interval), so that a search adds cars there.
// Standards 16 to 19 count the calls reached within `targets`. Standards 7 to 19
// evaluate the queueing model, whose car limit can stop the run.
bool constraint_met(model::Evaluator& evaluator, workspace::CurrentData& data, const workspace::Directory& dir,
                    const PeriodPlace& place, int c, float v, float n, float e, const model::Targets& targets);

}  // namespace deployment
