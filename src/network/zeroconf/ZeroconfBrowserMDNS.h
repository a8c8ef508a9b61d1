#pragma once

#include "network/zeroconf/ZeroconfBrowser.h"

#include <memory>

// Browsing over Avahi's client library. Service browsers report on the
// library's poll thread; their reports are kept in order and handled on the
// main thread by PumpResults, which drops those of a type no longer browsed.
// Names, types and TXT data come from anyone on the link: they are bounded.
class CZeroconfBrowserMDNS : public CZeroconfBrowser
{
public:
  // Bounds on what the link can make us keep.
  static constexpr size_t MaxServices = 512;
  static constexpr size_t MaxTxtEntries = 64;
  static constexpr size_t MaxLabelBytes = 255;

  CZeroconfBrowserMDNS();
  ~CZeroconfBrowserMDNS() override;

  void PumpResults() override;

protected:
  bool doAddServiceType(const std::string& type) override;
  bool doRemoveServiceType(const std::string& type) override;
  std::vector<ZeroconfService> doGetFoundServices() override;
  bool doResolveService(ZeroconfService& service, double timeout) override;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
