// The names and addresses a client may reach this machine by, as Host and
// Origin headers write them, in the test's own network namespace (its link
// ns0 has 192.0.2.2).

#include "network/HostNames.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace
{

std::string HostName()
{
  // The zeroed buffer and the byte held back keep the name terminated even when gethostname cuts
  // it short.
  char name[256] = {};
  gethostname(name, sizeof(name) - 1);
  return name;
}

} // namespace

// A port that is written but unusable (0, 65536, trailing letters, nothing after the colon) gives
// -1 rather than the default 80, and the host is still split off. The colons of a bare "::1" start
// no port.
TEST(HostNamesTest, AuthoritiesSplitIntoHostAndPort)
{
  const struct
  {
    const char* text;
    const char* host;
    int port;
  } cases[] = {
      {"Example.ORG", "example.org", 80},
      {" example.org:8080 ", "example.org", 8080},
      {"[::1]:8080", "[::1]", 8080},
      {"[::1]", "[::1]", 80},
      {"::1", "::1", 80},
      {"example.org:0", "example.org", -1},
      {"example.org:65536", "example.org", -1},
      {"example.org:8080x", "example.org", -1},
      {"example.org:", "example.org", -1},
  };
  for (const auto& c : cases)
  {
    const NETWORK::CAuthority authority = NETWORK::SplitAuthority(c.text, 80);
    EXPECT_EQ(c.host, authority.host) << c.text;
    EXPECT_EQ(c.port, authority.port) << c.text;
  }
  // Without a port the scheme decides, 443 for https and 80 for http; "null" has no scheme, so its
  // port is -1.
  const struct
  {
    const char* origin;
    const char* host;
    int port;
  } origins[] = {
      {"http://Example.org:81", "example.org", 81},
      {"https://example.org", "example.org", 443},
      {"http://example.org/path", "example.org", 80},
      {"null", "null", -1},
  };
  for (const auto& c : origins)
  {
    const NETWORK::CAuthority authority = NETWORK::OriginAuthority(c.origin);
    EXPECT_EQ(c.host, authority.host) << c.origin;
    EXPECT_EQ(c.port, authority.port) << c.origin;
  }
}

TEST(HostNamesTest, OnlyTheMachinesOwnNamesAndAddressesAreItsOwn)
{
  const std::string own = HostName();
  // An empty name would turn the own-name case into the "" case, which expects the opposite
  // answer.
  ASSERT_FALSE(own.empty());
  const struct
  {
    std::string host;
    bool name;
    bool literal;
    bool address;
  } cases[] = {
      {"localhost", true, false, false},
      {"LocalHost.", true, false, false},
      {own, true, false, false},
      {own + ".local", true, false, false},
      {own + ".local.", true, false, false},
      {"tv.example", true, false, false},
      {own + ".example", false, false, false},
      {"localhost.example", false, false, false},
      {"127.0.0.1.example", false, false, false},
      {"", false, false, false},
      {"127.0.0.1", false, true, true},
      {"127.8.9.10", false, true, true},
      {"192.0.2.2", false, true, true},
      {"192.0.2.3", false, true, false},
      {"[::1]", false, true, true},
      {"::1", false, true, true},
      {"[2001:db8::1]", false, true, false},
      {"[127.0.0.1]", false, false, false},
  };
  for (const auto& c : cases)
  {
    // The extra name is given as "TV.example" and asked for as "tv.example", so the match must
    // ignore case.
    EXPECT_EQ(c.name, NETWORK::IsThisMachinesName(c.host, {"TV.example"})) << c.host;
    EXPECT_EQ(c.literal, NETWORK::IsAddressLiteral(c.host)) << c.host;
    EXPECT_EQ(c.address, NETWORK::IsThisMachinesAddress(c.host)) << c.host;
  }
}
