// The sanitizer build's options for the window's tests and the monitors they
// start. Qt's libraries keep no frame pointers: only the slow unwinder lets
// a leak report show that Qt's platform plugin made the allocation, which is
// what the suppression file matches.
#include <cstdlib>
#include <string>

extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

// The monitors the tests start read the option from the environment; the
// run's own options (scripts/test) are kept before it.
const bool kChildrenUnwindSlowly = [] {
  const char* given = std::getenv("ASAN_OPTIONS");
  std::string options = given ? given : "";
  if (!options.empty()) options += ':';
  options += "fast_unwind_on_malloc=0";
  return setenv("ASAN_OPTIONS", options.c_str(), 1) == 0;
}();

}  // namespace
