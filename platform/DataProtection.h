#pragma once
// Per-user protection of secrets kept in files (tokens, certificate keys, passwords).
//
// A protected value is "{LUMO-DP1}" followed by the base64 text of a random nonce and the
// value sealed with that nonce (XSalsa20-Poly1305), under a 32-byte key of the user's own: a
// key file readable by its owner only (0600) in a folder of its own (0700). The key file is
// made, from the system's random source, the first time a value is protected. Anyone who can
// read the key file can read the values: it protects files that travel without it (copies,
// backups, other users' eyes), not against the user's own programs.
#include <string>
#include <string_view>

#include "platform/Export.h"

namespace lumo {

// The key file in use; by default "lumokit/user.key" under $XDG_CONFIG_HOME, else under
// ~/.config. An empty path restores the default.
LUMO_CORE_API void SetDataProtectionKeyFile(const std::string& path);
LUMO_CORE_API std::string DataProtectionKeyFile();

// The protected form of `plain`; an empty value stays empty (and needs no key). Exception
// when the key file cannot be made or read.
LUMO_CORE_API std::string ProtectData(std::string_view plain);

enum class TUnprotect {
  Plain,        // not in the protected form: the text is the value as it stands
  Unprotected,  // opened with the user's key; the protected form of nothing needs none
  Failed        // protected, but the key is missing, another one, or the text was altered
};
// Turns a stored value back into the plain value; `plain` is left empty when it fails.
LUMO_CORE_API TUnprotect UnprotectData(std::string_view text, std::string& plain);

}  // namespace lumo
