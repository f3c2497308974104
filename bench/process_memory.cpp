/*
 * Reads this process's resident memory from /proc/self/status and its CPU time from getrusage.
 */
#include "process_memory.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace bench {

long rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
    // Skips the rest of any other line; with no VmRSS line the result is 0.
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

double cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace bench
