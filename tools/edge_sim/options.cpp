/*
 * Turns the command-line words into Settings and prints the usage from the same table.
 * parse_command_line finds each word's option in kOptions by long name or by one-letter short
 * name. It takes the value from "--name=value" or from the next word, then calls the entry's
 * apply, which converts the value through Arg's checks. Any rejection throws UsageError, which
 * main reports with exit status 2. usage_text walks the table in order, prints null-named entries
 * as section headings, and wraps help text from column 30 to 79.
 */
#include "options.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <sstream>

#include "netcat.h"
#include "sim_error.h"

namespace edge_sim {
namespace {

// One option's value as given on the command line, with conversions that
// reject what the option cannot use.
struct Arg {
  // Always the long form, even when the option was given by its short name.
  std::string option;  // "--port", for messages
  std::string value;

  long long integer(long long lo, long long hi) const {
    long long n = 0;
    const char* first = value.data();
    const char* last = first + value.size();
    auto [end, ec] = std::from_chars(first, last, n);
    // "12ms" stops before "ms" and fails end != last, so it gets the "whole number" message, not
    // the range message.
    if (value.empty() || ec == std::errc::invalid_argument || end != last) {
      throw UsageError(option + " needs a whole number, not '" + value + "'");
    }
    // A value of 20 digits is out_of_range, yet it consumed every character, so it gets the range
    // message.
    if (ec == std::errc::result_out_of_range || n < lo || n > hi) {
      throw UsageError(option + " must be between " + std::to_string(lo) + " and " +
                       std::to_string(hi) + ", not " + value);
    }
    return n;
  }

  // A UDP port by the programs' one rule, 0 (any free port) included. An
  // integer outside the range is no usage error: BadPort passes through.
  int port() const {
    try {
      // A text that is not an integer becomes a usage error; an integer outside the port range is
      // rethrown and reaches main's generic handler, which exits with status 1.
      return netcat::parse_port(value, netcat::PortZero::any_free);
    } catch (const netcat::BadPort& e) {
      if (e.integer) throw;
      throw UsageError("option " + option + ": " + e.what());
    }
  }

  double real(double lo, double hi) const {
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(value.c_str(), &end);
    // *end != '\0' rejects trailing text, and ERANGE rejects values too large or too small for a
    // double.
    if (value.empty() || *end != '\0' || errno == ERANGE) {
      throw UsageError(option + " needs a number, not '" + value + "'");
    }
    if (!(d >= lo && d <= hi)) {  // also rejects NaN
      // A stream prints the bounds in short form, such as 0 and 1.
      std::ostringstream range;
      range << option << " must be between " << lo << " and " << hi << ", not " << value;
      throw UsageError(range.str());
    }
    return d;
  }
};

struct Option {
  const char* name;   // long name without "--"; nullptr marks a section heading
  char short_name;    // 0 when there is none
  const char* value;  // placeholder of the value in the usage; nullptr for a switch
  const char* help;
  void (*apply)(Settings&, const Arg&);
};

// The order here is the order of the usage text. Entries with no name are headings, and the
// lookups skip them.
const Option kOptions[] = {
    {nullptr, 0, nullptr, "Listening:", nullptr},
    {"port", 0, "N", "UDP port on 127.0.0.1 (default 5644; 0 picks a free port)",
     [](Settings& s, const Arg& a) { s.port = a.port(); }},
    {"key", 0, "KEY", "management password that every request must carry",
     [](Settings& s, const Arg& a) { s.key = a.value; }},
    {"event-interval-ms", 0, "N", "time between events to each subscriber (default 1000)",
     [](Settings& s, const Arg& a) { s.event_interval_ms = static_cast<int>(a.integer(1, 3600000)); }},
    {"verbose", 'v', nullptr, "log each request on stderr (never the key)",
     [](Settings& s, const Arg&) { s.verbose = true; }},
    {"help", 'h', nullptr, "print this help and exit",
     [](Settings& s, const Arg&) { s.help = true; }},
    {"version", 0, nullptr, "print the version and exit",
     [](Settings& s, const Arg&) { s.version = true; }},

    {nullptr, 0, nullptr, "Peers (default: a demo set of a dozen peers):", nullptr},
    {"peers", 0, "N", "answer \"edges\" with N generated peers (0 to 1000000)",
     [](Settings& s, const Arg& a) { s.peers = static_cast<long>(a.integer(0, 1000000)); }},
    {"rows-file", 0, "FILE", "answer \"edges\" with the rows of FILE, a JSON array of objects",
     [](Settings& s, const Arg& a) { s.rows_file = a.value; }},
    {"change", 0, "P", "from the second answer on, move the \"last_seen\" of a share P (0 to 1) of "
                       "the peers one second on in each answer, in turn",
     [](Settings& s, const Arg& a) { s.change = a.real(0.0, 1.0); }},
    {"churn", 0, "P", "from the second answer on, replace a share P (0 to 1) of the peers by new "
                      "generated peers in each answer, in turn",
     [](Settings& s, const Arg& a) { s.churn = a.real(0.0, 1.0); }},

    {nullptr, 0, nullptr, "Fault switches (each composes with the others):", nullptr},
    {"delay-ms", 0, "N", "wait N ms before each answer",
     [](Settings& s, const Arg& a) { s.delay_ms = static_cast<int>(a.integer(0, 600000)); }},
    {"row-delay-us", 0, "N", "wait N microseconds between the rows of an answer",
     [](Settings& s, const Arg& a) { s.row_delay_us = static_cast<long>(a.integer(0, 10000000)); }},
    {"drop", 0, "P", "drop a share P (0 to 1) of the reply datagrams",
     [](Settings& s, const Arg& a) { s.drop = a.real(0.0, 1.0); }},
    {"seed", 0, "N", "seed of --drop and --chaos, for repeatable runs (default: random)",
     [](Settings& s, const Arg& a) { s.seed = static_cast<std::uint64_t>(a.integer(0, 9223372036854775807LL)); }},
    {"error", 0, "TEXT", "answer every request with an \"error\" reply carrying TEXT",
     [](Settings& s, const Arg& a) { s.error = a.value; }},
    {"replacing", 0, "N", "send N \"replacing\" replies before each answer",
     [](Settings& s, const Arg& a) { s.replacing = static_cast<int>(a.integer(0, 1000)); }},
    {"late-copy", 0, nullptr, "before each answer, resend the previous answer with its old tag",
     [](Settings& s, const Arg&) { s.late_copy = true; }},
    {"oversize", 0, nullptr, "send a datagram over 1024 bytes with the request's tag first",
     [](Settings& s, const Arg&) { s.oversize = true; }},
    {"malformed", 0, nullptr, "send a datagram that is not JSON before each answer",
     [](Settings& s, const Arg&) { s.malformed = true; }},
    {"foreign", 0, nullptr, "send a copy of each answer from another port first",
     [](Settings& s, const Arg&) { s.foreign = true; }},
    {"silent", 0, nullptr, "never answer",
     [](Settings& s, const Arg&) { s.silent = true; }},
    {"endless", 0, nullptr, "send an answer's rows over and over, never \"end\", until the "
                            "client's port closes (serving no one else meanwhile)",
     [](Settings& s, const Arg&) { s.endless = true; }},
    {"chaos", 0, nullptr, "pick at random for each request: a normal answer, silence, an error, "
                          "a malformed, oversize, foreign or late copy first, a partial answer, "
                          "or \"subscribe\" instead of rows",
     [](Settings& s, const Arg&) { s.chaos = true; }},
};

// Exact match only; prefixes such as "--po" are not accepted.
const Option* find_long(std::string_view name) {
  for (const Option& o : kOptions) {
    if (o.name && name == o.name) return &o;
  }
  return nullptr;
}

const Option* find_short(char c) {
  for (const Option& o : kOptions) {
    if (o.name && o.short_name == c) return &o;
  }
  return nullptr;
}

// "-v/--verbose" or "--port": how messages name an option.
std::string label(const Option& o) {
  // "-v/--verbose" for verbose, plain "--port" for port.
  return (o.short_name ? std::string("-") + o.short_name + "/" : std::string()) + "--" + o.name;
}

constexpr size_t kHelpColumn = 30;
constexpr size_t kLineWidth = 79;

// Breaks text at blanks so that, starting at column indent, no line passes
// kLineWidth; continuation lines are indented to the same column.
std::string wrap(const std::string& text, size_t indent) {
  std::string out;
  size_t column = indent;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (column > indent && column + 1 + word.size() > kLineWidth) {
      out += '\n' + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

}  // namespace

Settings parse_command_line(const std::vector<std::string>& args) {
  Settings s;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const Option* opt = nullptr;
    std::optional<std::string> inline_value;  // from "--name=value"
    // "--" alone is not taken as a long option; it falls to the two-character branch and is
    // reported as unrecognized. A bundle such as "-vh" matches no branch, leaves opt null, and is
    // refused.
    if (word.rfind("--", 0) == 0 && word.size() > 2) {
      std::string name = word.substr(2);
      // The split is at the first '=', so a value may itself contain '='.
      if (auto eq = name.find('='); eq != std::string::npos) {
        inline_value = name.substr(eq + 1);
        name.resize(eq);
      }
      opt = find_long(name);
    } else if (word.size() == 2 && word[0] == '-') {
      opt = find_short(word[1]);
    } else if (word.size() < 2 || word[0] != '-') {
      // Covers "-" alone and any word that does not begin with '-'.
      throw UsageError("unexpected argument '" + word + "'");
    }
    // Named without a value given with "=", which may be a password typed
    // under a mistyped name ("--kye=SECRET").
    if (!opt) throw UsageError("unrecognized option '" + word.substr(0, word.find('=')) + "'");

    Arg arg{std::string("--") + opt->name, {}};
    if (opt->value) {
      if (inline_value) {
        arg.value = *inline_value;
      } else if (i + 1 < args.size()) {
        // A key that begins with "--" is more likely the next option,
        // which a missing key would swallow; the word is not quoted, as it
        // may be the key itself.
        if (std::string(opt->name) == "key" && args[i + 1].rfind("--", 0) == 0) {
          throw UsageError("option " + label(*opt) +
                           " needs a value (KEY), but the word after it begins with \"--\"; a "
                           "KEY that begins with \"--\" is given as --key=KEY");
        }
        // The next word is taken whatever it is, so "--port -v" gives the port the text "-v",
        // which its conversion then rejects.
        arg.value = args[++i];
      } else {
        throw UsageError("option " + label(*opt) + " needs a value");
      }
    } else if (inline_value) {
      // A switch given a value, as in "--verbose=1", is refused rather than ignored.
      throw UsageError("option " + label(*opt) + " takes no value");
    }
    // Every apply assigns, so when an option is repeated, the last one wins.
    opt->apply(s, arg);
  }
  // Checked after all the words, so the order of the two options does not matter, and "--peers 0"
  // still conflicts.
  if (s.peers && s.rows_file) throw UsageError("--peers and --rows-file cannot be used together");
  return s;
}

std::string usage_line() { return "usage: tolvexa-edge-sim [OPTION]...\n"; }

std::string usage_text() {
  std::ostringstream out;
  out << usage_line() <<
         "Answers an edge daemon's management requests (UDP, JSON replies) on 127.0.0.1,\n"
         "for tests, benchmarks and demos of the Tolvexa Device Monitor.\n"
         "Commands: edges, supernodes, help, verbose, event_interval_ms; topic: peer.\n";
  for (const Option& o : kOptions) {
    if (!o.name) {
      out << '\n' << o.help << '\n';
      continue;
    }
    // "  -v, " and the six blanks are the same width, so all long names start in one column.
    std::string left = o.short_name ? std::string("  -") + o.short_name + ", " : std::string("      ");
    left += std::string("--") + o.name;
    if (o.value) left += std::string(" ") + o.value;
    out << left;
    // A left part of 30 characters or more puts its help on the next line, starting at column 30.
    if (left.size() < kHelpColumn) {
      out << std::string(kHelpColumn - left.size(), ' ');
    } else {
      out << '\n' << std::string(kHelpColumn, ' ');
    }
    out << wrap(o.help, kHelpColumn) << '\n';
  }
  return out.str();
}

}  // namespace edge_sim
