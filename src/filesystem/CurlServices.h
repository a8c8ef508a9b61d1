#pragma once

#include "core/ServiceStore.h"

#include <string>
#include <vector>

namespace XFILE
{
class IFile;
}

// The proxy of the settings "network.usehttpproxy" to "network.httpproxypassword".
struct CurlProxySettings
{
  bool use = false;
  // 0 HTTP, 1 SOCKS4, 2 SOCKS4A, 3 SOCKS5, 4 SOCKS5 with remote names.
  int type = 0;
  std::string server;
  int port = 0;
  std::string user;
  std::string password;
};

// What the HTTP client asks of the settings and of the protocols built above
// it. Called on the thread of the transfer, no lock held. Empty: the settings' defaults, no proxy,
// libcurl's own CA bundle and user agent, and no internet-radio file.
struct CurlServices
{
  // Advanced settings, network: "curlclienttimeout" and "curllowspeedtime"
  // (seconds), "curlretries", "disableipv6".
  // Filled by: settings (WireSettings).
  CServiceSlot<int()> getConnectTimeout{[] { return 10; }};
  // Filled by: settings (WireSettings).
  CServiceSlot<int()> getLowSpeedTime{[] { return 20; }};
  // Filled by: settings (WireSettings).
  CServiceSlot<int()> getRetries{[] { return 2; }};
  // Filled by: settings (WireSettings).
  CServiceSlot<bool()> getDisableIPv6;
  // Advanced settings "cachepath": the folder of the cookie jar.
  // Filled by: settings (WireSettings).
  CServiceSlot<std::string()> getCachePath{[] { return std::string("special://temp/"); }};
  // Advanced settings: the application's user agent; "" leaves libcurl's.
  // Filled by: settings (WireSettings).
  CServiceSlot<std::string()> getUserAgent;
  // Advanced settings: the log level (1 and above: libcurl is verbose) and
  // whether extra logging of libcurl (component bit 0x40) is on.
  // Filled by: settings (WireSettings).
  CServiceSlot<int()> getLogLevel;
  // Filled by: settings (WireSettings).
  CServiceSlot<bool()> getExtraCurlLogging;
  // Advanced settings, network "cainfo": the CA certificates that verify
  // servers; "" leaves libcurl's built-in bundle.
  // Filled by: settings (WireSettings).
  CServiceSlot<std::string()> getCaInfo;
  // Advanced settings, network "internetcheckurl" and
  // "internetcheckfallbackurl": what CheckInternetAccess asks; "" skips one.
  // Filled by: settings (WireSettings).
  CServiceSlot<std::vector<std::string>()> getInternetCheckUrls;
  // Advanced settings, httpdirectory "statfilesize".
  // Filled by: settings (WireSettings).
  CServiceSlot<bool()> getHttpDirectoryStatFileSize;
  // Settings: the HTTP proxy.
  // Filled by: settings (WireSettings).
  CServiceSlot<CurlProxySettings()> getProxySettings;
  // The shout:// file: a new, closed internet-radio file for the redirect of
  // an "ICY" answer, on the opening thread, no lock held; null leaves the
  // open failed.
  // Filled by: filesystem/protocols (WireProtocols).
  CServiceSlot<XFILE::IFile*()> createShoutcastFile;
};
