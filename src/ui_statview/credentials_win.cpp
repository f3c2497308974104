/*
 * Turns UTF-8 targets and secrets into UTF-16 and back, and reads, writes or deletes one generic
 * credential per target through the Credential Manager. The plain-text copies of the password that
 * this process makes are wiped with SecureZeroMemory once used.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <wincred.h>

#include <cstring>

#include "ui_statview/credentials.h"

namespace ui_statview::credentials {
namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  // The first call only measures the UTF-16 length; the second fills the string. A failed
  // conversion gives 0, so the result is empty.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

std::string utf8(const wchar_t* text, std::size_t units) {
  if (units == 0) return {};
  // Same two-pass conversion back to UTF-8; two UTF-16 units of a surrogate pair become four
  // bytes.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), &out[0], n, nullptr, nullptr);
  return out;
}

// The password's copies in this process are wiped once used.
void wipe(std::wstring& text) {
  if (!text.empty()) SecureZeroMemory(&text[0], text.size() * sizeof(wchar_t));
}

}  // namespace

Outcome read(const std::string& target, std::string& secret) {
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(wide(target).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
    // Only a missing credential is notFound; every other failure is unavailable.
    return GetLastError() == ERROR_NOT_FOUND ? Outcome::notFound : Outcome::unavailable;
  }
  // A blob of odd length is none this program wrote: its last byte is left out.
  std::wstring text(credential->CredentialBlobSize / sizeof(wchar_t), L'\0');
  if (!text.empty()) std::memcpy(&text[0], credential->CredentialBlob, text.size() * sizeof(wchar_t));
  // The system's copy of the blob is zeroed before it is freed.
  SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  CredFree(credential);
  secret = utf8(text.data(), text.size());
  wipe(text);
  return Outcome::done;
}

Outcome write(const std::string& target, const std::string& secret) {
  std::wstring name = wide(target);
  std::wstring text = wide(secret);
  // The limit counts UTF-16 units, not bytes: 200 Chinese characters are 600 UTF-8 bytes but 200
  // units, so they pass.
  if (text.size() > kMaxSecretUnits) {
    wipe(text);
    return Outcome::unavailable;
  }
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = &name[0];
  credential.CredentialBlobSize = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  // An empty secret is written as a zero-size blob with no pointer.
  credential.CredentialBlob = text.empty() ? nullptr : reinterpret_cast<LPBYTE>(&text[0]);
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  const bool written = CredWriteW(&credential, 0) != 0;
  wipe(text);
  return written ? Outcome::done : Outcome::unavailable;
}

Outcome remove(const std::string& target) {
  if (CredDeleteW(wide(target).c_str(), CRED_TYPE_GENERIC, 0)) return Outcome::done;
  // Deleting a credential that is already gone counts as done.
  return GetLastError() == ERROR_NOT_FOUND ? Outcome::done : Outcome::unavailable;
}

}  // namespace ui_statview::credentials
