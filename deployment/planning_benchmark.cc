// Times planning over generated police areas: a week of days, three tours of two
// 4-hour periods and an overlay tour bridging two of them (working on Fridays and
// Saturdays), and as many precincts as asked: the largest area the 30000-word
// workspace holds (26 precincts), and ten and a hundred times as many with the
// workspace raised to hold them. The budget is the minimum deployment plus 20 per
// cent of it; the objective is 3, the response time of all calls.
//
// distribution_pass makes the minimum deployment and its marginal values
// untimed (ALOC of exactly the minimum) and times the distribution of the 20 per
// cent alone, choosing the best candidate through the queue or by the plain scan
// it replaced: it reports per_pass, the time of one pass (one car given). session
// times a planner's session: READ, ALOC of the budget, MEET C 7 10 and DISP of all
// five tables, its report written and not kept; with caching off, every
// evaluation is made anew, as before the evaluations were kept. Per precinct it
// reports the session's time, its evaluations and its allocations from the heap
// (counted by the operator new below), to be compared from 26 to 2600 precincts.
// best_against_aloc times BEST and ALOC of the budget alone, after READ, at 26,
// 100, 260 and 2600 precincts, on the tours of 8 hours and on tours of 12 hours
// with a power shift of 10, and at 260 and 900 precincts on tours of 10, 7 and
// 7 hours with an overlay of 8, with the minimum + 5 % too; BEST's time
// includes the run of ALOC on a copy that it compares itself with, and it
// reports the objective BEST reached, ALOC's and the certified gap (0: proved
// the least). Both report the largest memory the process held while the
// command ran (peak_mb), to be compared case by case, each in a process of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "database/database.h"
#include "deployment/deployment.h"
#include "deployment/greedy.h"
#include "model/queueing.h"
#include "reports/reports.h"
#include "language/language.h"
#include "state/state.h"
#include "testing/area.h"
#include "textio/textio.h"
#include "workspace/workspace.h"

// Allocations from the heap, counted for the session benchmark: every operator
// new of the program goes through these.
namespace {
long long allocations = 0;
}  // namespace

// The blocks come from malloc, so free is their match (which GCC cannot see).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

namespace ws = workspace;

// The example area's daily curves of calls and service times, in hundredths.
constexpr int call_curve[24] = {96,  72,  72,  48,  48,  48,  48,  72,  72,  96,  96,  120,
                                120, 120, 120, 120, 144, 144, 168, 168, 144, 120, 72,  72};
constexpr int service_curve[24] = {115, 118, 120, 120, 118, 110, 100, 95,  95,  95,  95,  95,
                                   95,  95,  95,  95,  98,  100, 100, 102, 105, 108, 110, 112};

// With `shifts`, the day has four periods instead (hours 1-8, 9-12, 13-18 and
// 19-24), two tours of 12 hours and a power shift of 10 hours bridging them.
// With `distinct`, no two precincts have the same hours: each one's calls and
// service times differ from every other's in the last decimal the DATABASE
// holds, so that no evaluation of one serves another (the plain city repeats
// itself every 280 precincts).
// With `mixed`, five periods (hours 1-6, 7-10, 11-14, 15-17 and 18-24) and
// tours of 10, 7 and 7 hours with an overlay tour of 8 bridging the first two:
// tours whose lengths have no common divisor above 1.
struct CityKind {
  bool shifts = false;
  bool distinct = false;
  bool mixed = false;
};
truv_testing::Area city_of(int precinct_count, CityKind kind = {}) {
  const bool shifts = kind.shifts;
  const bool distinct = kind.distinct;
  truv_testing::Area area;
  area.overlay = 1;
  area.division_limit = 3;
  area.days = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
  area.period_ends = {4, 8, 12, 16, 20, 24};
  area.tours = {{"MIDNIGHT", 1, 2}, {"DAY", 3, 4}, {"EVENING", 5, 6}, {"OVERLAP", 4, 5}};
  if (shifts) {
    area.period_ends = {8, 12, 18, 24};
    area.tours = {{"EARLY", 1, 2}, {"LATE", 3, 4}, {"POWER", 2, 3}};
  }
  if (kind.mixed) {
    area.period_ends = {6, 10, 14, 17, 24};
    area.tours = {{"DAY", 1, 2}, {"EVENING", 3, 4}, {"NIGHT", 5, 0}, {"OVERLAP", 2, 3}};
  }
  area.precincts.clear();
  for (int p = 0; p < precinct_count; ++p) {
    const std::string name = "P" + std::to_string(10 + p);
    const std::string division = std::string("D") + static_cast<char>('1' + p % 3);
    area.precincts.push_back({name, division, 2.5f + 0.3f * static_cast<float>(p % 5), 40.0f + static_cast<float>(p % 7),
                              0.1f, 0.06f + 0.01f * static_cast<float>(p % 4)});
  }
  area.day = [distinct](int p, int d) {
    truv_testing::DayRow row;
    row.call_rate = 4.5f + 0.25f * static_cast<float>((p * 3 + d) % 8);
    row.service_time = 34.0f + static_cast<float>((p + 2 * d) % 6);
    if (distinct) {
      row.call_rate += 0.01f * static_cast<float>(p % 40);
      row.service_time += 0.01f * static_cast<float>(p / 40);
    }
    row.overlay = d == 4 || d == 5 ? 1 : 0;
    for (int h = 0; h < 24; ++h) {
      row.call_pattern[static_cast<std::size_t>(h)] = call_curve[h];
      row.service_pattern[static_cast<std::size_t>(h)] = service_curve[h];
    }
    return row;
  };
  area.tour = [shifts](int, int, int t) {
    truv_testing::TourRow row;
    const float cars[] = {8, 9, 11, 3};
    const float shift_cars[] = {10, 13, 3};
    row.cars = shifts ? shift_cars[t] : cars[t];
    row.response_speed = 24.0f;
    row.patrol_speed = 11.0f;
    row.p1 = 0.15f;
    row.p2 = 0.45f;
    row.extra = 12.0f;
    row.k12 = 0.3f;
    row.k13 = 0.1f;
    row.k22 = 0.12f;
    row.k23 = 0.02f;
    row.k32 = 0.05f;
    return row;
  };
  return area;
}

// Text written and not kept, as a terminal or a file takes a report line by
// line: a session's report is not held whole. The DISP of a city of 2600
// precincts is some 150 MB, and a string growing to hold it would time its own
// copies and fresh pages.
class DroppedText : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// Whether a run keeps what each command wrote, for last_screen.
enum class Screen { kept, dropped };

// A run of the program on one DATABASE, its report held in a string (and
// dropped after every command) or not kept at all, its commands given one line
// at a time.
class Planning {
 public:
  Planning(const std::string& database, int workspace_words, Screen screen = Screen::kept)
      : screen_text_(screen == Screen::kept ? static_cast<std::streambuf*>(screen_.rdbuf()) : &dropped_),
        run_{console_, state::Limits{workspace_words, model::default_car_limit}} {
    folder_ = std::filesystem::temp_directory_path() / ("truv_planning_benchmark_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    write(folder_ / "area.db", database);
    run_.output.attach_console(console_);
    run_.console_ends = 2;
    run_.data.reset();
    run_.database.open_existing_file((folder_ / "area.db").string());
    database::open_database(run_);
  }
  ~Planning() { std::filesystem::remove_all(folder_); }

  // READ, ALOC, MEET or DISP; false when the command stopped the run.
  bool command(std::string_view line) {
    write(folder_ / "commands.txt", std::string(line) + "\n");
    run_.input.open_existing_file((folder_ / "commands.txt").string());
    try {
      language::next_item(run_.reader, language::ItemType::end_item);
      const int remembered_scratch = run_.data.scratch_base();
      if (line.starts_with("READ")) database::read_command(run_);
      else if (line.starts_with("MEET")) deployment::meet_command(run_);
      else if (line.starts_with("DISP")) reports::disp_command(run_);
      else if (line.starts_with("BEST")) deployment::best_command(run_);
      else deployment::aloc_add_command(run_, 0);
      run_.data.put_back_scratch(remembered_scratch);
    } catch (const textio::RunStopped&) {
      return false;
    }
    console_.finish();
    last_screen_ = screen_.str();
    screen_.str(std::string());
    return true;
  }

  // What the last command wrote.
  const std::string& last_screen() const { return last_screen_; }

  state::Run& run() { return run_; }

  int deployed_car_hours() const {
    const ws::CurrentData& data = run_.data;
    const ws::Directory& dir = run_.directory;
    int hours = 0;
    for (const int precinct : ws::precincts(data, dir))
      for (const int day : ws::days(data, dir, precinct))
        for (const ws::TourStep step : ws::tours(data, dir, day))
          hours += static_cast<int>(data.get(step.record, ws::tr::actual_cars)) *
                   ws::tour_hours(data, dir, step.tour).count();
    return hours;
  }

 private:
  static void write(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
  }

  std::filesystem::path folder_;
  std::string last_screen_;
  std::istringstream keyboard_;
  std::ostringstream screen_;
  DroppedText dropped_;
  std::ostream screen_text_;
  textio::Console console_{keyboard_, screen_text_};
  state::Run run_;
};

// The most precincts whose week READ can load into the program's own workspace:
// one more exhausts it.
int largest_city() {
  int count = 1;
  while (Planning(city_of(count + 1).text(), ws::current_data_size).command("READ")) ++count;
  return count;
}

// A city of the given size (0: the largest that fits 30000 words) and the
// workspace that holds it: each precinct of the week takes 1112 words.
struct City {
  int precincts;
  int workspace_words;
};
City city(int precincts) {
  if (precincts == 0) return {largest_city(), ws::current_data_size};
  return {precincts, std::max(ws::current_data_size, 2000 + 1120 * precincts)};
}

// The largest resident memory of the process since it was last reset, in MB,
// as the kernel counts it (VmHWM); 0 where it cannot be read.
double peak_memory_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Starts the count of the largest resident memory afresh from what is resident now.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Budget {
  int minimum = 0;  // the car hours of the minimum deployment
  int spare = 0;    // 20 per cent of it
};

// Every move of this area costs 8 car hours, and the rebalancing moves cars
// between tours of equal length: the minimum deployment's car hours are those
// deployed after ALOC 0.
Budget budget_of(Planning& planning) {
  planning.command("ALOC 0 F 3");
  const int minimum = planning.deployed_car_hours();
  return {minimum, minimum / 5};
}

// state.range(0): the precincts (0 the largest city of the program's own
// workspace); state.range(1): 1 the queue, 0 the plain scan.
void distribution_pass(benchmark::State& state) {
  const City c = city(static_cast<int>(state.range(0)));
  const deployment::Choice choice = state.range(1) == 1 ? deployment::Choice::queue : deployment::Choice::scan;
  Planning planning(city_of(c.precincts).text(), c.workspace_words);
  planning.command("READ");
  const Budget budget = budget_of(planning);
  const std::string minimum = "ALOC " + std::to_string(budget.minimum) + " F 3";
  state::Run& run = planning.run();
  const deployment::Evaluation evaluation{run.evaluator, run.data, run.directory, {3, 0}};
  int passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    planning.command(minimum);
    state.ResumeTiming();
    passes = deployment::distribute_car_hours(evaluation, budget.spare, run.output, choice).passes;
  }
  state.counters["precincts"] = c.precincts;
  state.counters["passes"] = passes;
  state.counters["per_pass"] = benchmark::Counter(static_cast<double>(passes) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// state.range(0): the precincts; state.range(1): 1 evaluations kept, 0 each made
// anew. The city's precincts are all distinct. Besides the whole session's
// time, per precinct: its time (ms_per_precinct), that of the READ and ALOC 0
// before it which set the budget (setup_ms_per_precinct: the first evaluations
// also make the table of them, and touch its memory first), the evaluations
// asked for and the share of them served again, and the allocations from the
// heap; these stay flat as the city grows when the kept evaluations grow with it.
void session(benchmark::State& state) {
  const City c = city(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Planning planning(city_of(c.precincts, {.distinct = true}).text(), c.workspace_words, Screen::dropped);
    planning.run().evaluator.set_caching(state.range(1) == 1);
    const auto setup_start = std::chrono::steady_clock::now();
    planning.command("READ");
    const Budget budget = budget_of(planning);
    const double setup_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - setup_start).count();
    // The budget's READ is not the session's: its evaluations are left out of the counts.
    const long long evaluations_before = planning.run().evaluator.cache().evaluations;
    const long long served_before = planning.run().evaluator.cache().served;
    const long long allocations_before = allocations;
    const auto start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    planning.command("READ");
    planning.command("ALOC " + std::to_string(budget.minimum + budget.spare) + " F 3");
    planning.command("MEET C 7 10");
    planning.command("DISP T (1 2 3 4 5)");
    state.PauseTiming();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long made = allocations - allocations_before;
    const model::EvaluationCache& cache = planning.run().evaluator.cache();
    const auto evaluations = static_cast<double>(cache.evaluations - evaluations_before);
    state.counters["precincts"] = c.precincts;
    state.counters["evaluations"] = evaluations;
    state.counters["served"] = static_cast<double>(cache.served - served_before);
    state.counters["served_share"] = static_cast<double>(cache.served - served_before) / evaluations;
    state.counters["ms_per_precinct"] = 1000 * seconds / c.precincts;
    state.counters["setup_ms_per_precinct"] = 1000 * setup_seconds / c.precincts;
    state.counters["evaluations_per_precinct"] = evaluations / c.precincts;
    state.counters["allocations"] = static_cast<double>(made);
    state.counters["allocations_per_precinct"] = static_cast<double>(made) / c.precincts;
    state.ResumeTiming();
  }
}

// state.range(0): the precincts (0 the largest city of the program's own
// workspace); state.range(1): 1 BEST, 0 ALOC; state.range(2): 0 the tours of 8
// hours, 1 those of 12 and 10, 2 those of 10, 7 and 7 with the overlay of 8;
// state.range(3): the budget above the minimum, per cent of it.
void best_against_aloc(benchmark::State& state) {
  const City c = city(static_cast<int>(state.range(0)));
  const bool best = state.range(1) == 1;
  const CityKind kind{.shifts = state.range(2) == 1, .mixed = state.range(2) == 2};
  Planning planning(city_of(c.precincts, kind).text(), c.workspace_words);
  planning.command("READ");
  const Budget budget = budget_of(planning);
  const int spare = static_cast<int>(static_cast<long long>(budget.minimum) * state.range(3) / 100);
  const std::string line = (best ? "BEST " : "ALOC ") + std::to_string(budget.minimum + spare) + " F 3";
  reset_peak_memory();
  const double before = peak_memory_mb();
  for (auto _ : state) planning.command(line);
  state.counters["precincts"] = c.precincts;
  // The most memory the process held while the command ran, and that above what it held before.
  state.counters["peak_mb"] = peak_memory_mb();
  state.counters["peak_above_mb"] = peak_memory_mb() - before;
  if (!best) return;
  // " *** BEST hours Car Hours, objective x, ALOC y, gap z"
  int hours = 0;
  double objective = 0, aloc = 0, gap = 0;
  const std::string& screen = planning.last_screen();
  const std::size_t at = screen.find("*** BEST");
  if (at != std::string::npos &&
      std::sscanf(screen.c_str() + at, "*** BEST %d Car Hours, objective %lf, ALOC %lf, gap %lf", &hours, &objective,
                  &aloc, &gap) == 4) {
    state.counters["objective"] = objective;
    state.counters["aloc"] = aloc;
    state.counters["gap"] = gap;
    state.counters["hours"] = hours;
  } else {
    state.SkipWithError(("BEST wrote no result: " + screen).c_str());
  }
}

// The plain scan costs a pass as many candidates as there are: at 2600 precincts
// a minute and more, so it is timed on the two smaller cities only.
BENCHMARK(distribution_pass)
    ->Args({0, 1})
    ->Args({260, 1})
    ->Args({2600, 1})
    ->Args({0, 0})
    ->Args({260, 0})
    ->ArgNames({"precincts", "queue"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(best_against_aloc)
    ->ArgsProduct({{0, 100, 260, 2600}, {1, 0}, {0, 1}, {20}})
    ->ArgsProduct({{260, 900}, {1, 0}, {2}, {5, 20}})
    ->ArgNames({"precincts", "best", "tours", "spare"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(session)
    ->ArgsProduct({{0, 260, 2600}, {1, 0}})
    ->ArgNames({"precincts", "kept"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
