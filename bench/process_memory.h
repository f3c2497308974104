// Memory and CPU figures of the benchmark's own process (Linux).
#pragma once

namespace bench {

// Resident set size of this process, in KiB.
long rss_kib();

// CPU time this process has used so far, user and system, in ms.
double cpu_ms();

}  // namespace bench
