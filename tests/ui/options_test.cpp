// The monitor's command line: its own options beside the toolkit's, the
// environment's key, and what the program does with them.
#include <QByteArray>

#include "child_process.h"
#include "netcat.h"
#include "options.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using monitor::Options;

const std::string kMonitor = TOLVEXA_MONITOR_PATH;

QStringList commandLine(std::initializer_list<const char*> args) {
  QStringList out{"tolvexa-monitor"};
  for (const char* a : args) out << QString::fromUtf8(a);
  return out;
}

TEST(Options, GoodCommandLines) {
  const std::optional<std::string> none;
  const struct {
    std::initializer_list<const char*> args;
    std::optional<std::string> environmentKey;
    Options::Action action;
    int port;
    std::optional<std::string> key;
  } cases[] = {
      {{}, none, Options::Action::run, 5644, none},
      {{"-t", "5645"}, none, Options::Action::run, 5645, none},
      {{"--mgmtport=65535"}, none, Options::Action::run, 65535, none},
      {{"--mgmtport", "1"}, none, Options::Action::run, 1, none},
      {{"-k", "s3cret"}, none, Options::Action::run, 5644, "s3cret"},
      {{"--key="}, none, Options::Action::run, 5644, ""},  // an empty key is a key
      {{"--key=--pw"}, none, Options::Action::run, 5644, "--pw"},
      {{}, "from-env", Options::Action::run, 5644, "from-env"},
      {{"-k", "given"}, "from-env", Options::Action::run, 5644, "given"},
      // The toolkit's own options pass, with their values.
      {{"-platform", "offscreen", "-t", "5645", "-style=fusion", "-reverse", "--qwindowtitle", "x"},
       none, Options::Action::run, 5645, none},
      {{"-h"}, none, Options::Action::help, 5644, none},
      {{"-t", "5645", "--help"}, none, Options::Action::help, 5644, none},
      {{"--version"}, none, Options::Action::version, 5644, none},
  };
  for (const auto& c : cases) {
    const QStringList args = commandLine(c.args);
    SCOPED_TRACE(args.join(' ').toStdString());
    const Options o = monitor::parseOptions(args, c.environmentKey);
    EXPECT_EQ(o.action, c.action);
    if (o.action != Options::Action::run) continue;
    EXPECT_EQ(o.port, c.port);
    EXPECT_EQ(o.key, c.key);
  }
}

TEST(Options, BadCommandLinesSayWhatIsWrong) {
  const struct {
    std::initializer_list<const char*> args;
    const char* message;
  } cases[] = {
      {{"-t", "abc"}, "option -t/--mgmtport: invalid integer value 'abc'"},
      {{"-t", "+5"}, "invalid integer value '+5'"},
      {{"-t", " 5"}, "invalid integer value ' 5'"},
      // The wording of the other two programs (getopt's), not the parser's.
      {{"-t"}, "option -t/--mgmtport needs a value"},
      {{"-k", "x", "--key"}, "option -k/--key needs a value"},
      {{"-platform"}, "option -platform needs a value"},
      {{"--help=1"}, "option -h/--help takes no value"},
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x"}, "unrecognized option '-x'"},
      // Never a value given with "=": it may be a mistyped password.
      {{"-t", "5", "--kye=SECRET"}, "unrecognized option '--kye'"},
      {{"-kye=SECRET"}, "unrecognized option '-kye'"},
      // A key that begins with "--" is given in its own word: as the next
      // word it would be the next option, and is not quoted.
      {{"-k", "--SECRET"}, "option -k/--key needs a value (KEY), but the word after it begins"},
      {{"edges"}, "unexpected argument 'edges'"},
      {{"-k", "x", "stray"}, "unexpected argument 'stray'"},
      // A blank would shift the request's fields; a control character would
      // go out verbatim.
      {{"-k", "pw verbose"}, "key holds a blank"},
      {{"--key=pw\t"}, "key holds the control character \\t"},
  };
  for (const auto& c : cases) {
    const QStringList args = commandLine(c.args);
    SCOPED_TRACE(args.join(' ').toStdString());
    try {
      monitor::parseOptions(args, std::nullopt);
      ADD_FAILURE() << "accepted";
    } catch (const monitor::UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// An integer that is no UDP port is a failure of its own type, not a usage
// error: the program ends with status 1.
TEST(Options, IntegerPortsOutsideTheRangeAreNoUsageErrors) {
  for (const char* port : {"0", "65536", "-1", "99999999999"}) {
    try {
      monitor::parseOptions(commandLine({"-t", port}), std::nullopt);
      ADD_FAILURE() << port << " accepted";
    } catch (const netcat::BadPort& e) {
      EXPECT_EQ(std::string(e.what()), std::string("port ") + port +
                                           " is not a UDP port number (1 to 65535)");
    }
  }
}

// Help, version and usage errors need no display: with a platform that does
// not exist, the program would abort if it started the toolkit.
TEST(Options, HelpVersionAndUsageErrorsComeBeforeTheToolkit) {
  EnvScope platform("QT_QPA_PLATFORM", "no-such-platform");

  auto version = testing_support::run(kMonitor, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tolvexa-monitor ") + TOLVEXA_VERSION + "\n");

  auto help = testing_support::run(kMonitor, {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* text : {"usage: tolvexa-monitor", "-t, --mgmtport PORT", "-k, --key KEY",
                           "--version", "TOLVEXA_KEY"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
  }

  auto bad = testing_support::run(kMonitor, {"-t", "abc"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err.rfind("usage: tolvexa-monitor", 0), 0u) << bad.err;
  EXPECT_NE(bad.err.find("tolvexa-monitor: error: option -t/--mgmtport: invalid integer value 'abc'"),
            std::string::npos)
      << bad.err;

  // A key from the environment is checked as one given with -k.
  EnvScope key("TOLVEXA_KEY", "pw verbose");
  auto badKey = testing_support::run(kMonitor, {});
  EXPECT_EQ(badKey.status, 2);
  EXPECT_NE(badKey.err.find("tolvexa-monitor: error: key holds a blank"), std::string::npos)
      << badKey.err;
}

// The port and the key reach the edge: the first refresh's request. The
// monitor started reads the platform's remembered settings and password,
// which no test writes (on Linux, a folder of the run's own and no
// keychain: ui_test_main.cpp), so "no key" sends none.
TEST(Options, TheMonitorAsksTheChosenPortWithTheKey) {
  const struct {
    const char* name;
    std::vector<std::string> args;  // after -t PORT
    const char* environmentKey;     // nullptr: unset
    std::string request;
  } cases[] = {
      {"no key", {}, nullptr, "r 0 edges"},
      {"-k", {"-k", "s3cret"}, nullptr, "r 0:1:s3cret edges"},
      {"TOLVEXA_KEY", {}, "from-env", "r 0:1:from-env edges"},
      {"-k over TOLVEXA_KEY", {"--key", "given"}, "from-env", "r 0:1:given edges"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Edge edge;
    edge.answerRows({});
    EnvScope key("TOLVEXA_KEY", c.environmentKey);
    std::vector<std::string> args = {"-platform", "offscreen", "-t",
                                     std::to_string(edge.client().port)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing_support::Child monitor(kMonitor, args);
    // The first refresh comes one interval (2 s) after start-up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return edge.requestCount() > 0; }, 10000)) << monitor.err();
    monitor.request_stop();
    monitor.finish(5000);
    ASSERT_GT(edge.requestCount(), 0u);
    EXPECT_EQ(edge.requests().front().text, c.request);
  }
}

}  // namespace
}  // namespace ui_test
