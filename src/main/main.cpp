// Start-up of the desktop monitor: its own options first (they need no
// display), then the shared management client, the toolkit and the one
// window. The toolkit reads its standard options from the same command line.
#include <optional>
#include <string>

#include <QApplication>
#include <QStringList>

#include "display_check.h"
#include "netcat.h"
#include "netcat/key_guard.h"
#include "netcat/standard_streams.h"
#include "options.h"
#include "ui_statview.h"
#include "ui_statview/user_language.h"
#include "user_message.h"

namespace {

// The arguments as QCoreApplication would give them, before it exists.
QStringList argumentsOf(int argc, char** argv) {
  QStringList out;
  for (int i = 0; i < argc; ++i) out << QString::fromLocal8Bit(argv[i]);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the shared client's socket exists: with standard error closed it
  // would take descriptor 2, and every refresh message would go to the edge.
  netcat::hold_standard_streams();
  // The window may hold a key at any time: from -k or TOLVEXA_KEY (in the
  // process's memory from its start), from the keychain, which it asks at
  // start-up, or typed into its settings. So it is marked from the start,
  // and no crash writes the key to a core file.
  netcat::keep_out_of_core_dumps();
  monitor::Options options;
  try {
    options = monitor::parseOptions(argumentsOf(argc, argv), netcat::environment_key());
  } catch (const monitor::UsageError& e) {
    monitor::tellUser(monitor::usageText() + "tolvexa-monitor: error: " + e.what() + "\n",
                      monitor::MessageKind::error);
    return 2;
  } catch (const netcat::BadPort& e) {
    monitor::tellUser(std::string("tolvexa-monitor: ") + e.what() + "\n",
                      monitor::MessageKind::error);
    return 1;
  }
  switch (options.action) {
    case monitor::Options::Action::help:
      return monitor::tellUser(monitor::helpText(), monitor::MessageKind::info) ? 0 : 1;
    case monitor::Options::Action::version:
      return monitor::tellUser(monitor::versionText(), monitor::MessageKind::info) ? 0 : 1;
    case monitor::Options::Action::run:
      break;
  }

  // The shared client and its socket exist before anything else runs. A
  // system that cannot give it a socket leaves nothing to show.
  try {
    netcat::JsonUDP& client = netcat::ManagerRPC();
    client.port = options.port;
    client.key = options.key;
  } catch (const netcat::Failure& e) {
    monitor::tellUser(std::string("tolvexa-monitor: ") + e.what() + "\n",
                      monitor::MessageKind::error);
    return 1;
  }

  // Drawn at the screen's scale (150 % on many Windows laptops) instead of
  // tiny; fractional factors as the system gives them, so text and rows
  // keep the size the user chose.
  QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
  QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  monitor::guardDisplayStart(argc, argv);
  QApplication app(argc, argv);
  monitor::displayOpened();
  // Before the window exists, which takes its texts as it is made.
  ui_statview::useUserLanguage();
  // The remembered settings, under what the command line and the
  // environment gave for this run.
  ui_statview::WindowStart start;
  start.remembered = true;
  if (options.portGiven) start.port = options.port;
  start.key = std::move(options.key);
  if (options.key) netcat::wipe(*options.key);
  ui_statview::Window window(netcat::ManagerRPC(), start);
  // The window and the client keep their own copies.
  if (start.key) netcat::wipe(*start.key);
  window.show();
  return app.exec();
}
