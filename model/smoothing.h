// Smoothing between the hours of a day: the calls still waiting at the end of an
// hour are carried into the next, and each hour's all-busy probability is blended
// with the preceding hour's. The state lives in the day record's companion words:
// HOUR-ALL-BUSY(h) beside DR-HOURLY-CALLS(h), HOUR-PRIOR-CARS(h) beside
// DR-HOURLY-SERVICE(h). These operations compute in double, as the queueing
// evaluation does, and store single-precision words.
#pragma once

#include "model/queueing.h"

namespace model {

// CARRIED-CALLS: the calls carried from hour h-1 into hour h, from hour h-1's call
// rate, service time, stored all-busy probability and effective cars.
double carried_calls(Evaluator& evaluator, TravelContext& travel, float prior_calls, float prior_service,
                     float prior_all_busy, float prior_cars, float f1, float f2, const DispatchRows& dispatch);

// SMOOTHED-ALL-BUSY: hour h's all-busy probability averaged with HOUR-ALL-BUSY(h-1)
// and, with `check` and a change of cars, bounded by the all-busy probability
// with the carried calls (boosted_calls, ignored without `check`). Stores the
// result in HOUR-ALL-BUSY(h), the companion of word calls_base + h - 1, and
// returns it. call_rate is set to 0 when the hour's traffic is negligible.
float smoothed_all_busy(Evaluator& evaluator, workspace::CurrentData& data, TravelContext& travel, bool check, int calls_base, int hour,
                        float& call_rate, double boosted_calls, float service_time, float f1, float f2, float cars,
                        float prior_cars, const DispatchRows& dispatch);

struct FirstHour {
  float delay = 0;         // minutes
  float call_rate = 0;     // the hour's, as the caller must weight by it (0 on negligible traffic)
  float service_time = 0;  // the hour's
};
// FIRST-HOUR-DELAY: the class delay of hour h, the first of a tour, with the calls
// carried from hour h-1 added; updates HOUR-ALL-BUSY(h), taken beside busy_base.
FirstHour first_hour_delay(Evaluator& evaluator, workspace::CurrentData& data, TravelContext& travel, int priority_class, float f1, float f2,
                           float cars, float prior_cars, const DispatchRows& dispatch, int calls_base,
                           int service_base, int busy_base, int hour);

}  // namespace model
