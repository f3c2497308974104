#include "scripted_edge.h"

#include <chrono>

#include "netcat.h"

namespace testing_support {

std::string reply(const std::string& tag, const std::string& type, const nlohmann::json& extra) {
  nlohmann::json j = extra;
  j["_tag"] = tag;
  j["_type"] = type;
  return j.dump();
}

Action send(std::string bytes) { return Action{std::move(bytes)}; }

Action pause(int ms) {
  Action a;
  a.delay_ms = ms;
  a.skip = true;
  return a;
}

std::vector<Action> answer(const std::string& tag, const std::vector<nlohmann::json>& rows) {
  std::vector<Action> out{send(reply(tag, "begin"))};
  for (const auto& r : rows) out.push_back(send(reply(tag, "row", r)));
  out.push_back(send(reply(tag, "end")));
  return out;
}

static Request parse_request(const std::string& text) {
  Request r;
  r.text = text;
  auto first = text.find(' ');
  r.type = text.substr(0, first);
  if (first != std::string::npos) {
    auto second = text.find(' ', first + 1);
    const std::string options =
        text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    r.tag = options.substr(0, options.find(':'));
    if (second != std::string::npos) r.cmdline = text.substr(second + 1);
  }
  return r;
}

ScriptedEdge::ScriptedEdge(Script script, int port) : script_(std::move(script)) {
  sock_.bind("127.0.0.1", port);
  port_ = sock_.local_port();
  foreign_.bind("127.0.0.1", 0);
  sock_.set_receive_timeout_ms(20);
  thread_ = std::thread([this] { run(); });
}

ScriptedEdge::~ScriptedEdge() {
  stop_ = true;
  thread_.join();
}

std::vector<Request> ScriptedEdge::requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

void ScriptedEdge::run() {
  while (!stop_) {
    netcat::detail::Datagram d;
    try {
      d = sock_.receive();
    } catch (const netcat::Failure&) {
      continue;  // timeout (to look at stop_) or a stray "port unreachable"
    }
    Request req = parse_request(d.bytes);
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(req);
    }
    for (const Action& a : script_(req)) {
      if (stop_) break;
      if (a.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delay_ms));
      if (a.skip) continue;
      try {
        (a.foreign ? foreign_ : sock_).send_to(d.sender_address, d.sender_port, a.bytes);
      } catch (const netcat::Failure&) {
        // the client may be gone already
      }
    }
  }
}

}  // namespace testing_support
