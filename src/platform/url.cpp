#include "platform/url.h"

#include <algorithm>
#include <cctype>

#include "platform/log.h"
#include "platform/sdl/sdl_services.h"

namespace plimsy::platform {
namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// What the log may say about an address: its scheme, and for a web address its host. Paths,
// queries, user names and the rest of other schemes (mailto:, tel:) can carry personal data.
std::string Loggable(std::string_view url, bool web) {
  size_t cut = url.find(':');
  if (web) cut = url.find_first_of("/?#", url.find("://") + 3);
  return AddressForLog(url.substr(0, cut));
}

}  // namespace

std::string AddressForLog(std::string_view address) {
  std::string out;
  for (char c : address.substr(0, kMaxLoggedAddress))
    out += (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) ? '?' : c;
  if (address.size() > kMaxLoggedAddress)
    out += "... (" + std::to_string(address.size()) + " characters)";
  return out;
}

bool IsWebAddress(std::string_view url) {
  size_t hostStart = 0;
  if (StartsWithNoCase(url, "https://"))
    hostStart = 8;
  else if (StartsWithNoCase(url, "http://"))
    hostStart = 7;
  else
    return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  size_t hostEnd = url.find_first_of("/?#", hostStart);
  std::string_view authority = url.substr(hostStart, hostEnd - hostStart);
  // A user name before '@' is allowed by URLs but has no place in an address we open.
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host;
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos || close < 2) return false;
    host = authority.substr(1, close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  return !host.empty();
}

bool OpenURL(std::string_view url) {
  if (!IsWebAddress(url)) {
    LogInfo("Not opening an address of scheme \"" + Loggable(url, false) +
            "\": only http and https addresses are opened");
    return false;
  }
  std::string address(url);
  if (Opener()) return Opener()(address);
  std::string why;
  if (!OpenUrlWithDesktop(address, &why)) {
    LogInfo("Could not open an address on " + Loggable(url, true) + ": " + why);
    return false;
  }
  return true;
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  UrlOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace plimsy::platform
