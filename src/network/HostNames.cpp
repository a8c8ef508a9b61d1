/*
 * Decides whether a host text taken from a request stands for this machine. SplitAuthority cuts
 * the text into host and port, and the other tests look at the host part: first as an address
 * literal through inet_pton, then as a name against localhost, the system's host name and the
 * caller's extra names. No name is resolved on the way. Nothing is kept between calls, so host
 * name and interface addresses are read from the system when a test needs them.
 */
#include "network/HostNames.h"

#include "core/TextUtils.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

namespace NETWORK
{

namespace
{

// Lower case without the blanks around.
std::string Plain(std::string text)
{
  TextUtils::Trim(text);
  TextUtils::ToLower(text);
  return text;
}

// The size test leaves "[]" as it stands instead of turning it into an empty host.
std::string Unbracketed(const std::string& host)
{
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    return host.substr(1, host.size() - 2);
  return host;
}

// A name as compared: lower case, without the one final dot a fully
// qualified name may carry.
std::string Canonical(const std::string& name)
{
  std::string text = Plain(name);
  if (text.size() > 1 && text.back() == '.')
    text.pop_back();
  return text;
}

// address points to an in_addr for AF_INET and to an in6_addr for AF_INET6, in network byte order;
// no other family may be passed. When the interfaces can't be listed the answer is false.
bool IsInterfaceAddress(int family, const void* address)
{
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0)
    return false;
  bool own = false;
  for (const ifaddrs* entry = interfaces; entry != nullptr && !own; entry = entry->ifa_next)
  {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != family)
      continue;
    if (family == AF_INET)
      own = std::memcmp(&reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, address,
                        sizeof(in_addr)) == 0;
    else
      own = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr, address,
                        sizeof(in6_addr)) == 0;
  }
  freeifaddrs(interfaces);
  return own;
}

} // namespace

// The last colon starts a port unless it lies inside brackets or is one of several without
// brackets. "[::1]:8080" gives host "[::1]" and port 8080, while "[::1]" and "::1" stay whole with
// the default port. The brackets remain part of the host. "name:" and "name:70000" give port -1.
CAuthority SplitAuthority(const std::string& text, int defaultPort)
{
  const std::string authority = Plain(text);
  CAuthority split{authority, defaultPort};
  const size_t colon = authority.rfind(':');
  const size_t bracket = authority.rfind(']');
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket) ||
      (bracket == std::string::npos && authority.find(':') != colon))
    return split;
  split.host = authority.substr(0, colon);
  const std::string port = authority.substr(colon + 1);
  char* end = nullptr;
  const long value = std::strtol(port.c_str(), &end, 10);
  split.port = !port.empty() && *end == '\0' && value > 0 && value < 65536 ? static_cast<int>(value)
                                                                           : -1;
  return split;
}

CAuthority OriginAuthority(const std::string& origin)
{
  const size_t scheme = origin.find("://");
  if (scheme == std::string::npos)
    return {Plain(origin), -1};
  const std::string name = Plain(origin.substr(0, scheme));
  std::string rest = origin.substr(scheme + 3);
  const size_t path = rest.find('/');
  if (path != std::string::npos)
    rest.resize(path);
  return SplitAuthority(rest, name == "https" ? 443 : 80);
}

bool IsAddressLiteral(const std::string& host)
{
  in_addr v4{};
  in6_addr v6{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 ||
         inet_pton(AF_INET6, Unbracketed(host).c_str(), &v6) == 1;
}

bool IsThisMachinesAddress(const std::string& host)
{
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127 || IsInterfaceAddress(AF_INET, &v4);
  in6_addr v6{};
  if (inet_pton(AF_INET6, Unbracketed(host).c_str(), &v6) == 1)
    return IN6_IS_ADDR_LOOPBACK(&v6) || IsInterfaceAddress(AF_INET6, &v6);
  return false;
}

bool IsThisMachinesName(const std::string& host, const std::vector<std::string>& extra)
{
  const std::string name = Canonical(host);
  // An empty host matches nothing, not even an empty entry among the extra names.
  if (name.empty())
    return false;
  if (name == "localhost")
    return true;
  char own[256] = {};
  // One byte less than the buffer is offered, so the text stays terminated even if the name is
  // cut.
  if (gethostname(own, sizeof(own) - 1) == 0 && own[0] != '\0')
  {
    const std::string machine = Canonical(own);
    if (name == machine || name == machine + ".local")
      return true;
  }
  return std::any_of(extra.begin(), extra.end(),
                     [&name](const std::string& other) { return Canonical(other) == name; });
}

bool IsThisMachinesHost(const std::string& hostHeader, const std::vector<std::string>& extra)
{
  const CAuthority authority = SplitAuthority(hostHeader, 80);
  return IsAddressLiteral(authority.host) || IsThisMachinesName(authority.host, extra);
}

} // namespace NETWORK
