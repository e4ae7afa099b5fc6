// platform/url.h: opening an address with the system's handler (a browser, the store app).
// Main thread only.
// Backends: [x] sdl (SDL_OpenURL, which hands the address to the desktop's handler)
//           [x] replaceable opener (tests install a recorder instead of starting a browser)
//
// Only absolute http and https addresses with a host are opened; anything else (file:, a
// custom scheme, javascript:, a relative path, blanks or control characters) is refused with
// one info line and false. true means a handler was started, not that the page loaded. The
// address is logged without its query and fragment, which may carry personal data.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace plimsy::platform {

// True for an absolute http:// or https:// address with a non-empty host and no blank or
// control character (the scheme is matched without regard to case).
bool IsWebAddress(std::string_view url);

// Opens a web address with the system's handler; see the top of this header.
bool OpenURL(std::string_view url);

// An address (or the part of one a log may show) cut short for a log line: at most kMaxLogged
// characters, then "..." and how long it was; blanks and control characters become '?'.
inline constexpr size_t kMaxLoggedAddress = 120;
std::string AddressForLog(std::string_view address);

// Replaces what OpenURL calls once the address was accepted (default: SDL_OpenURL). An empty
// function restores the default. Returns the previous opener.
using UrlOpener = std::function<bool(const std::string&)>;
UrlOpener SetUrlOpener(UrlOpener opener);

}  // namespace plimsy::platform
