#pragma once
// The connection state and dial-up calls of the Windows internet interface. There is no dial-up
// here: the state comes from the routing table (a default route over an interface other than
// loopback is a LAN connection), "offline" is a process-wide switch that InternetGoOnline
// clears, and dialling succeeds only when a connection exists already.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/Export.h"

namespace lumo::inet {

inline constexpr std::uint32_t INTERNET_CONNECTION_MODEM = 0x01;
inline constexpr std::uint32_t INTERNET_CONNECTION_LAN = 0x02;
inline constexpr std::uint32_t INTERNET_CONNECTION_OFFLINE = 0x20;
inline constexpr std::uint32_t FLAG_ICC_FORCE_CONNECTION = 0x01;
inline constexpr std::uint32_t INTERNET_DIAL_FORCE_PROMPT = 0x2000;
inline constexpr std::uint32_t ERROR_SUCCESS = 0;

// True when connected; `flags` receives the INTERNET_CONNECTION_* bits.
LUMO_CORE_API bool InternetGetConnectedState(std::uint32_t& flags, std::uint32_t reserved);
// With FLAG_ICC_FORCE_CONNECTION: true when the server of `url` (http or https) answers within
// a few seconds. An empty URL is never reached.
LUMO_CORE_API bool InternetCheckConnection(std::string_view url, std::uint32_t flags, std::uint32_t reserved);
// Leaves the offline state; true.
LUMO_CORE_API bool InternetGoOnline(std::string_view url, std::uintptr_t parentWindow, std::uint32_t flags);
// ERROR_SUCCESS when a connection exists; ERROR_INTERNET_CANNOT_CONNECT otherwise.
LUMO_CORE_API std::uint32_t InternetDial(std::uintptr_t parentWindow, std::string_view connection,
                                         std::uint32_t flags, std::uintptr_t* handle, std::uint32_t reserved);

// The process-wide offline switch.
LUMO_CORE_API void SetOffline(bool offline) noexcept;

// The state the system reports, replaceable (tests); null restores the routing table's.
using ConnectedStateSource = std::function<bool(std::uint32_t& flags)>;
LUMO_CORE_API void SetConnectedStateSource(ConnectedStateSource source);

}  // namespace lumo::inet
