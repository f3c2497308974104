/*
 * Answers UDP datagrams on a loopback port from a background thread. Each datagram is parsed into
 * a Request, recorded under the mutex for requests(), and handed to the script, whose Actions are
 * played out in order against the sender. The free helpers build those Action lists, and
 * answering() serialises its rows once and shares them among all later requests. The destructor
 * sets stop_ and joins, and the 20 ms receive timeout lets the loop see stop_ between datagrams.
 */
#include "scripted_edge.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "netcat.h"

namespace testing_support {

// Any _tag or _type already in extra is overwritten, so those two always come from the arguments.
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
  Request request;
  request.tag = tag;
  return answering(rows)(request);
}

ScriptedEdge::Script answering(const std::vector<nlohmann::json>& rows) {
  // Each row's text without its closing brace, and whether members precede
  // the two this adds.
  struct Body {
    std::string open;
    bool members;
  };
  auto bodies = std::make_shared<std::vector<Body>>();
  bodies->reserve(rows.size());
  for (nlohmann::json row : rows) {
    if (row.is_null()) row = nlohmann::json::object();
    if (!row.is_object()) throw std::invalid_argument("a row must be an object");
    // Replaced by the request's, as reply() does.
    row.erase("_tag");
    row.erase("_type");
    std::string text = row.dump();
    // Drops the closing brace so the tag and type can be appended per request: {"ip":"x"} becomes
    // {"ip":"x" and later gets ,"_tag":"7","_type":"row"} added.
    text.pop_back();
    bodies->push_back({std::move(text), !row.empty()});
  }
  return [bodies](const Request& r) {
    // The tag goes through nlohmann::json so that quotes or backslashes in it are escaped.
    const std::string tail = "\"_tag\":" + nlohmann::json(r.tag).dump() + ",\"_type\":\"row\"}";
    std::vector<Action> out;
    out.reserve(bodies->size() + 2);
    out.push_back(send(reply(r.tag, "begin")));
    for (const Body& b : *bodies) out.push_back(send(b.open + (b.members ? "," : "") + tail));
    out.push_back(send(reply(r.tag, "end")));
    return out;
  };
}

Action wait_until(std::function<bool()> ready) {
  Action a;
  a.skip = true;
  a.until = std::move(ready);
  return a;
}

Action signal(std::function<void()> done) {
  return wait_until([done = std::move(done)] {
    done();
    return true;
  });
}

Action send_forever(std::string bytes) {
  Action a{std::move(bytes)};
  a.repeat = true;
  return a;
}

Action foreign(Action a) {
  a.foreign = true;
  return a;
}

std::vector<Action> every(int ms, Action a, int times) {
  std::vector<Action> out;
  for (int i = 0; i < times; ++i) {
    out.push_back(pause(ms));
    out.push_back(a);
  }
  return out;
}

// For "get 7:1:key a b" the type is "get", the tag is "7" (the second field up to its first colon)
// and cmdline is "a b"; with no blank, the whole text is the type and the tag stays empty.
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
  // The foreign socket gets its own free port and is used only by Actions marked foreign.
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
  std::optional<netcat::detail::Datagram> next;  // a request met while repeating
  while (!stop_) {
    netcat::detail::Datagram d;
    // A datagram taken while repeating is handled first, so that it is not lost.
    if (next) {
      d = std::move(*next);
      next.reset();
    } else {
      try {
        d = sock_.receive();
      } catch (const netcat::Failure&) {
        continue;  // timeout (to look at stop_) or a stray "port unreachable"
      }
    }
    Request req = parse_request(d.bytes);
    {
      std::lock_guard<std::mutex> lock(mu_);
      requests_.push_back(req);
    }
    for (const Action& a : script_(req)) {
      if (stop_) break;
      // Polled often enough for a burst paced by the test to keep its pace.
      while (a.until && !a.until() && !stop_) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      if (stop_) break;
      if (a.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.delay_ms));
      if (a.skip) continue;
      try {
        do {
          (a.foreign ? foreign_ : sock_).send_to(d.sender_address, d.sender_port, a.bytes);
          if (a.repeat) {
            netcat::detail::Datagram request;
            // Checks for a new request between repeats; one found ends this script and becomes the
            // next request handled.
            if (sock_.try_receive(request)) next = std::move(request);
          }
        } while (a.repeat && !next && !stop_);
      } catch (const netcat::Failure&) {
        // the client may be gone already
      }
      if (next) break;
    }
  }
}

}  // namespace testing_support
