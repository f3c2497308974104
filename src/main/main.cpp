// Start-up of the desktop monitor: the shared management client first, then
// the toolkit and the one window. The program takes no options of its own;
// the toolkit reads its standard ones from the command line.
#include <iostream>

#include <QApplication>

#include "netcat.h"
#include "ui_statview.h"

int main(int argc, char** argv) {
  // The shared client and its socket exist before anything else runs. A
  // system that cannot give it a socket leaves nothing to show.
  try {
    netcat::ManagerRPC();
  } catch (const netcat::Failure& e) {
    std::cerr << "tolvexa-monitor: " << e.what() << std::endl;
    return 1;
  }

  QApplication app(argc, argv);
  ui_statview::Window window;
  window.show();
  return app.exec();
}
