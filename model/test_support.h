// Shared by the model's tests: a workspace whose report goes to a string, and the
// closed forms of the M/M/c queue that the model reproduces when every call
// takes one car.
#pragma once

#include <sstream>
#include <string>

#include "model/model.h"
#include "testing/session.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

namespace model_test {

using truv_testing::stop_status;

// The model needs no run: a workspace, and the channel its car limit stops on
// (the screen, held in a string).
struct Fixture {
  std::istringstream keyboard;
  std::ostringstream out;
  textio::Console console{keyboard, out};
  textio::Channel report{11};
  workspace::CurrentData data{report};
  model::Evaluator evaluator{report};
  Fixture() { report.attach_console(console); }
  std::string screen() {
    console.finish();
    return out.str();
  }
};

inline constexpr model::DispatchRows one_car_per_call{{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}};

// Erlang's C formula: the probability that a call finds all c servers busy in the
// M/M/c queue with offered load a = lambda S (a < c).
inline double erlang_c(int c, double a) {
  double term = 1;  // a^k / k!
  double below = 0;
  for (int k = 0; k < c; ++k) {
    below += term;
    term *= a / (k + 1);
  }
  const double waiting = term * c / (c - a);
  return waiting / (below + waiting);
}

// The M/M/c mean wait of all calls, in hours: C / (c mu - lambda).
inline double mmc_wait(int c, double lambda, double service) {
  return erlang_c(c, lambda * service) / (c / service - lambda);
}

// Cobham's formula for the non-preemptive priority M/M/c queue, in hours:
// W_k = (C / (c mu)) / ((1 - sigma_{k-1}) (1 - sigma_k)), where `ahead` and
// `through` are the fractions of calls of the classes before k and of classes
// 1..k, and sigma their arrival rates over c mu.
inline double cobham_wait(int c, double lambda, double service, double ahead, double through) {
  const double capacity = c / service;
  return erlang_c(c, lambda * service) / capacity /
         ((1 - lambda * ahead / capacity) * (1 - lambda * through / capacity));
}

}  // namespace model_test
