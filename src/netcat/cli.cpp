// The command-line front end: options, the table of pretty-printed
// commands, the pass-through with JSON output, and subscriptions.
#include <getopt.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "cli.h"
#include "json_write.h"
#include "netcat/key_guard.h"
#include "netcat/standard_streams.h"
#include "prometheus.h"
#include "replace_file.h"
#include "reply.h"
#include "str_table.h"
#include "text_form.h"
#include "text_output.h"
#include "text_width.h"

namespace netcat {
namespace {

const char kProgram[] = "tolvexa-query";
const char kDescription[] = "Query the running local quorin edge";

// ---- options ---------------------------------------------------------------

// Identifiers of the long options without a letter (past every char).
enum LongOnly { kRaw = 1000, kOrderby, kRead, kWrite, kSub, kVersion, kPrometheus, kTextfile, kEdgeName };

struct OptionDef {
  const char* name;
  int id;             // the short letter, or a LongOnly value
  const char* value;  // name of the value in the help, nullptr for a flag
  const char* help;
};

// One table drives getopt_long, the help text and the error messages.
const OptionDef kOptions[] = {
    {"help", 'h', nullptr, "show this help message and exit"},
    {"version", kVersion, nullptr, "show the program's version and exit"},
    {"mgmtport", 't', "PORT", "Management Port (default=5644)"},
    {"key", 'k', "KEY", "Password for mgmt commands"},
    {"debug", 'd', nullptr, "Also show raw internal data"},
    {"raw", kRaw, nullptr, "Force cmd to avoid any pretty printing"},
    {"orderby", kOrderby, "MEMBER", "Hint to a pretty printer on how to sort"},
    {"read", kRead, nullptr, "Make a read request (default)"},
    {"write", kWrite, nullptr, "Make a write request (only to non prettyprinted cmds)"},
    {"sub", kSub, nullptr, "Make a subscribe request"},
    {"prometheus", kPrometheus, nullptr, "Print the edge's figures as Prometheus metrics (no cmd)"},
    {"textfile", kTextfile, "FILE", "Write them to FILE atomically (implies --prometheus)"},
    {"edge-name", kEdgeName, "NAME", "Add the label edge=\"NAME\" to every metric"},
};

const char kUsage[] =
    "usage: tolvexa-query [-h] [--version] [-t PORT] [-k KEY] [-d] [--raw]\n"
    "                     [--orderby MEMBER] [--read | --write | --sub]\n"
    "                     cmd [args ...]\n"
    "       tolvexa-query [-t PORT] [-k KEY] [-d] [--edge-name NAME]\n"
    "                     (--prometheus | --textfile FILE)\n";

class UsageError : public Failure {
 public:
  using Failure::Failure;
};

const OptionDef* find_option(int id) {
  for (const auto& o : kOptions) {
    if (o.id == id) return &o;
  }
  return nullptr;
}

// "-t/--mgmtport" or "--raw": how messages name an option.
std::string option_label(const OptionDef& o) {
  std::string label = o.id < kRaw ? std::string("-") + static_cast<char>(o.id) + "/" : "";
  return label + "--" + o.name;
}

std::string help_text() {
  std::string out = kUsage;
  out += "\n";
  out += kDescription;
  out += "\n\npositional arguments:\n";
  out += "  cmd                   Command to run (try \"help\" for list)\n";
  out += "  args                  Optional args for the command\n";
  out += "\noptions:\n";
  for (const auto& o : kOptions) {
    std::string left = "  ";
    if (o.id < kRaw) left += std::string("-") + static_cast<char>(o.id) + ", ";
    left += std::string("--") + o.name;
    if (o.value) left += std::string(" ") + o.value;
    left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
    out += left + o.help + "\n";
  }
  // The table's commands and their columns, which --orderby takes; the
  // shell completion reads this list.
  out += "\ncommands with pretty-printed output (the columns --orderby takes):\n";
  for (const auto& c : subcmds) {
    std::string line = std::string("  ") + c.name;
    line.resize(std::max<std::size_t>(line.size() + 2, 24), ' ');
    for (const auto& column : c.columns) line += column + " ";
    if (c.columns.empty()) line += "(no table)";
    while (line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  out +=
      "\nOptions may stand before, between or after the command and its args;\n"
      "\"--\" ends the options, so that args may begin with \"-\".\n"
      "\nenvironment:\n"
      "  TOLVEXA_KEY           the password when -k is not given; unlike a command\n"
      "                        line, other local users cannot read it\n";
  return out;
}

// An option word as a message may quote it: without a value given with
// "=", which may be a password typed under a mistyped name
// ("--kye=SECRET"), and escaped to one line.
std::string option_word(const std::string& word) {
  return one_line(word.substr(0, word.find('=')));
}

// Explains why getopt_long rejected a long option: unknown, or a beginning
// shared by several options (such as "--r" for --raw and --read).
std::string bad_long_option(const std::string& arg) {
  const std::string shown = option_word(arg);
  if (arg.rfind("--", 0) != 0) return "unrecognized option '" + shown + "'";
  const std::size_t equals = arg.find('=');
  const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
  std::string candidates;
  int count = 0;
  for (const auto& o : kOptions) {
    if (std::string(o.name).compare(0, name.size(), name) == 0) {
      candidates += (count++ ? ", --" : "--") + std::string(o.name);
    }
  }
  if (count > 1) return "ambiguous option '" + shown + "' could match " + candidates;
  return "unrecognized option '" + shown + "'";
}

// The message for getopt_long's '?' or ':' answer.
std::string option_error(int optopt_value, const char* current) {
  if (const OptionDef* o = optopt_value ? find_option(optopt_value) : nullptr) {
    if (o->value) return "option " + option_label(*o) + " needs a value";
    return "option " + option_label(*o) + " takes no value";
  }
  if (optopt_value) return std::string("unrecognized option '-") + static_cast<char>(optopt_value) + "'";
  return bad_long_option(current ? current : "--");
}

// The port's text: it must be an integer, else a usage error; an integer
// that is no UDP port fails later, when the client is made.
std::string checked_port_text(const std::string& text) {
  try {
    parse_port(text);
  } catch (const BadPort& e) {
    if (!e.integer) throw UsageError(std::string("option -t/--mgmtport: ") + e.what());
  }
  return text;
}

const char* request_flag(RequestType t) {
  return t == RequestType::write ? "--write" : t == RequestType::sub ? "--sub" : "--read";
}

// --read, --write and --sub exclude one another; repeating the same one is
// harmless.
void choose_request(Args& args, std::optional<RequestType>& chosen, RequestType t) {
  if (chosen && *chosen != t) {
    throw UsageError(std::string("option ") + request_flag(t) + " not allowed with " +
                     request_flag(*chosen));
  }
  chosen = t;
  args.request = t;
}

// The client refuses these before sending too; checked here they are usage
// errors, reported with the usage text.
void check_request_text(const Args& args) {
  try {
    if (args.key) check_key(*args.key);
    check_cmdline(args.cmd);
    for (const auto& a : args.args) check_cmdline(a);
  } catch (const Failure& e) {
    throw UsageError(e.what());
  }
}

// ---- the metrics options ----------------------------------------------------

// "--t" named no option before --textfile existed, and someone who types it
// surely means -t, the port: it stays an error rather than a file name.
bool is_bare_t(const std::string& word) { return word == "--t" || word.rfind("--t=", 0) == 0; }

std::string bare_t_message(const std::string& word) {
  return "option '" + option_word(word) + "' is ambiguous: the port is -t PORT (--mgmtport), " +
         "the metrics file --textfile FILE (at least --te)";
}

// Called when getopt_long has just taken --textfile and its value, with the
// index of the next word: the option's word is the one before its value,
// or the one that holds both ("--te=FILE").
void check_textfile_spelling(char** argv, int next) {
  const bool value_apart = optarg == argv[next - 1];
  const std::string word = argv[next - (value_apart ? 2 : 1)];
  if (is_bare_t(word)) throw UsageError(bare_t_message(word));
}

// Called when getopt_long has just taken option o's value, with the index
// of the next word. A value given as the next word that begins with "--"
// is most likely the next option, which a missing value would swallow
// ("--edge-name --textfile FILE" printing to stdout): a usage error naming
// the value that is missing. A key is never quoted, since the word may be
// the key itself. A value that does begin so is given in the same word
// ("--orderby=--x", "-k--x") or, for the key, in TOLVEXA_KEY.
void check_value_given(const OptionDef& o, char** argv, int next) {
  const bool value_apart = optarg == argv[next - 1];
  if (!value_apart || std::strncmp(optarg, "--", 2) != 0) return;
  const std::string joined = std::string("--") + o.name + "=" + o.value;
  std::string message = "option " + option_label(o) + " needs a value (" + o.value + ")";
  if (o.id == 'k') {
    message += ", but the word after it begins with \"--\"";
  } else {
    message += ", but it is followed by the option '" + option_word(optarg) + "'";
  }
  message += "; a " + std::string(o.value) + " that begins with \"--\" is given as " + joined;
  if (o.id == 'k') message += " or in TOLVEXA_KEY";
  throw UsageError(message);
}

// --prometheus makes its own two read requests and prints no table, so a
// command, or an option that shapes one, has no place beside it.
void check_prometheus_alone(const Args& args, const char* cmd) {
  if (cmd) {
    throw UsageError(std::string("--prometheus takes no cmd, but '") + cmd + "' was given");
  }
  const char* other = args.raw ? "--raw"
                      : args.orderby ? "--orderby"
                      : args.request == RequestType::write ? "--write"
                      : args.request == RequestType::sub ? "--sub"
                                                         : nullptr;
  if (other) throw UsageError(std::string("option ") + other + " not allowed with --prometheus");
}

// Fills args, which the caller holds, so that the key is not moved out of
// a returned one and left behind in it.
void parse_args(int argc, char** argv, Args& args) {
  std::vector<option> longopts;
  for (const auto& o : kOptions) {
    longopts.push_back({o.name, o.value ? required_argument : no_argument, nullptr, o.id});
  }
  longopts.push_back({nullptr, 0, nullptr, 0});
  // getopt_long reorders the array it is given; keep the caller's intact.
  std::vector<char*> argv_copy(argv, argv + argc);
  argv_copy.push_back(nullptr);

  std::optional<RequestType> chosen;
  opterr = 0;  // the messages are ours, with the usage text
  optind = 0;  // restart the scan (glibc and mingw-w64 both honour 0)
  // ':' first: a missing value is reported as ':' instead of '?'.
  for (;;) {
    const int c = getopt_long(argc, argv_copy.data(), ":ht:k:d", longopts.data(), nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h': args.help = true; return;
      case kVersion: args.version = true; return;
      case 't': args.mgmtport = checked_port_text(optarg); break;
      case 'k':
        check_value_given(*find_option(c), argv_copy.data(), optind);
        args.key.emplace(optarg);
        // The command line's copy goes: one copy fewer in memory, and
        // ps shows it no longer once the tool is running.
        std::memset(optarg, 0, std::strlen(optarg));
        break;
      case 'd': args.debug = true; break;
      case kRaw: args.raw = true; break;
      case kOrderby:
        check_value_given(*find_option(c), argv_copy.data(), optind);
        args.orderby = std::string(optarg);
        break;
      case kRead: choose_request(args, chosen, RequestType::read); break;
      case kWrite: choose_request(args, chosen, RequestType::write); break;
      case kSub: choose_request(args, chosen, RequestType::sub); break;
      case kPrometheus: args.prometheus = true; break;
      case kTextfile:
        check_textfile_spelling(argv_copy.data(), optind);
        check_value_given(*find_option(c), argv_copy.data(), optind);
        // An empty name would only be refused after both requests.
        if (!*optarg) throw UsageError("option --textfile needs a file name, not an empty one");
        args.prometheus = true;
        args.textfile = std::string(optarg);
        break;
      case kEdgeName:
        // Prometheus reads edge="" as no label at all, which would mix this
        // edge's series with an unlabelled one's.
        check_value_given(*find_option(c), argv_copy.data(), optind);
        if (!*optarg) throw UsageError("option --edge-name needs a name, not an empty one");
        args.edge_name = std::string(optarg);
        break;
      default: {
        const char* word = optind > 0 ? argv_copy[optind - 1] : nullptr;
        if (word && is_bare_t(word)) throw UsageError(bare_t_message(word));  // "--t" last
        throw UsageError(option_error(optopt, word));
      }
    }
  }
  // What comes from the environment is read here, once for every kind of
  // run, and checked as if it had been typed.
  if (!args.key) {
    args.key = environment_key();
    args.key_from_environment = args.key.has_value();
  }
  if (args.prometheus) {
    check_prometheus_alone(args, optind < argc ? argv_copy[optind] : nullptr);
  } else {
    if (args.edge_name) throw UsageError("option --edge-name needs --prometheus or --textfile");
    if (optind >= argc) throw UsageError("the following arguments are required: cmd");
    args.cmd = argv_copy[optind];
    // The edge would take a request with an empty command for one.
    if (args.cmd.find_first_not_of(' ') == std::string::npos) {
      throw UsageError("cmd is empty (try \"help\" for the list of commands)");
    }
    args.args.assign(argv_copy.begin() + optind + 1, argv_copy.begin() + argc);
  }
  check_request_text(args);
}

// ---- output and interrupts -----------------------------------------------

// An interrupt ends the run at once with status 1, except while text is
// being written: then it waits until that text is out and flushed, so an
// event is never cut in half.
std::atomic<int> g_writing{0};
std::atomic<int> g_interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

extern "C" void on_interrupt(int) {
  if (g_writing.load()) {
    g_interrupted.store(1);
    return;
  }
  static const char message[] = "interrupted\n";
  (void)!::write(2, message, sizeof message - 1);
  std::_Exit(1);
}

// Installs the interrupt handler for the run and puts back the previous one.
class InterruptGuard {
 public:
  InterruptGuard() : previous_(std::signal(SIGINT, on_interrupt)) {
    g_writing = 0;
    g_interrupted = 0;
  }
  ~InterruptGuard() { std::signal(SIGINT, previous_); }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  void (*previous_)(int);
};

// Writes count pieces of text to stdout, one after another, and flushes
// them; a failed write (a full disk, a closed pipe) is a failure with the
// system's reason, never a silent success.
void print_pieces(const std::string* pieces, std::size_t count) {
  g_writing = 1;
  errno = 0;
  bool written = true;
  for (std::size_t i = 0; written && i < count; ++i) {
    written = write_standard(StandardStream::output, pieces[i]);
  }
  written = written && std::fflush(stdout) == 0;
  const int err = errno;
  g_writing = 0;
  if (!written) {
    std::clearerr(stdout);
    throw Failure(std::string("cannot write to standard output") +
                  (err ? std::string(": ") + std::strerror(err) : std::string()));
  }
  if (g_interrupted) throw Failure("interrupted");
}

void print_now(const std::string& text) { print_pieces(&text, 1); }

// A message on stderr; if even that fails, nothing is left to tell.
void print_error(const std::string& text) {
  (void)write_standard(StandardStream::error, text);
  std::fflush(stderr);
}
void print_now(const Text& text) { print_pieces(text.data(), text.size()); }

// A large output's full blocks are printed as they are made.
const BlockSink kPrintBlock = [](const std::string& block) { print_now(block); };

// ---- handlers ----------------------------------------------------------

const Rows& rows_of(const CallOutcome& outcome, const std::string& cmd) {
  if (outcome.subscribed) {
    throw ProtocolError("the edge answered \"" + cmd + "\" with a subscription instead of rows");
  }
  return outcome.rows;
}

// The table's cells are made while the answer arrives, row by row; a read
// asked again after a loss starts the table again.
Text table_of(JsonUDP& client, const Args& args, const std::string& cmd,
                     const std::vector<std::string>& columns) {
  TableBuilder table(columns, args.orderby);
  const CallOutcome outcome = client.read(
      cmd, [&](const simdjson::dom::object& row) { table.add(row); },
      [&] { table = TableBuilder(columns, args.orderby); });
  rows_of(outcome, cmd);  // fails for a subscription
  return table.finish(kPrintBlock);
}

// The help listing's line format: the first text padded to 12 terminal
// columns (a wider one written whole), a blank, the second text.
std::string listing_line(const std::string& name, const std::string& help) {
  const std::size_t width = utf8::display_width(name);
  return name + std::string(width < 12 ? 12 - width : 0, ' ') + " " + help + "\n";
}

const Row& help_member(const Row& row, const char* name) {
  auto it = row.find(name);
  if (it == row.end()) {
    throw ProtocolError(std::string("help row without \"") + name + "\": " + compact_json(row));
  }
  return *it;
}

// An answer for the JSON output, kept until its "end" as the row datagrams
// the edge sent, back to back in blocks, each after its length: the JSON
// text, half again as large, is made afterwards and printed through one
// reused block, never held whole.
class RawAnswer {
 public:
  void add(std::string_view datagram) {
    const auto size = static_cast<std::uint32_t>(datagram.size());
    if (block_.size() + sizeof size + size > kTextBlock) {
      blocks_.push_back(std::move(block_));
      block_ = std::string();
    }
    if (block_.capacity() < kTextBlock) block_.reserve(kTextBlock);
    block_.append(reinterpret_cast<const char*>(&size), sizeof size);
    block_ += datagram;
  }

  void clear() {
    blocks_.clear();
    block_.clear();
  }

  // The rows as a JSON array: full blocks are printed, the rest returned.
  Text json() {
    blocks_.push_back(std::move(block_));
    // The bytes were decoded once already, as they arrived.
    ReplyDecoder decoder;
    JsonRowsWriter rows(kPrintBlock);
    for (std::string& block : blocks_) {
      for (std::size_t at = 0; at < block.size();) {
        std::uint32_t size = 0;
        std::memcpy(&size, block.data() + at, sizeof size);
        at += sizeof size;
        rows.add(decoder.decode(std::string_view(block).substr(at, size)).object());
        at += size;
      }
      // Read once: its memory can go to the output.
      std::string().swap(block);
    }
    blocks_.clear();
    return rows.finish();
  }

 private:
  Text blocks_;
  std::string block_;
};

// The JSON text of a read's or write's outcome; a read asked again after a
// loss starts it again.
Text outcome_json(JsonUDP& client, RequestType request, const std::string& cmdline) {
  RawAnswer answer;
  const RowVisitor each_row = [&](const simdjson::dom::object&) {
    answer.add(client.row_datagram());
  };
  const CallOutcome outcome =
      request == RequestType::write
          ? client._call('w', cmdline, each_row)
          : client.read(cmdline, each_row, [&] { answer.clear(); });
  return outcome.subscribed ? Text{"true"} : answer.json();
}

}  // namespace

const std::vector<Subcmd> subcmds = {
    {"supernodes", "Show the list of supernodes", subcmd_show_supernodes,
     {"version", "current", "macaddr", "sockaddr", "uptime"}},
    {"edges", "Show the list of edges/peers", subcmd_show_edges,
     {"mode", "ip4addr", "macaddr", "sockaddr", "desc"}},
    {"help", "Show available commands", subcmd_show_help, {}},
};

namespace {

const std::vector<std::string>& columns_of(const std::string& name) {
  for (const auto& s : subcmds) {
    if (name == s.name) return s.columns;
  }
  throw std::logic_error("no command " + name + " in the table");
}

}  // namespace

Text subcmd_show_supernodes(JsonUDP& client, const Args& args) {
  return table_of(client, args, "supernodes", columns_of("supernodes"));
}

Text subcmd_show_edges(JsonUDP& client, const Args& args) {
  return table_of(client, args, "edges", columns_of("edges"));
}

Text subcmd_show_help(JsonUDP& client, const Args&) {
  std::string out = "Commands with pretty-printed output:\n\n";
  for (const auto& s : subcmds) out += listing_line(s.name, s.help);
  out += "\nPossble remote commands:\n";
  out += "(those without a pretty-printer will pass-through)\n\n";
  const CallOutcome outcome = client.read("help");
  for (const Row& row : rows_of(outcome, "help")) {
    out += listing_line(text_form::cell(help_member(row, "cmd")),
                        text_form::cell(help_member(row, "help")));
  }
  return {out};
}

Text subcmd_default(JsonUDP& client, const Args& args) {
  std::string cmdline = args.cmd;
  for (const auto& a : args.args) cmdline += " " + a;
  switch (args.request) {
    case RequestType::write:
    case RequestType::read:
      return outcome_json(client, args.request, cmdline);
    case RequestType::sub:
      break;
  }
  if (!args.on_event) throw Failure("a subscription needs somewhere to print its events");
  const CallOutcome outcome = client.sub(cmdline);
  // Rows that come with an accepted subscription are not printed.
  if (!outcome.subscribed && outcome.rows.empty()) throw ProtocolError("Could not subscribe");
  for (;;) args.on_event(json_dumps(client.readevent()) + "\n");
}

namespace {

Handler handler_for(const Args& args) {
  if (!args.raw) {
    for (const auto& s : subcmds) {
      if (args.cmd == s.name) return s.handler;
    }
  }
  return subcmd_default;
}

// Replaces the metrics file; an interrupt waits until it is in place, so
// that no temporary file is left behind.
void write_textfile(const std::string& path, const std::string& text) {
  g_writing = 1;
  try {
    detail::replace_file(path, text);
  } catch (...) {
    g_writing = 0;
    throw;
  }
  g_writing = 0;
  if (g_interrupted) throw Failure("interrupted");
}

// The edge's figures, printed or written to the file even when the edge
// failed (they then say tolvexa_edge_up 0); the failure's message goes to
// stderr, a timeout's too, since stdout may be the metrics.
int run_prometheus(JsonUDP& client, const Args& args) {
  const prometheus::Scrape scrape = prometheus::scrape(client, args.edge_name);
  // First, so that a file that cannot be written does not hide it.
  if (scrape.failure) print_error(failure_text(scrape.failure, args) + "\n");
  if (args.textfile) {
    write_textfile(*args.textfile, scrape.text);
  } else {
    print_now(scrape.text);
  }
  return scrape.failure ? 1 : 0;
}

int run(Args& args) {
  JsonUDP client(parse_port(args.mgmtport));
  client.debug = args.debug;
  // The client holds the one copy; args keeps only that there is a key, for
  // the hint under a refused one.
  client.key = std::move(args.key);
  if (args.key) wipe(*args.key);
  // Debug rows and events go out as they come, so an interrupt loses none.
  client.debug_sink = [](const std::string& line) { print_now(line + "\n"); };
  args.on_event = [](const std::string& text) { print_now(text); };
  if (args.prometheus) return run_prometheus(client, args);
  // The line feed goes on the end of the text itself, not on a copy.
  Text text = handler_for(args)(client, args);
  if (text.empty()) text.emplace_back();
  text.back() += '\n';
  print_now(text);
  return 0;
}

// The hint under a refused management password names where the key came
// from; a missing one, both places to give it.
std::string key_hint(const Args& args) {
  if (!args.key) {
    return "The edge asks for its management password: give it with -k KEY or in the "
           "environment variable TOLVEXA_KEY.";
  }
  if (args.key_from_environment) {
    return "The edge refused the management password in the environment variable TOLVEXA_KEY.";
  }
  return "The edge refused the management password given with -k.";
}

}  // namespace

std::string failure_text(const std::exception_ptr& failure, const Args& args) {
  try {
    std::rethrow_exception(failure);
  } catch (const Unreachable& e) {
    return std::string(e.what()) +
           "\nThe edge may not be running, or it may listen on another management port "
           "(give that port with -t PORT).";
  } catch (const EdgeError& e) {
    if (e.word() != kBadauth) return e.what();
    return std::string(e.what()) + "\n" + key_hint(args);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

int main(int argc, char** argv) {
  hold_standard_streams();
  Args args;
  try {
    parse_args(argc, argv, args);
    if (args.key) keep_out_of_core_dumps();
  } catch (const UsageError& e) {
    print_error(std::string(kUsage) + kProgram + ": error: " + e.what() + "\n");
    return 2;
  }
  InterruptGuard guard;
  try {
    if (args.help) {
      print_now(help_text());
      return 0;
    }
    if (args.version) {
      print_now(std::string(kProgram) + " " + TOLVEXA_VERSION + "\n");
      return 0;
    }
    return run(args);
  } catch (const Timeout& e) {
    try {
      print_now(std::string(e.what()) + "\n");
    } catch (const Failure& output) {
      // The timeout's message is not lost with standard output.
      print_error(std::string(e.what()) + "\n" + output.what() + "\n");
    }
    return 1;
  } catch (...) {
    print_error(failure_text(std::current_exception(), args) + "\n");
    return 1;
  }
}

}  // namespace netcat
