// tolvexa-query as a fresh process on a stock Linux system, whose receive
// buffer limit (net.core.rmem_max, 212992 bytes) is far too small for a
// large burst: a preloaded shim caps the tool's request as such a system
// does. Rows may be lost; a short list must never pass for the peer list.
#include <gtest/gtest.h>

#include "query_support.h"
#include "running_sim.h"

namespace {

constexpr int kPeers = 10000;

int raw_rows(const std::string& out) {
  int rows = 0;
  for (size_t at = out.find("\n    {"); at != std::string::npos; at = out.find("\n    {", at + 1)) {
    ++rows;
  }
  return rows;
}

TEST(QueryStockBuffer, EveryRowOrALoudFailure) {
  testing_support::RunningSim sim({"--peers", std::to_string(kPeers)});
  // The sanitizer runtime must otherwise be the first library loaded.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0";
  int complete = 0, loud = 0;
  for (int run = 0; run < 5; ++run) {
    const auto o = testing_support::run(
        "/usr/bin/env",
        {"LD_PRELOAD=" TOLVEXA_STOCK_RMEM, asan_options, cli_test::kQuery, "-t",
         std::to_string(sim.port()), "--raw", "edges"},
        60000);
    if (o.status == 0) {
      EXPECT_EQ(raw_rows(o.out), kPeers) << "a short list passed for the peer list";
      ++complete;
    } else {
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.out, "");
      // The message names what the system granted under the stock limit.
      EXPECT_NE(o.err.find("the system dropped"), std::string::npos) << o.err;
      EXPECT_NE(o.err.find("(425984 bytes for the 8388608 asked)"), std::string::npos) << o.err;
      ++loud;
    }
  }
  RecordProperty("complete", complete);
  RecordProperty("failed_loudly", loud);
}

}  // namespace
