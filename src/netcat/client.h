// The management client JsonUDP, the desktop program's shared client and the
// two list queries built on it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "netcat/protocol.h"

namespace netcat {

namespace detail {
class UdpSocket;
}

// A row as the module's decoders hold it while collection hands it on
// (netcat/json_view.h); valid only during the call that receives it.
class JsonView;
// Receives each row of an answer as reply collection meets it.
using RowVisitor = std::function<void(const JsonView& row)>;
class ReplyParser;

class JsonUDP {
 public:
  explicit JsonUDP(int port);
  ~JsonUDP();
  JsonUDP(const JsonUDP&) = delete;
  JsonUDP& operator=(const JsonUDP&) = delete;

  CallOutcome read(const std::string& cmdline);
  CallOutcome write(const std::string& cmdline);
  CallOutcome sub(const std::string& cmdline);
  // Waits (up to 3600 s, from now on for every receive of this client) for
  // one "event" datagram and returns it without "_tag" and "_type".
  Row readevent();

  // Internal steps, public so that tests can check them.
  std::string _next_tag();
  // Returns {tag text, request text}.
  std::pair<std::string, std::string> _cmdstr(char msgtype, const std::string& cmdline);
  CallOutcome _call(char msgtype, const std::string& cmdline);
  CallOutcome _rx(const std::string& tag);
  // The same steps handing each row to each_row as it arrives instead of
  // keeping it; the outcome's row list stays empty.
  CallOutcome _call(char msgtype, const std::string& cmdline, const RowVisitor& each_row);
  CallOutcome _rx(const std::string& tag, const RowVisitor& each_row);

  // Fields, in the protocol's order.
  const std::string address = "127.0.0.1";
  int port;
  int tag = 0;
  std::optional<std::string> key;
  bool debug = false;
  std::unique_ptr<detail::UdpSocket> sock;

  // With debug set, each row goes here as one line of compact JSON when it
  // arrives; without a sink nothing is written (the library never prints).
  std::function<void(const std::string&)> debug_sink;

 private:
  void send_request(const std::string& request);
  std::string next_datagram();
  // Pulls every datagram already waiting in the kernel into pending_, so a
  // slow parse never lets the kernel drop the rest of a burst.
  void drain();

  // Decodes the replies, keeping its buffers from one datagram to the next.
  std::unique_ptr<ReplyParser> parser_;
  std::vector<std::string> pending_;
  std::size_t pending_head_ = 0;
  unsigned handed_since_drain_ = 0;
  // A socket error met while draining, raised once the datagrams received
  // before it have been handed out.
  std::optional<std::string> deferred_error_;
};

// The desktop program's shared client for port 5644, created on first use;
// the program touches it first thing at start-up and it lives until exit.
JsonUDP& ManagerRPC();

CallOutcome get_edges();
CallOutcome get_supernodes();

}  // namespace netcat
