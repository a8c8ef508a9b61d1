#include "network/DNSNameCache.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace
{
// Runs body on a thread of its own with a private mount namespace in which
// /etc/hosts is the given file and the only name server is on loopback, so
// no query leaves the machine; the namespace ends with the thread.
std::string WithHostsFile(const std::string& hostsPath, const std::function<void()>& body)
{
  const std::string resolvPath = hostsPath + ".resolv";
  std::ofstream(resolvPath) << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
  std::string error;
  std::thread worker([&] {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(hostsPath.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0 ||
        mount(resolvPath.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
    {
      error = "no private mount namespace";
      return;
    }
    body();
  });
  worker.join();
  return error;
}

void WriteFile(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::trunc) << text;
}

class DNSNameCacheTest : public ::testing::Test
{
protected:
  void SetUp() override { CDNSNameCache::Clear(); }
  void TearDown() override { CDNSNameCache::Clear(); }
};
} // namespace

// Numeric addresses come back as the system parser reads them, without a
// resolver call or an entry.
TEST_F(DNSNameCacheTest, NumericAddressesNeedNoResolver)
{
  const struct
  {
    const char* text;
    const char* address;
  } cases[] = {
      {"192.168.1.20", "192.168.1.20"},
      {"10.1", "10.0.0.1"},
      {"0x7f.1", "127.0.0.1"},
  };
  for (const auto& c : cases)
  {
    std::string address;
    EXPECT_TRUE(CDNSNameCache::Lookup(c.text, address)) << c.text;
    EXPECT_EQ(c.address, address) << c.text;
  }
  EXPECT_EQ(0u, CDNSNameCache::ResolverCalls());
  EXPECT_EQ(0u, CDNSNameCache::ResolvedEntries());
}

// A resolved name answers from the cache after the hosts file changed; names
// differing in case are two entries; an unknown name is logged every time;
// fixed entries answer first.
TEST_F(DNSNameCacheTest, ResolvedNamesAreCachedAndFailuresAreNot)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, for a private mount namespace";
  testsupport::CTempFolder folder("pemtar-hosts");
  const std::string hosts = folder.Path("hosts");
  WriteFile(hosts, "127.0.0.1 localhost\n192.0.2.30 mediabox MediaBox2\n192.0.2.31 fixedbox\n");

  testsupport::CLogCapture log;
  const std::string error = WithHostsFile(hosts, [&] {
    std::string address;
    EXPECT_TRUE(CDNSNameCache::Lookup("mediabox", address));
    EXPECT_EQ("192.0.2.30", address);
    EXPECT_EQ(1u, CDNSNameCache::ResolverCalls());

    WriteFile(hosts, "192.0.2.99 mediabox MediaBox\n");
    EXPECT_TRUE(CDNSNameCache::Lookup("mediabox", address));
    EXPECT_EQ("192.0.2.30", address);
    EXPECT_EQ(1u, CDNSNameCache::ResolverCalls());

    EXPECT_TRUE(CDNSNameCache::Lookup("MediaBox", address));
    EXPECT_EQ("192.0.2.99", address);
    EXPECT_EQ(2u, CDNSNameCache::ResolvedEntries());

    CDNSNameCache::Add("fixedbox", "198.51.100.1");
    EXPECT_TRUE(CDNSNameCache::Lookup("fixedbox", address));
    EXPECT_EQ("198.51.100.1", address);

    // The log folds repeated lines, so each round reads its own.
    for (int i = 0; i < 2; ++i)
    {
      EXPECT_FALSE(CDNSNameCache::Lookup("nosuchbox.invalid", address));
      EXPECT_EQ("", address);
      EXPECT_EQ(1u,
                testsupport::CountOf(log.TakeText(), "Unable to lookup host: 'nosuchbox.invalid'"));
    }
  });
  if (!error.empty())
    GTEST_SKIP() << error;
  EXPECT_EQ(2u, CDNSNameCache::ResolvedEntries());
}

// The resolved names are kept up to the cap, oldest dropped; fixed entries
// stay.
TEST_F(DNSNameCacheTest, TheCacheIsCapped)
{
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root, for a private mount namespace";
  testsupport::CTempFolder folder("pemtar-hosts");
  const std::string hosts = folder.Path("hosts");
  const size_t names = CDNSNameCache::MaxResolvedEntries + 10;
  std::string text;
  for (size_t i = 0; i < names; ++i)
    text += "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1) + " host" +
            std::to_string(i) + "\n";
  WriteFile(hosts, text);
  CDNSNameCache::Add("pinned", "192.0.2.1");

  const std::string error = WithHostsFile(hosts, [&] {
    std::string address;
    for (size_t i = 0; i < names; ++i)
      ASSERT_TRUE(CDNSNameCache::Lookup("host" + std::to_string(i), address)) << i;
    EXPECT_EQ(CDNSNameCache::MaxResolvedEntries, CDNSNameCache::ResolvedEntries());
    EXPECT_FALSE(CDNSNameCache::GetCached("host0", address));
    EXPECT_TRUE(CDNSNameCache::GetCached("host" + std::to_string(names - 1), address));
    EXPECT_TRUE(CDNSNameCache::GetCached("pinned", address));
    EXPECT_EQ("192.0.2.1", address);
  });
  if (!error.empty())
    GTEST_SKIP() << error;
}
