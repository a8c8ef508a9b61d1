#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One visible wireless network.
struct CWlanAccessPoint
{
  std::string essId;
  std::string macAddress; // "%02x-%02x-%02x-%02x-%02x-%02x"
  int signal = 0; // dBm
  int encryption = 0;
  int channel = 0;
};

enum class NetworkAssignment
{
  Dhcp = 1,
  Static = 2,
  Disabled = 3,
};

enum class EncryptionMode
{
  None = 0,
  Wep = 1,
  Wpa = 2,
  Wpa2 = 3,
};

// One interface of the machine: a snapshot taken when the network object last
// built its list.
class CNetworkInterface
{
public:
  virtual ~CNetworkInterface() = default;

  virtual std::string GetName() const = 0;
  virtual bool IsEnabled() const = 0;
  virtual bool IsConnected() const = 0;
  virtual bool IsWireless() const = 0;
  // "%02X:%02X:%02X:%02X:%02X:%02X".
  virtual std::string GetMacAddress() const = 0;
  virtual void GetMacAddressRaw(unsigned char rawMac[6]) const = 0;
  // The hardware address of another host on this interface's link (address in
  // network byte order).
  virtual bool GetHostMacAddress(uint32_t address, std::string& mac) const = 0;
  virtual std::string GetCurrentIPAddress() const = 0;
  virtual std::string GetCurrentNetmask() const = 0;
  virtual std::string GetCurrentDefaultGateway() const = 0;
  virtual std::string GetCurrentWirelessEssId() const = 0;
  virtual std::vector<CWlanAccessPoint> GetAccessPoints() const = 0;
  virtual void GetSettings(NetworkAssignment& assignment, std::string& ipAddress,
                           std::string& networkMask, std::string& defaultGateway,
                           std::string& essId, std::string& key,
                           EncryptionMode& encryption) const = 0;
  // The address and netmask in host byte order, from their dotted texts;
  // false when either does not parse.
  virtual bool GetIPv4(uint32_t& address, uint32_t& netmask) const;
  virtual void SetSettings(NetworkAssignment assignment, const std::string& ipAddress,
                           const std::string& networkMask, const std::string& defaultGateway,
                           const std::string& essId, const std::string& key,
                           EncryptionMode encryption) = 0;
};

using NetworkInterfacePtr = std::shared_ptr<CNetworkInterface>;

// The machine's networking. Construction queues ServicesUp for the network
// services, destruction ServicesDown.
class CNetwork
{
public:
  enum ServicesState
  {
    ServicesUp = 0,
    ServicesDown = 1,
  };

  CNetwork();
  virtual ~CNetwork();
  CNetwork(const CNetwork&) = delete;
  CNetwork& operator=(const CNetwork&) = delete;

  // The system host name as UTF-8; false, name untouched, when it fails.
  virtual bool GetHostName(std::string& hostName);
  // The interfaces in the system's order. The list holds its members, so a
  // caller on another thread keeps them valid across a rebuild.
  virtual std::vector<NetworkInterfacePtr> GetInterfaceList() = 0;
  virtual NetworkInterfacePtr GetFirstConnectedInterface();
  // ICMP echo; address in network byte order.
  virtual bool PingHost(uint32_t address, unsigned int timeoutMs) = 0;
  virtual std::vector<std::string> GetNameServers() = 0;
  virtual void SetNameServers(const std::vector<std::string>& nameServers) = 0;

  bool IsLocalHost(const std::string& hostName);
  // address in host byte order.
  bool HasInterfaceForIP(uint32_t address);
  bool IsAvailable();

  static bool WakeOnLan(const std::string& macAddress);
  // TCP reachability; address in network byte order.
  static bool PingHost(uint32_t address, uint16_t port, unsigned int timeoutMs,
                       bool readabilityCheck);
  // A listening socket (backlog 10), IPv6 serving IPv4 too where it can; -1
  // on failure.
  static int CreateTCPServerSocket(int port, bool bindLocal, const char* callerName);

  // The 17-character hardware address text as six bytes; false for any
  // other form.
  static bool ParseMacAddress(const std::string& text, unsigned char mac[6]);

protected:
  // Whether name is the host name, ignoring ASCII case, or the address text
  // of an interface. The tests that run on every URL ask these two, so an
  // implementation can answer them without copying the list.
  virtual bool IsOwnName(const std::string& name);
  // Whether a connected interface's subnet holds address (host byte order).
  virtual bool IsOnOwnSubnet(uint32_t address);
};
