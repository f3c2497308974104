// The management client JsonUDP, the desktop program's shared client and the
// two list queries built on it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "netcat/protocol.h"

namespace simdjson::dom {
class object;
}

namespace netcat {

// Checks of what a request would carry, made before anything is sent; each
// throws Failure saying what is wrong. The key ends the blank-separated
// options field, so a blank in it would shift the fields (the key
// "pw verbose" would send the command "verbose"): a key holds neither
// blanks nor control characters. A command line holds blanks but no
// control characters (a line break would go out verbatim).
void check_key(std::string_view key);
void check_cmdline(std::string_view cmdline);

// A port given as text that names no UDP port. integer tells a text that
// is no integer at all (a usage error to the programs; the message is
// "invalid integer value 'TEXT'", for the program to put its option's name
// before) from an integer outside 1..65535 (a failure, status 1).
class BadPort : public Failure {
 public:
  BadPort(const std::string& message, bool integer_) : Failure(message), integer(integer_) {}
  bool integer;
};

// What port 0 means: to send to, it is no port at all; to listen on, it
// asks the system for any free port.
enum class PortZero { refused, any_free };

// The UDP port a user typed, the one rule of every program: decimal
// digits, with "-" allowed before them, from 1 to 65535 (0 too when zero
// is any_free). Throws BadPort naming the text as typed.
int parse_port(std::string_view text, PortZero zero = PortZero::refused);

// The management password in the environment variable TOLVEXA_KEY; an
// empty one counts as unset, as in a shell's "TOLVEXA_KEY= program".
std::optional<std::string> environment_key();

namespace detail {
class UdpSocket;
}

// A row as it is decoded: the reply datagram's JSON object, read in place
// and valid only during the call that receives it. Its "_tag" and "_type"
// members belong to the protocol, not to the row; netcat/row.h reads rows.
using RowVisitor = std::function<void(const simdjson::dom::object& row)>;
class ReplyDecoder;

class JsonUDP {
 public:
  explicit JsonUDP(int port);
  ~JsonUDP();
  JsonUDP(const JsonUDP&) = delete;
  JsonUDP& operator=(const JsonUDP&) = delete;

  // The answer's rows, kept as Rows.
  CallOutcome read(const std::string& cmdline);
  // read() handing each row to each_row as it arrives instead of keeping
  // it; the outcome's row list stays empty. A read that lost datagrams is
  // asked again: restart is called first, so that the caller drops what
  // the failed attempt handed over.
  CallOutcome read(const std::string& cmdline, const RowVisitor& each_row,
                   const std::function<void()>& restart);
  CallOutcome write(const std::string& cmdline);
  CallOutcome sub(const std::string& cmdline);
  // Waits (up to 3600 s, from now on for every receive of this client) for
  // one "event" datagram and returns it without "_tag" and "_type".
  Row readevent();

  // During a row visitor's call, the reply datagram its row was decoded
  // from, as the edge sent it: a front end that keeps an answer until its
  // "end" keeps these bytes rather than a copy of every row.
  std::string_view row_datagram() const { return current_; }

  // Internal steps, public so that tests can check them.
  std::string _next_tag();
  // Returns {tag text, request text}.
  std::pair<std::string, std::string> _cmdstr(char msgtype, const std::string& cmdline);
  // With each_row, each row goes to it as it arrives and the outcome's row
  // list stays empty; without, the rows are kept in the outcome.
  CallOutcome _call(char msgtype, const std::string& cmdline, const RowVisitor& each_row = nullptr);
  CallOutcome _rx(const std::string& tag, const RowVisitor& each_row = nullptr);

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

  // The bound of a whole call, from its request to the last reply (for a
  // read asked again after a loss, of all its attempts): past it the call
  // fails with CallTooLong, even while the edge keeps sending. The wait of
  // at most 1 s between datagrams holds within it. Events (readevent) have
  // no such bound.
  static constexpr long long kDefaultCallLimitMs = 30 * 1000;
  long long call_limit_ms = kDefaultCallLimitMs;

  // Set by another thread to end the call in progress and any later one while it stays set:
  // the call fails with Cancelled within about 100 ms, whatever the edge does (silent,
  // trickling rows, or sending without end). Null: calls are never cancelled.
  const std::atomic<bool>* cancel = nullptr;

 private:
  using Clock = std::chrono::steady_clock;

  // _call within the bound that ends at limit.
  CallOutcome call_until(char msgtype, const std::string& cmdline, const RowVisitor& each_row,
                         Clock::time_point limit);
  Clock::time_point call_limit_from_now() const;
  // Connects the socket to address:port unless it already is.
  void connect();
  // The next datagram from the edge, read in place in the socket's queue
  // and valid until the next call. What has arrived is handed out first,
  // even past a deadline; only then does a passed deadline fail the call:
  // deadline_ with Timeout, call_deadline_ with CallTooLong.
  std::string_view next_datagram();
  [[noreturn]] void call_too_long() const;
  // Takes the datagrams already waiting in the system into the socket's
  // queue (up to kMaxAnswerBytes of them): all of them, or only until less
  // than a quarter of the system's buffer is taken.
  void drain(bool all);
  // A datagram of the current request arrived: the wait starts again.
  void restart_wait();
  // Throws Cancelled when the cancel flag is set.
  void check_cancelled() const;

  // Decodes the replies, keeping its buffers from one datagram to the next.
  std::unique_ptr<ReplyDecoder> decoder_;
  // The datagram handed out last (see row_datagram).
  std::string_view current_;
  // Datagrams handed out since the last drain.
  unsigned handed_since_drain_ = 0;
  // A socket error met while draining, raised once the datagrams received
  // before it have been handed out.
  std::exception_ptr deferred_error_;
  // The port the socket is connected to, once it is.
  std::optional<int> connected_port_;
  // The receive timeout (1 s, or 3600 s once readevent has run) and the
  // moment the current wait ends.
  long long wait_ms_;
  Clock::time_point deadline_;
  // The end of the call's bound; the far future outside calls.
  Clock::time_point call_deadline_ = Clock::time_point::max();
  // A deadline passed, and what the system held then has been taken: no
  // more is taken from the socket until a datagram of the request starts
  // a new wait.
  bool cut_off_ = false;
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

}  // namespace netcat
