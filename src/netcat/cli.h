// The command-line front end of tolvexa-query, built only where
// getopt_long exists.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netcat.h"
#include "text_output.h"

namespace netcat {

enum class RequestType { read, write, sub };

// The parsed command line of tolvexa-query.
struct Args {
  // The port as typed: any integer passes the parser; one that is no UDP
  // port fails when the client is made.
  std::string mgmtport = "5644";
  // -k, or else TOLVEXA_KEY; key_from_environment says which, for the
  // hint under a refused key.
  std::optional<std::string> key;
  bool key_from_environment = false;
  bool debug = false;
  bool raw = false;
  std::optional<std::string> orderby;
  RequestType request = RequestType::read;
  bool help = false;
  bool version = false;
  // --prometheus: the edge's peers and supernodes as metrics instead of a
  // command; --textfile FILE writes them to FILE (and implies it).
  bool prometheus = false;
  std::optional<std::string> textfile;
  // --edge-name: the value of the edge="..." label on every metric.
  std::optional<std::string> edge_name;
  std::string cmd;
  std::vector<std::string> args;
  // Takes each subscription event's output text as it arrives; the front
  // end prints and flushes it. A subscription fails without it.
  std::function<void(const std::string&)> on_event;
};

// A handler turns one command into one request and returns the text to
// print (without the final line feed, which the front end adds).
using Handler = Text (*)(JsonUDP& client, const Args& args);

struct Subcmd {
  const char* name;
  const char* help;
  Handler handler;
  // The members of the command's table, in column order: the values that
  // --help lists for --orderby (and so the completion offers). Empty for a
  // command without a table.
  std::vector<std::string> columns;
};

// Commands with a pretty printer, in the order of the help listing. A
// command selects one only when it equals a name exactly, letter case
// included; everything else passes through to the edge. The help text and
// the shell completion both read this table.
extern const std::vector<Subcmd> subcmds;

Text subcmd_show_supernodes(JsonUDP& client, const Args& args);
Text subcmd_show_edges(JsonUDP& client, const Args& args);
Text subcmd_show_help(JsonUDP& client, const Args& args);
// Pass-through: the command and its arguments as one read, write or
// subscribe request; the answer as JSON. A subscription never returns: it
// hands events to args.on_event until a failure (normally the 3600 s event
// timeout) ends it.
Text subcmd_default(JsonUDP& client, const Args& args);

// A failure's message as the tool prints it: under the failures a user
// can put right with an option (an edge that cannot be reached, a missing
// or refused management password), a line naming that option.
std::string failure_text(const std::exception_ptr& failure, const Args& args);

// Runs the command-line tool; returns the process's exit status: 0 done,
// 1 a failure (the timeout's message on stdout, any other on stderr), 2 a
// usage error.
int main(int argc, char** argv);

}  // namespace netcat
