// tolvexa-query as a fresh process on a stock Linux system, whose receive
// buffer limit (net.core.rmem_max, 212992 bytes) is far too small for a
// large burst: a preloaded shim caps the tool's request as such a system
// does. Rows may be lost; a short list must never pass for the peer list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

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

// A program that holds a key leaves no core file when it crashes: the file
// would hold the key in plain text. Each program runs with core dumps
// allowed, in a folder of its own, until the edge has its request; SIGQUIT
// then ends it as a crash does (its default action dumps core). The tool
// without a key is the control: where it dumps no core either (a sanitizer
// build, or a system that writes none), nothing can be told.
struct CoreCase {
  const char* name;
  std::string program;
  std::vector<std::string> args;         // after -t PORT
  std::vector<std::string> environment;  // NAME=VALUE, added to the inherited
};

// Runs the program until the edge has its request, hands its process id
// to probe while it waits on the answer, and ends it with SIGQUIT. Whether
// it dumped core; fails the test when it ended some other way.
bool dumps_core(const CoreCase& c, const std::function<void(pid_t)>& probe = nullptr) {
  using namespace testing_support;
  // The answer trickles for 20 s, so the program is still waiting on it.
  ScriptedEdge edge([](const Request& r) {
    std::vector<Action> a{send(reply(r.tag, "begin"))};
    const auto rows = every(100, send(reply(r.tag, "row")), 200);
    a.insert(a.end(), rows.begin(), rows.end());
    return a;
  });
  const std::string folder = temp_path(".core");
  std::filesystem::create_directories(folder);
  std::vector<std::string> words = {c.program, "-t", std::to_string(edge.port())};
  words.insert(words.end(), c.args.begin(), c.args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = c.environment;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (::chdir(folder.c_str()) != 0 || ::setrlimit(RLIMIT_CORE, &unlimited) != 0) ::_exit(126);
    for (auto& e : environment) ::putenv(e.data());
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const auto start = std::chrono::steady_clock::now();
  while (edge.requests().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(edge.requests().empty()) << "no request came";
  if (probe) probe(pid);
  ::kill(pid, SIGQUIT);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT) << "status " << status;
  return WIFSIGNALED(status) && WCOREDUMP(status);
}

TEST(KeyGuard, NoCoreFileOfAProgramThatHoldsAKey) {
  // With fs.suid_dumpable at 2 the system dumps even a process marked not
  // dumpable (to a place only root reads): nothing would show.
  std::ifstream suid("/proc/sys/fs/suid_dumpable");
  int suid_dumpable = -1;
  suid >> suid_dumpable;
  if (suid_dumpable != 0) GTEST_SKIP() << "fs.suid_dumpable is " << suid_dumpable;
  const std::string tool = cli_test::kQuery;
  if (!dumps_core({"control", tool, {"--raw", "edges"}, {}})) {
    GTEST_SKIP() << "this system or build writes no core file even without a key";
  }
  std::vector<CoreCase> cases = {
      {"the tool with -k", tool, {"-k", "pw", "--raw", "edges"}, {}},
      {"the tool with --key=", tool, {"--key=pw", "edges"}, {}},
      {"the tool with TOLVEXA_KEY", tool, {"--prometheus"}, {"TOLVEXA_KEY=pw"}},
  };
#ifdef TOLVEXA_MONITOR_PATH
  // The monitor may be given a key at any time (by the keychain, in its
  // settings), so it is marked from its start. Its first refresh comes
  // after 2 s; neither the user's keychain nor the user's settings are
  // asked.
  const std::string home = testing_support::temp_path(".home");
  std::filesystem::create_directories(home);
  const std::vector<std::string> monitor_environment = {
      "QT_QPA_PLATFORM=offscreen", "HOME=" + home, "XDG_CONFIG_HOME=" + home,
      "XDG_RUNTIME_DIR=" + home, "DBUS_SESSION_BUS_ADDRESS=disabled:"};
  cases.push_back({"the monitor without a key", TOLVEXA_MONITOR_PATH, {}, monitor_environment});
  cases.push_back({"the monitor with -k", TOLVEXA_MONITOR_PATH, {"-k", "pw"}, monitor_environment});
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(dumps_core(c));
  }
#ifdef TOLVEXA_MONITOR_PATH
  std::filesystem::remove_all(home);
#endif
}

// Once the tool has read its key, its command line no longer shows the
// key to ps (nor to other users).
TEST(KeyGuard, TheCommandLineShowsNoKeyOnceTheToolHasIt) {
  const std::vector<std::vector<std::string>> spellings = {
      {"-k", "SECRET"}, {"-kSECRET"}, {"--key=SECRET"}, {"--k", "SECRET"}};
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling.back());
    std::vector<std::string> args = spelling;
    args.insert(args.end(), {"--raw", "edges"});
    std::string shown;
    dumps_core({"key", cli_test::kQuery, args, {}}, [&](pid_t pid) {
      std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
      shown.assign(std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>());
    });
    EXPECT_NE(shown.find("edges"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("SECRET"), std::string::npos) << shown;
  }
}

}  // namespace
