// A scripted stand-in for the edge's management port, run on a thread of
// the test process: each request it receives is answered by a script.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "udp_socket.h"

namespace testing_support {

struct Request {
  std::string text;     // the whole datagram
  std::string type;     // first field
  std::string tag;      // the tag part of the second field (tag, or tag:1:key)
  std::string cmdline;  // everything after the second blank
};

// One step of an answer.
struct Action {
  std::string bytes;     // datagram to send (unused when only delaying)
  int delay_ms = 0;      // pause before sending
  bool foreign = false;  // send from another socket (another port)
  bool skip = false;     // send nothing (a pure delay)
  // Send it again and again until the edge stops, the client has gone or
  // another request comes (which ends this script).
  bool repeat = false;
  // Before the action (and its pause), wait until this holds, or the edge
  // stops: it ties the edge's pace to the test's, in order, not in time.
  std::function<bool()> until;
};

// A reply datagram: {"_tag": tag, "_type": type} merged with extra.
std::string reply(const std::string& tag, const std::string& type,
                  const nlohmann::json& extra = nlohmann::json::object());
// Shorthands for Action lists.
Action send(std::string bytes);
Action pause(int ms);
Action send_forever(std::string bytes);
// The same action from another socket (another port) than the edge's.
Action foreign(Action a);
// Sends nothing; the script goes on once ready() holds.
Action wait_until(std::function<bool()> ready);
// Sends nothing; calls done() when the script comes to it, so the test knows
// that everything before it has been sent.
Action signal(std::function<void()> done);
// times copies of a, each after a pause of ms.
std::vector<Action> every(int ms, Action a, int times);
// "begin", one "row" per element of rows, "end".
std::vector<Action> answer(const std::string& tag, const std::vector<nlohmann::json>& rows);

class ScriptedEdge {
 public:
  using Script = std::function<std::vector<Action>(const Request&)>;

  // port 0 picks a free port.
  explicit ScriptedEdge(Script script, int port = 0);
  ~ScriptedEdge();

  int port() const { return port_; }
  std::vector<Request> requests() const;

 private:
  void run();

  Script script_;
  netcat::detail::UdpSocket sock_;
  netcat::detail::UdpSocket foreign_;
  int port_ = 0;
  mutable std::mutex mu_;
  std::vector<Request> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A script that answers every request with rows (objects, or null for an
// empty one), as answer() does. Each row is written out once, here: a
// request only adds its tag, so that even thousands of rows leave the edge
// at once on a slow, instrumented or loaded machine, within the client's
// reply timeout.
ScriptedEdge::Script answering(const std::vector<nlohmann::json>& rows);

}  // namespace testing_support
