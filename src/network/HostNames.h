#pragma once

#include <string>
#include <vector>

// The names and addresses a client reaches this machine by, as Host and
// Origin headers give them. Any thread.
namespace NETWORK
{

// The host of an authority ("name", "name:port", "[::1]:port") in lower
// case, and its port: the default when none is written, -1 for one that
// is not a port.
struct CAuthority
{
  std::string host;
  int port = 0;
};
CAuthority SplitAuthority(const std::string& text, int defaultPort);
// The authority of an Origin value ("http://name:port"), the scheme's port
// when none is written; the whole value as host, port -1, without a scheme
// ("null").
CAuthority OriginAuthority(const std::string& origin);

// An IPv4 address, or an IPv6 one in brackets or not.
bool IsAddressLiteral(const std::string& host);
// A loopback address, or one of an interface of this machine.
bool IsThisMachinesAddress(const std::string& host);
// "localhost", this machine's host name or that name in ".local", or one
// of the extra names (the user's own, for a name the machine has on the
// network); ASCII case and one final dot are ignored.
bool IsThisMachinesName(const std::string& host, const std::vector<std::string>& extra = {});
// Whether a request's Host header ("name", "name:port", "[::1]:port") names
// this machine: an address literal, or one of its names as above. A page
// whose own name is rebound to this machine's address names another host.
bool IsThisMachinesHost(const std::string& hostHeader, const std::vector<std::string>& extra = {});

} // namespace NETWORK
