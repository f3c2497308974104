// Memory figures of the benchmark's own process (Linux: /proc).
#pragma once

namespace bench {

// Resident set size of this process, in KiB.
long rss_kib();

}  // namespace bench
