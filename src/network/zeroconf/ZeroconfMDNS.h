#pragma once

#include "network/zeroconf/Zeroconf.h"

#include <memory>

// Publishing over Avahi's client library. The library's threaded poll hands
// its results to the main thread, where PumpResults logs them; a name taken
// by another host is replaced at once by Avahi's alternative name.
class CZeroconfMDNS : public CZeroconf
{
public:
  CZeroconfMDNS();
  ~CZeroconfMDNS() override;

  void PumpResults() override;

  // Whether the daemon has confirmed the record on the link (seen by
  // PumpResults), and the name it carries there.
  bool IsEstablished(const std::string& identifier) const;
  std::string AnnouncedName(const std::string& identifier) const;

protected:
  bool doPublishService(const std::string& identifier, const std::string& type,
                        const std::string& name, unsigned int port, const TxtEntries& txt) override;
  bool doRefreshService(const std::string& identifier) override;
  bool doRemoveService(const std::string& identifier) override;
  void doStop() override;
  bool IsDaemonRunning() override;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
