// Reply decoding and collection, fed from a list of datagrams.
#include <deque>

#include <gtest/gtest.h>

#include "netcat.h"

using netcat::CallOutcome;
using netcat::ProtocolError;
using nlohmann::json;

namespace {

std::string R(const std::string& tag, const std::string& type, json extra = json::object()) {
  extra["_tag"] = tag;
  extra["_type"] = type;
  return extra.dump();
}

// Runs collection over the given datagrams; running out is a timeout.
CallOutcome collect(const std::string& tag, std::deque<std::string> datagrams) {
  return netcat::collect_reply(tag, [&] {
    if (datagrams.empty()) throw netcat::Timeout("no more datagrams");
    auto d = datagrams.front();
    datagrams.pop_front();
    return d;
  });
}

}  // namespace

TEST(Collect, Placeholder) {
  auto out = collect("7", {R("7", "begin"), R("7", "end")});
  EXPECT_FALSE(out.subscribed);
  EXPECT_TRUE(out.rows.empty());
}
