#include "child_process.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::string Child::out() const { return as_text(read_file(out_path_)); }
std::string Child::err() const { return as_text(read_file(err_path_)); }

bool Child::wait_for_stdout(const std::string& text, int timeout_ms) {
  return wait_for_stdout([&](const std::string& out) { return out.find(text) != std::string::npos; },
                         timeout_ms);
}

bool Child::wait_for_stdout(const std::function<bool(const std::string&)>& seen, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Whether it ended is asked first: once it has, stdout is complete.
    const bool over = ended(0) || remaining_ms(deadline) == 0;
    if (seen(out())) return true;
    if (over) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Outcome Child::finish(int timeout_ms) {
  Outcome outcome;
  if (!ended(timeout_ms)) {
    kill();
    ended(-1);
    outcome.timed_out = true;
  }
  outcome.status = *status_;
  outcome.out = out();
  outcome.err = err();
  return outcome;
}

Outcome run(const std::string& program, const std::vector<std::string>& args, int timeout_ms) {
  Child child(program, args);
  return child.finish(timeout_ms);
}

std::string temp_path(const std::string& suffix) {
  static std::atomic<int> counter{0};
  // ctest runs each test in a program of its own, possibly side by side and
  // in more than one build folder, and benchmarks may run beside them: a
  // token drawn once per program keeps their files apart.
  static const std::string token = std::to_string(std::random_device{}());
  const std::string name = "tolvexa_" + token + "_" + std::to_string(counter++) + suffix;
  return (std::filesystem::temp_directory_path() / name).string();
}

}  // namespace testing_support
