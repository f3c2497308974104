// tolvexa-query against edges that misbehave on the receive side: replies
// that keep coming but never belong to the request, and rows that never
// end. Each must end the tool within its timeouts and limits, with status 1
// and the message on its usual stream.
#include <gtest/gtest.h>

#include <chrono>

#include "query_support.h"

namespace {

using cli_test::query;
using nlohmann::json;
using testing_support::Action;
using testing_support::every;
using testing_support::foreign;
using testing_support::reply;
using testing_support::Request;
using testing_support::ScriptedEdge;
using testing_support::send;
using testing_support::send_forever;

struct HostileCase {
  const char* name;
  std::vector<std::string> args;
  ScriptedEdge::Script script;
  int status;
  std::string out;  // a part of stdout
  std::string err;  // a part of stderr
  double max_seconds;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::string other_tag(const Request& r) { return std::to_string((std::stoi(r.tag) + 500) % 1000); }

// A datagram every 300 ms for 3.6 s: three within each reply timeout.
std::vector<Action> chatter(Action a) { return every(300, std::move(a), 12); }

class QueryBoundedEdge : public ::testing::TestWithParam<HostileCase> {};

TEST_P(QueryBoundedEdge, EndsInTime) {
  const HostileCase& c = GetParam();
  ScriptedEdge edge(c.script);
  const auto start = std::chrono::steady_clock::now();
  const auto o = query(edge, c.args, 120000);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_NE(o.out.find(c.out), std::string::npos) << o.out;
  EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
  EXPECT_LT(seconds, c.max_seconds);
}

const HostileCase kHostileCases[] = {
    {"another_sender_forging_replies", {"edges"},
     [](const Request& r) { return chatter(foreign(send(reply(r.tag, "replacing")))); }, 1,
     "timed out", "", 2.5},
    {"replies_to_another_request_keep_coming", {"edges"},
     [](const Request& r) { return chatter(send(reply(other_tag(r), "end"))); }, 1, "timed out", "",
     2.5},
    {"replacing_over_and_over", {"edges"},
     [](const Request& r) { return chatter(send(reply(r.tag, "replacing"))); }, 1, "timed out", "",
     2.5},
    {"slow_rows_are_not_cut", {"--raw", "edges"},
     [](const Request& r) {
       std::vector<Action> acts{send(reply(r.tag, "begin"))};
       for (int n = 1; n <= 3; ++n) {
         acts.push_back(testing_support::pause(700));
         acts.push_back(send(reply(r.tag, "row", {{"n", n}})));
       }
       acts.push_back(send(reply(r.tag, "end")));
       return acts;
     },
     0, "\"n\": 3", "", 10},
    // The tool fails at the limit instead of growing without bound; memory
    // that kept growing would meet the run's deadline instead.
    {"rows_that_never_end", {"edges"},
     [](const Request& r) {
       return std::vector<Action>{
           send(reply(r.tag, "begin")),
           send_forever(reply(r.tag, "row", {{"desc", std::string(900, 'x')}}))};
     },
     1, "", "passed the 64 MiB", 100},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryBoundedEdge, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
