// The Windows Credential Manager, where the window keeps its management
// password on Windows: one generic credential of the user's, named by its
// target, holding the password as UTF-16 (as the Credential Manager's own
// dialogs write passwords). It survives logging off and stays on this
// computer (it does not roam with the profile). Windows only: elsewhere
// the system's keychain is reached through QtKeychain.
#pragma once

#include <string>

namespace ui_statview::credentials {

enum class Outcome {
  done,
  notFound,     // read: no credential of that target
  unavailable,  // no credential store for this logon, a secret too long, or any other failure
};

// The largest secret, in UTF-16 code units, that a credential holds.
constexpr std::size_t kMaxSecretUnits = 256;

// target and secret are UTF-8. read() sets secret only when it returns done.
Outcome read(const std::string& target, std::string& secret);
Outcome write(const std::string& target, const std::string& secret);
// A credential already gone is done.
Outcome remove(const std::string& target);

}  // namespace ui_statview::credentials
