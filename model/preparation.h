// Model preparation: the per-period inputs of the queueing model for one loaded
// day of a precinct, with the car rule of the model enforced.
#pragma once

namespace shell {
struct Run;
}

namespace model {

// Per period: calls, mean and peak load in busy cars, effective cars; cars raised
// (and the raise reported) where the integer part of the effective cars does not
// exceed the load by the model's margin; with smoothing on, the hourly companion
// words. Per tour: its priority-3 fraction and its calls. report = 1 also prints
// the cars that were input and the total added.
void prepare_day(shell::Run& run, int precinct, int day, int report);

}  // namespace model
