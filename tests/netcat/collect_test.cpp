// Reply decoding and the two phases of reply collection, fed from a list of
// datagrams instead of a socket.
#include <deque>

#include <gtest/gtest.h>

#include "netcat.h"
#include "netcat/row.h"
#include "reply.h"

using netcat::CallOutcome;
using nlohmann::json;

namespace {

// Builds one reply datagram as compact JSON. "_tag" and "_type" are set after the extra members,
// so they replace any such members in extra.
std::string R(const std::string& tag, const std::string& type, json extra = json::object()) {
  extra["_tag"] = tag;
  extra["_type"] = type;
  return extra.dump();
}

// A row datagram whose "n" is the number the tests check rows by.
std::string Row(const std::string& tag, int n) { return R(tag, "row", {{"n", n}}); }

// Collection for tag, keeping the rows; on_row sees each as it is kept.
// The source yields strings; each stays alive until the next, as the
// client's datagrams do.
CallOutcome collect_reply(const std::string& tag, const std::function<std::string()>& next,
                          const std::function<void(const json&)>& on_row = nullptr,
                          const netcat::ProgressObserver& on_progress = nullptr) {
  // A fresh decoder per collection, so nothing decoded in one test carries into the next.
  netcat::ReplyDecoder decoder;
  netcat::Rows rows;
  // The decoded view points into current. It stays valid until the next datagram is assigned,
  // mirroring the client's receive buffer.
  std::string current;
  CallOutcome out = netcat::collect_rows(
      tag,
      [&]() -> std::string_view {
        current = next();
        return current;
      },
      decoder,
      [&](const simdjson::dom::object& row) {
        rows.push_back(netcat::to_row(row));
        if (on_row) on_row(rows.back());
      },
      on_progress);
  // Rows go into the outcome only for an answer. A subscribe outcome keeps empty rows, as
  // SubscribeReplyYieldsSubscribed expects.
  if (!out.subscribed) out.rows = std::move(rows);
  return out;
}

// Runs collection for tag "7" over the datagrams; running out is a timeout.
CallOutcome collect(std::deque<std::string> datagrams, std::vector<json>* seen = nullptr) {
  // Rows seen by on_row are copied into *seen when it is given, so tests can compare them with the
  // returned rows.
  return collect_reply(
      "7",
      [&] {
        // An empty queue throws Timeout. failure_of reports it as "timeout: no more datagrams",
        // and a held edge error is raised on it instead.
        if (datagrams.empty()) throw netcat::Timeout("no more datagrams");
        auto d = datagrams.front();
        datagrams.pop_front();
        return d;
      },
      [&](const json& row) {
        if (seen) seen->push_back(row);
      });
}

// Only whether decoding throws matters here; the decoded reply is discarded.
void decode_reply(const std::string& datagram) {
  netcat::ReplyDecoder decoder;
  decoder.decode(datagram);
}

// Returns the message the collection failed with, so failure cases compare plain strings. A
// collection that succeeds gives "no failure".
std::string failure_of(std::deque<std::string> datagrams) {
  try {
    collect(std::move(datagrams));
  } catch (const netcat::Timeout& e) {
    // Timeout is caught first so a run that ran out of datagrams is told apart by the "timeout: "
    // prefix.
    return std::string("timeout: ") + e.what();
  } catch (const netcat::Failure& e) {
    return e.what();
  }
  return "no failure";
}

}  // namespace

// rows lists the expected "n" values in the order they must come out.
struct RowsCase {
  const char* name;
  std::deque<std::string> datagrams;
  std::vector<int> rows;
};

// Datagrams under other tags, and "replacing" before "begin", are passed over. Only tag-"7" rows
// between "begin" and "end" are kept.
TEST(Collect, AnswersThatYieldRows) {
  const std::vector<RowsCase> cases = {
      {"empty answer", {R("7", "begin"), R("7", "end")}, {}},
      {"replacing skipped while waiting",
       {R("7", "replacing"), R("7", "replacing"), R("7", "begin"), Row("7", 1), R("7", "end")},
       {1}},
      {"other tags skipped in both phases",
       {R("6", "row"), R("6", "end"), R("6", "error", {{"error", "old"}}), R("7", "begin"),
        Row("6", 9), Row("7", 1), R("6", "end"), R("8", "event"), Row("7", 2), R("7", "end")},
       {1, 2}},
      {"a numeric tag never matches",
       {json{{"_tag", 7}, {"_type", "error"}, {"error", "x"}}.dump(), R("7", "begin"),
        json{{"_tag", 7}, {"_type", "end"}}.dump(), Row("7", 3), R("7", "end")},
       {3}},
      {"malformed datagrams under another tag are skipped unread",
       {json{{"_tag", "6"}}.dump(), json{{"_tag", "6"}, {"_type", "error"}}.dump(),
        R("7", "begin"), json{{"_tag", "6"}}.dump(), R("7", "end")},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutcome out = collect(c.datagrams);
    EXPECT_FALSE(out.subscribed);
    std::vector<int> got;
    // Rows are identified by their "n" member, which Row sets.
    for (const auto& r : out.rows) got.push_back(r.at("n").get<int>());
    EXPECT_EQ(got, c.rows);
  }
}

// The seen list must match out.rows exactly. on_row gets each row already turned by to_row,
// without "_tag" or "_type", with null members kept.
TEST(Collect, RowsLoseTagAndTypeAndKeepOrderAndMembers) {
  std::vector<json> seen;
  CallOutcome out = collect({R("7", "begin"), R("7", "row", {{"desc", "a"}, {"x", nullptr}}),
                             R("7", "row", {{"desc", "b"}}), R("7", "end")},
                            &seen);
  ASSERT_EQ(out.rows.size(), 2u);
  EXPECT_EQ(out.rows[0], (json{{"desc", "a"}, {"x", nullptr}}));
  EXPECT_EQ(out.rows[1], (json{{"desc", "b"}}));
  EXPECT_EQ(seen, out.rows);  // the debug observer sees each row as it arrives
}

TEST(Collect, SubscribeReplyYieldsSubscribed) {
  // The "begin" under tag 6 and the "replacing" under 7 are skipped while waiting. "subscribe"
  // then ends the call without any "begin".
  CallOutcome out = collect({R("6", "begin"), R("7", "replacing"), R("7", "subscribe")});
  EXPECT_TRUE(out.subscribed);
  EXPECT_TRUE(out.rows.empty());
}

// message is the full text failure_of must return.
struct FailureCase {
  const char* name;
  std::deque<std::string> datagrams;
  std::string message;
};

// The rules are shown by the cases. An error before "begin" fails at once. After "begin" it is
// held until "end" or until the datagrams run out. Any type out of place fails with "Unknown data
// type".
TEST(Collect, AnswersThatFail) {
  const std::vector<FailureCase> cases = {
      {"error before begin fails at once",
       {R("7", "error", {{"error", "badauth"}}), R("7", "begin"), R("7", "end")},
       "Error: badauth"},
      // After "begin" an error is held until "end"; the rows are dropped.
      {"error between begin and end fails at end, rows dropped",
       {R("7", "begin"), Row("7", 1), R("7", "error", {{"error", "boom"}}), Row("7", 2),
        R("7", "end")},
       "Error: boom"},
      {"the second of two errors wins",
       {R("7", "begin"), R("7", "error", {{"error", "first"}}),
        R("7", "error", {{"error", "second"}}), R("7", "end")},
       "Error: second"},
      {"a pending error gives way to an unknown type",
       {R("7", "begin"), R("7", "error", {{"error", "boom"}}), R("7", "event")},
       "Unknown data type event from edge"},
      // An edge silent after its error has answered: no timeout.
      {"a pending error when the edge falls silent",
       {R("7", "begin"), Row("7", 1), R("7", "error", {{"error", "busy"}})}, "Error: busy"},
      {"event between begin and end", {R("7", "begin"), R("7", "event")},
       "Unknown data type event from edge"},
      {"replacing after begin", {R("7", "begin"), R("7", "replacing")},
       "Unknown data type replacing from edge"},
      {"second begin", {R("7", "begin"), R("7", "begin")}, "Unknown data type begin from edge"},
      {"row before begin", {Row("7", 1)}, "Unknown data type row from edge"},
      {"end before begin", {R("7", "end")}, "Unknown data type end from edge"},
      {"non-text type", {json{{"_tag", "7"}, {"_type", 5}}.dump()}, "Unknown data type 5 from edge"},
      {"answer stops early", {R("7", "begin"), Row("7", 1)}, "timeout: no more datagrams"},
  };
  // Each case gets its own copy of the datagrams, since collect consumes them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failure_of(c.datagrams), c.message);
  }
}

// The edge's error reply fails the call as an EdgeError in either phase:
// its word as received, for callers to compare, and the message with the
// word escaped, to show.
TEST(Collect, EdgeErrorsCarryTheWordAsReceived) {
  const struct {
    json error;
    std::string word;
    std::string message;
  } cases[] = {
      {"badauth", "badauth", "Error: badauth"},
      {"a\x1b[31m\xe2\x80\xae", "a\x1b[31m\xe2\x80\xae", "Error: a\\u001b[31m\\u202e"},
      {5, "5", "Error: 5"},
      {json{{"code", "\n"}}, "{\"code\":\"\\n\"}", "Error: {\"code\":\"\\n\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    // The after-"begin" run has no "end". The held error is raised when the datagrams run out, as
    // in the "falls silent" case above.
    for (bool after_begin : {false, true}) {
      std::deque<std::string> d;
      if (after_begin) d.push_back(R("7", "begin"));
      d.push_back(R("7", "error", {{"error", c.error}}));
      try {
        collect(d);
        ADD_FAILURE() << "no failure";
      } catch (const netcat::EdgeError& e) {
        EXPECT_EQ(e.word(), c.word);
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
  }
  // An error reply without its word breaks the protocol: no EdgeError.
  try {
    // An "error" reply lacking its "error" member must surface as a ProtocolError, not an
    // EdgeError with an empty word.
    collect({R("7", "error")});
    ADD_FAILURE() << "no failure";
  } catch (const netcat::EdgeError& e) {
    ADD_FAILURE() << e.what();
  } catch (const netcat::ProtocolError& e) {
    EXPECT_NE(std::string(e.what()).find("without \"error\""), std::string::npos) << e.what();
  }
}

// Datagrams that break the protocol fail with a message saying what is
// wrong, in either phase.
TEST(Collect, MalformedDatagramsFailClearly) {
  // 1100 pad bytes alone put this row past the 1024-byte datagram limit.
  const std::string oversize = R("7", "row", {{"pad", std::string(1100, 'x')}});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {oversize, "longer than the 1024 bytes allowed"},
      {std::string("{\"_tag\":\"7\",\"_type\":\"row\",\"x\":\"\xff\"}"), "not valid UTF-8"},
      {std::string("{\"_tag\":\"7\",\"_type\":\"row\",\"x\":\"\xed\xa0\x80\"}"), "not valid UTF-8"},
      {"{\"_tag\":\"7\",", "not JSON"},
      {"", "not JSON"},
      {"{\"_tag\":\"7\"} trailing", "not JSON"},
      {"[\"_tag\",\"7\"]", "not a JSON object"},
      {"\"7\"", "not a JSON object"},
      {"{\"_type\":\"begin\"}", "has no \"_tag\""},
      {"{\"_tag\":\"7\"}", "has no \"_type\""},
      {"{\"_tag\":\"7\",\"_type\":\"error\"}", "error reply without \"error\""},
  };
  // Each malformed datagram is tried before and after "begin".
  for (const auto& [datagram, message] : cases) {
    SCOPED_TRACE(datagram.substr(0, 60));
    for (bool after_begin : {false, true}) {
      std::deque<std::string> d;
      if (after_begin) d.push_back(R("7", "begin"));
      d.push_back(datagram);
      // The trailing "end" matters if a malformed datagram were skipped. Before "begin" the run
      // would then fail as an unknown type, after it return "no failure", so either way the
      // expected message would be missing.
      d.push_back(R("7", "end"));
      const std::string got = failure_of(d);
      EXPECT_NE(got.find(message), std::string::npos) << got;
    }
  }
}

TEST(Decode, LengthLimitIsExactAndNeverParsedInPart) {
  std::string base = R("7", "row", {{"pad", ""}});
  // base has an empty pad, and each 'x' adds exactly one byte. The pad length is therefore 1024
  // minus base's size; were base 40 bytes, it would be 984.
  std::string exact = R("7", "row", {{"pad", std::string(1024 - base.size(), 'x')}});
  ASSERT_EQ(exact.size(), 1024u);
  EXPECT_NO_THROW(decode_reply(exact));
  // One byte more fails as too long, although its first 1024 bytes would
  // not even be JSON: the length is checked before anything is parsed.
  std::string over = R("7", "row", {{"pad", std::string(1025 - base.size(), 'x')}});
  // One 'x' more makes 1025 bytes, and the error message must name that length.
  ASSERT_EQ(over.size(), 1025u);
  try {
    decode_reply(over);
    FAIL() << "accepted an oversize datagram";
  } catch (const netcat::ProtocolError& e) {
    EXPECT_NE(std::string(e.what()).find("1025 bytes"), std::string::npos) << e.what();
  }
}

// Multi-byte UTF-8 text passes decoding and to_row byte for byte.
TEST(Decode, AcceptsCharactersBeyondAscii) {
  netcat::ReplyDecoder decoder;
  const auto& r = decoder.decode(R("7", "row", {{"desc", "\xe5\xae\xb6\xe9\x87\x8c \xf0\x9f\x96\xa5"}}));
  EXPECT_EQ(netcat::to_row(r.object()).at("desc"), "\xe5\xae\xb6\xe9\x87\x8c \xf0\x9f\x96\xa5");
}

// The reply timeout restarts only on what belongs to the answer: the
// request's tag with any type but "replacing".
TEST(Collect, ProgressCountsOnlyTheAnswersOwnDatagrams) {
  int progress = 0;
  // Only four datagrams count toward progress: tag 7's begin, row, error and end. The "replacing"
  // under 7 does not count, nor does anything under tags 6 or 8, malformed or not.
  std::deque<std::string> datagrams = {
      R("6", "begin"),   R("7", "replacing"), json{{"_tag", "6"}}.dump(), R("7", "begin"),
      Row("6", 1),       Row("7", 1),         R("8", "end"),              R("7", "error", {{"error", "x"}}),
      R("7", "end")};
  EXPECT_THROW(collect_reply(
                   "7",
                   [&] {
                     auto d = datagrams.front();
                     datagrams.pop_front();
                     return d;
                   },
                   nullptr, [&] { ++progress; }),
               netcat::EdgeError);
  // The error is held until "end", so all four tag-7 datagrams are read before the EdgeError is
  // thrown.
  EXPECT_EQ(progress, 4);  // begin, row, error, end
}

// Rows that keep coming fail once their bytes pass the limit; the limit
// itself is still an answer.
TEST(Collect, AnswerSizeLimit) {
  const std::string base = Row("7", 0);
  // Appending ,"pad":"" to base adds 9 bytes, hence the minus 9. The remaining x's bring the row
  // to exactly 1024 bytes.
  const std::string full = R("7", "row", {{"n", 0}, {"pad", std::string(1024 - base.size() - 9, 'x')}});
  ASSERT_EQ(full.size(), 1024u);
  // The assertion below makes the limit an exact multiple of 1024-byte rows. At the 64 MiB named
  // in the message, that is 65536 rows.
  const std::size_t rows_at_limit = netcat::kMaxAnswerBytes / full.size();
  ASSERT_EQ(rows_at_limit * full.size(), netcat::kMaxAnswerBytes);

  for (bool one_more : {false, true}) {
    SCOPED_TRACE(one_more ? "one row past the limit" : "rows up to the limit");
    std::size_t sent = 0;
    // Call 1 gives "begin" and calls 2 through 1+rows_at_limit give full rows. After that, call
    // 2+rows_at_limit gives either one small extra row or "end".
    auto next = [&]() -> std::string {
      ++sent;
      if (sent == 1) return R("7", "begin");
      if (sent <= 1 + rows_at_limit) return full;
      // This small row pushes the running byte count past the limit. The error then names
      // rows_at_limit rows.
      if (one_more && sent == 2 + rows_at_limit) return Row("7", 1);
      return R("7", "end");
    };
    if (!one_more) {
      EXPECT_EQ(collect_reply("7", next).rows.size(), rows_at_limit);
      continue;
    }
    try {
      collect_reply("7", next);
      FAIL() << "an answer past the limit was accepted";
    } catch (const netcat::ProtocolError& e) {
      EXPECT_NE(std::string(e.what()).find("passed the 64 MiB"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::to_string(rows_at_limit) + " rows"),
                std::string::npos)
          << e.what();
    }
    // The failing row is the last datagram asked for. The size check runs on that row, before
    // another datagram is requested.
    EXPECT_EQ(sent, 2 + rows_at_limit) << "nothing is asked for after the limit";
  }
}
