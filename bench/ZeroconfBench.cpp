// Publishing against bare Avahi on a private daemon (tools/zeroconf-env),
// in the same run: 200 records announced through CZeroconf until the daemon
// has established each, then withdrawn, against the same 200 as bare entry
// groups of one client on a threaded poll. Both sides pay the same daemon
// round trips; the difference is the registry, the jobs and the hand-off of
// results to the main thread.

#include "application/lib/ApplicationMessenger.h"
#include "network/zeroconf/Zeroconf.h"
#include "network/zeroconf/ZeroconfMDNS.h"
#include "testsupport/ZeroconfLink.h"

#include "BenchMain.h"
#include "SideBySide.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/thread-watch.h>

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int Records = 200;
const char* const Type = "_pemtar-bench._tcp";

testsupport::CZeroconfLink& Link()
{
  static testsupport::CZeroconfLink link;
  return link;
}

std::string Name(const char* side, int round, int i)
{
  return std::string(side) + "-" + std::to_string(round) + "-" + std::to_string(i);
}

// The plain side: one client, one entry group a record.
class CBareAvahi
{
public:
  CBareAvahi()
  {
    m_poll = avahi_threaded_poll_new();
    int error = 0;
    m_client = avahi_client_new(avahi_threaded_poll_get(m_poll), AvahiClientFlags(0), nullptr,
                                nullptr, &error);
    if (m_client != nullptr)
      avahi_threaded_poll_start(m_poll);
  }
  ~CBareAvahi()
  {
    avahi_threaded_poll_stop(m_poll);
    if (m_client != nullptr)
      avahi_client_free(m_client);
    avahi_threaded_poll_free(m_poll);
  }
  bool Ready() const { return m_client != nullptr; }

  long PublishAndWithdraw(int round)
  {
    m_established = 0;
    std::vector<AvahiEntryGroup*> groups;
    avahi_threaded_poll_lock(m_poll);
    for (int i = 0; i < Records; ++i)
    {
      AvahiEntryGroup* group = avahi_entry_group_new(m_client, &Callback, this);
      avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                    AvahiPublishFlags(0), Name("bare", round, i).c_str(), Type,
                                    nullptr, nullptr, 9000, nullptr);
      avahi_entry_group_commit(group);
      groups.push_back(group);
    }
    avahi_threaded_poll_unlock(m_poll);
    while (m_established < Records)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    avahi_threaded_poll_lock(m_poll);
    for (AvahiEntryGroup* group : groups)
      avahi_entry_group_free(group);
    avahi_threaded_poll_unlock(m_poll);
    return m_established;
  }

private:
  static void Callback(AvahiEntryGroup*, AvahiEntryGroupState state, void* self)
  {
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED)
      ++static_cast<CBareAvahi*>(self)->m_established;
  }

  AvahiThreadedPoll* m_poll = nullptr;
  AvahiClient* m_client = nullptr;
  std::atomic<long> m_established{0};
};

long PublishAndWithdrawThroughZeroconf(int round)
{
  CZeroconf& zeroconf = *CZeroconf::GetInstance();
  auto& mdns = static_cast<CZeroconfMDNS&>(zeroconf);
  for (int i = 0; i < Records; ++i)
  {
    const std::string name = Name("ours", round, i);
    zeroconf.PublishService(name, Type, name, 9000, {});
  }
  long established = 0;
  for (int i = 0; i < Records;)
  {
    // This thread is the main thread: it takes the library's results.
    MIVO::MESSAGING::CAppMessenger::Get().ProcessMessages();
    if (mdns.IsEstablished(Name("ours", round, i)))
    {
      ++established;
      ++i;
    }
    else
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  for (int i = 0; i < Records; ++i)
    zeroconf.RemoveService(Name("ours", round, i));
  return established;
}

double g_ratio = 0;

void BM_PublishAndWithdraw(benchmark::State& state)
{
  if (!Link().Running())
  {
    state.SkipWithError(("no private link: " + Link().Error()).c_str());
    return;
  }
  CBareAvahi bare;
  if (!bare.Ready() || !CZeroconf::GetInstance()->Start())
  {
    state.SkipWithError("the daemon did not answer");
    return;
  }
  int round = 0;
  g_ratio = bench::TimeSideBySide(
      state, [&] { return bare.PublishAndWithdraw(round); },
      [&] { return PublishAndWithdrawThroughZeroconf(round++); }, "zeroconf_over_bare_avahi");
  CZeroconf::GetInstance()->Stop();
}
BENCHMARK(BM_PublishAndWithdraw)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
  return bench::RunThenSummarise(argc, argv, [] {
    std::printf("200 records published and withdrawn: %.2f x bare Avahi (goal <= 1.3)\n", g_ratio);
  });
}
