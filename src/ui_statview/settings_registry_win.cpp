// The registry, where QSettings' native format keeps settings on Windows.
#include "settings_registry.h"

#include <windows.h>

#include <vector>

namespace ui_statview {

bool settingsInRegistry(QSettings::Format format) { return format == QSettings::NativeFormat; }

std::optional<QString> registryText(const QString& key, const QString& name) {
  const std::wstring subkey = key.toStdWString();
  const std::wstring value = name.toStdWString();
  // A string (of the size the registry reports, up to a bound that any
  // setting of ours is far below) or a DWORD; nothing else is asked for.
  DWORD type = 0;
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), value.c_str(),
                   RRF_RT_REG_SZ | RRF_RT_REG_DWORD, &type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (type == REG_DWORD) {
    DWORD number = 0;
    size = sizeof number;
    if (RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), value.c_str(), RRF_RT_REG_DWORD, nullptr,
                     &number, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return QString::number(static_cast<qulonglong>(number));
  }
  constexpr DWORD kMaxBytes = 64 * 1024;
  if (size > kMaxBytes) return QString(QStringLiteral("(a text of %1 bytes)")).arg(size);
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, subkey.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr,
                   text.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return QString::fromWCharArray(text.data());
}

}  // namespace ui_statview
