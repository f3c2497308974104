// Management client of the local quorin edge: the request/reply protocol,
// the shared client of the desktop monitor, the text table formatter and the
// command-line front end. This module does not depend on Qt.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace netcat {

// One row of an answer: the members of a "row" datagram without "_tag" and
// "_type". Member order carries no meaning.
using Row = nlohmann::json;
using Rows = std::vector<Row>;

// ---- Failures -------------------------------------------------------------

// Base of every failure the module reports; what() is the message text.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No datagram arrived within the receive timeout. Callers tell it apart
// from other failures (the command-line tool prints it on stdout).
class Timeout : public Failure {
 public:
  using Failure::Failure;
};

// The operating system reported an error on the socket; the message carries
// the system's own reason (for instance "Connection refused").
class SocketError : public Failure {
 public:
  using Failure::Failure;
};

// The system dropped datagrams meant for the client while a call ran (its
// receive buffer overflowed in a burst), so rows may be missing: the call
// fails rather than return a short list. Only Linux counts such drops.
class DatagramsDropped : public Failure {
 public:
  using Failure::Failure;
};

// A datagram or reply sequence that breaks the management protocol, the
// edge's own "error" replies ("Error: {}"), and an answer past
// kMaxAnswerBytes.
class ProtocolError : public Failure {
 public:
  using Failure::Failure;
};

// ---- Call outcome ---------------------------------------------------------

// What a request yields: the rows in the order they arrived, or an accepted
// subscription.
struct CallOutcome {
  bool subscribed = false;
  Rows rows;

  static CallOutcome Subscribed() { return CallOutcome{true, {}}; }
  static CallOutcome FromRows(Rows r) { return CallOutcome{false, std::move(r)}; }
};

// ---- Reply datagrams ------------------------------------------------------

// Largest reply datagram the protocol allows, in bytes.
constexpr std::size_t kMaxDatagram = 1024;

// Most row bytes (datagrams as received) one answer may bring: some 270,000
// peers of the edge's usual ~250 bytes, 2.7 times what 100,000 need (and
// 65,536 rows even at the largest datagram). Rows that keep coming past it
// fail the call, so an answer that never ends cannot take all memory.
constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;

// A reply datagram checked as far as reply collection needs before the tag
// comparison: at most kMaxDatagram bytes, UTF-8, a JSON object with "_tag".
struct Reply {
  Row body;  // the whole object, "_tag" and "_type" included

  // True when "_tag" is a JSON string equal to tag (a number never matches).
  bool has_tag(std::string_view tag) const;
  // The "_type" text (any other JSON value as its JSON text, which then
  // fails as an unknown type); throws ProtocolError when it is missing.
  std::string type() const;
  // The "error" text of an error reply; throws ProtocolError when missing.
  std::string error() const;
  // The body without "_tag" and "_type".
  Row payload() const&;
  Row payload() &&;
};

// Decodes one datagram; throws ProtocolError saying what is wrong with it.
Reply decode_reply(std::string_view bytes);

// Yields the next datagram from the edge's address and port, already past
// the sender check; throws Timeout or SocketError.
using DatagramSource = std::function<std::string()>;
// Receives each row as it is collected (the client's debug printing).
using RowObserver = std::function<void(const Row&)>;
// Told of each datagram that belongs to the answer: the request's tag and
// any type but "replacing". The client's reply timeout counts from the
// last one, so other tags, "replacing" and foreign datagrams never extend it.
using ProgressObserver = std::function<void()>;

// Reply collection for the request whose tag text is tag: waits for "begin"
// (skipping "replacing"), then collects rows until "end" (at most
// kMaxAnswerBytes of them). Pure over its source, so it is testable without
// a socket.
CallOutcome collect_reply(const std::string& tag, const DatagramSource& next,
                          const RowObserver& on_row = nullptr,
                          const ProgressObserver& on_progress = nullptr);

// One-line rendering of a row for debug output.
std::string debug_line(const Row& row);

// ---- The client -----------------------------------------------------------

namespace detail {
class UdpSocket;
}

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

  // Socket figures for diagnostics and benchmarks.
  int receive_buffer_bytes() const;
  // Limits the kernel receive buffer (benchmarks use it to model a capped system).
  void limit_receive_buffer(int bytes);

  // Fields, in the protocol's order.
  const std::string address = "127.0.0.1";
  int port;
  int tag = 0;
  std::optional<std::string> key;
  bool debug = false;
  std::unique_ptr<detail::UdpSocket> sock;

  // Debug rows go here; standard output unless a caller redirects them.
  std::function<void(const std::string&)> debug_sink;

 private:
  using Clock = std::chrono::steady_clock;

  // Connects the socket to address:port unless it already is.
  void connect();
  // The next datagram from the edge, waiting at most until deadline_.
  std::string next_datagram();
  // Pulls the datagrams already waiting in the kernel into pending_ (up to
  // kMaxAnswerBytes of them), so a slow parse never lets the kernel drop
  // the rest of a burst.
  void drain();
  void keep(std::string datagram);
  // A datagram of the current request arrived: the wait starts again.
  void restart_wait();

  // Datagrams from the edge not yet handed out, and their bytes.
  std::deque<std::string> pending_;
  std::size_t pending_bytes_ = 0;
  // A socket error met while draining, raised once the datagrams received
  // before it have been handed out.
  std::optional<std::string> deferred_error_;
  // The port the socket is connected to, once it is.
  std::optional<int> connected_port_;
  // The receive timeout (1 s, or 3600 s once readevent has run) and the
  // moment the current wait ends.
  long long wait_ms_;
  Clock::time_point deadline_;
  // The receive timeout the socket holds now, to set it only on change.
  long long socket_wait_ms_ = -1;
  // The system's drop count when it was last checked.
  std::uint32_t drops_seen_ = 0;
};

// The desktop program's shared client for port 5644, created on first use;
// the program touches it first thing at start-up and it lives until exit.
JsonUDP& ManagerRPC();

CallOutcome get_edges();
CallOutcome get_supernodes();

// ---- Text tables and JSON output -----------------------------------------

std::string str_table(const Rows& rows, const std::vector<std::string>& columns,
                      const std::optional<std::string>& orderby);

// JSON text in the front end's output form: members sorted by name, four
// blanks of indent, ", " separators, ASCII only.
std::string json_dumps(const nlohmann::json& value);
// The same for a row list (as a JSON array), without copying the rows.
std::string json_dumps(const Rows& rows);

// ---- Command-line front end ----------------------------------------------

enum class RequestType { read, write, sub };

// The parsed command line of tolvexa-query.
struct Args {
  // Any integer passes the parser; one that is no UDP port fails at the
  // first send.
  long long mgmtport = 5644;
  std::optional<std::string> key;
  bool debug = false;
  bool raw = false;
  std::optional<std::string> orderby;
  RequestType request = RequestType::read;
  bool help = false;
  std::string cmd;
  std::vector<std::string> args;
  // Takes each subscription event's output text as it arrives; the front
  // end prints and flushes it. A subscription fails without it.
  std::function<void(const std::string&)> on_event;
};

// A handler turns one command into one request and returns the text to
// print (without the final line feed, which the front end adds).
using Handler = std::string (*)(JsonUDP& client, const Args& args);

struct Subcmd {
  const char* name;
  const char* help;
  Handler handler;
};

// Commands with a pretty printer, in the order of the help listing. A
// command selects one only when it equals a name exactly, letter case
// included; everything else passes through to the edge.
extern const std::vector<Subcmd> subcmds;

std::string subcmd_show_supernodes(JsonUDP& client, const Args& args);
std::string subcmd_show_edges(JsonUDP& client, const Args& args);
std::string subcmd_show_help(JsonUDP& client, const Args& args);
// Pass-through: the command and its arguments as one read, write or
// subscribe request; the answer as JSON. A subscription never returns: it
// hands events to args.on_event until a failure (normally the 3600 s event
// timeout) ends it.
std::string subcmd_default(JsonUDP& client, const Args& args);

// Runs the command-line tool; returns the process's exit status: 0 done,
// 1 a failure (the timeout's message on stdout, any other on stderr), 2 a
// usage error.
int main(int argc, char** argv);

}  // namespace netcat
