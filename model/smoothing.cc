// The smoothing operations: CARRIED-CALLS, SMOOTHED-ALL-BUSY and FIRST-HOUR-DELAY.
#include "model/smoothing.h"

#include <algorithm>


namespace model {

double carried_calls(Evaluator& evaluator, TravelContext& travel, float prior_calls, float prior_service,
                     float prior_all_busy, float prior_cars, float f1, float f2, const DispatchRows& dispatch) {
  const QueueOutcome prior =
      evaluate_queue(evaluator, travel, {delay_mode, 0, prior_calls, prior_service, f1, f2, prior_cars, dispatch});
  const double delay = prior.result / 60;  // t, hours
  const double lambda = prior.call_rate;   // 0 when hour h-1's traffic was negligible
  const double waiting = lambda * delay;   // u, mean calls waiting
  const double z = prior_all_busy;
  // v: the calls that found all cars busy, scaled by their wait against the free
  // time; when the hour was nearly always busy, or that ratio reaches 1, all of them.
  const double busy_arrivals = 1 - z > 0.001 && delay / (1 - z) < 1 ? z * lambda * delay / (1 - z) : z * lambda;
  double carried = std::min(waiting, busy_arrivals);
  // More carried calls than the hour's cars less its service time: half the excess more.
  const double excess = carried - (static_cast<double>(prior_cars) - prior_service);
  if (excess > 0) carried = (carried + excess) / 2;
  return carried;
}

float smoothed_all_busy(Evaluator& evaluator, workspace::CurrentData& data, TravelContext& travel, bool check, int calls_base, int hour,
                        float& call_rate, double boosted_calls, float service_time, float f1, float f2, float cars,
                        float prior_cars, const DispatchRows& dispatch) {
  const QueueOutcome plain =
      evaluate_queue(evaluator, travel, {all_busy_mode, 0, call_rate, service_time, f1, f2, cars, dispatch});
  call_rate = static_cast<float>(plain.call_rate);
  const int word = calls_base + hour - 1;
  double smoothed = 0.5 * plain.all_busy + 0.5 * data.companion_real(word - 1);
  data.set_companion_real(word, static_cast<float>(smoothed));
  if (check && cars != prior_cars) {
    const double boosted =
        evaluate_queue(evaluator, travel, {all_busy_mode, 0, boosted_calls, service_time, f1, f2, cars, dispatch})
            .all_busy;
    // Cars that did not rise cannot clear the carried calls: at least the boosted
    // value; cars that rose take at most it.
    smoothed = cars <= prior_cars ? std::max(boosted, smoothed) : std::min(boosted, smoothed);
    data.set_companion_real(word, static_cast<float>(smoothed));
  }
  return static_cast<float>(smoothed);
}

FirstHour first_hour_delay(Evaluator& evaluator, workspace::CurrentData& data, TravelContext& travel, int priority_class, float f1, float f2,
                           float cars, float prior_cars, const DispatchRows& dispatch, int calls_base,
                           int service_base, int busy_base, int hour) {
  FirstHour first;
  first.call_rate = data.real(calls_base + hour - 1);
  first.service_time = data.real(service_base + hour - 1);
  const float prior_calls = data.real(calls_base + hour - 2);
  const float prior_service = data.real(service_base + hour - 2);
  const float prior_all_busy = data.companion_real(busy_base + hour - 2);
  const double boosted = carried_calls(evaluator, travel, prior_calls, prior_service, prior_all_busy, prior_cars, f1, f2,
                                       dispatch) +
                         first.call_rate;
  first.delay = static_cast<float>(
      evaluate_queue(evaluator, travel,
                     {delay_mode, priority_class, boosted, first.service_time, f1, f2, cars, dispatch})
          .result);
  // Stores HOUR-ALL-BUSY(h) itself.
  smoothed_all_busy(evaluator, data, travel, true, busy_base, hour, first.call_rate, boosted, first.service_time, f1, f2, cars,
                    prior_cars, dispatch);
  return first;
}

}  // namespace model
