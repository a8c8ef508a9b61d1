/*
 * Keeps the single network object in a function-local static, with one mutex around each access to
 * the pointer. Callers get shared ownership, so the object may outlive DeleteNetwork.
 */
#include "network/NetworkInstance.h"

#include "network/NetworkWin32.h"

#include <mutex>

namespace
{
std::mutex& InstanceMutex()
{
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<CNetwork>& Instance()
{
  static std::shared_ptr<CNetwork> network;
  return network;
}
} // namespace

namespace NETWORK
{
void CreateNetwork()
{
  std::lock_guard<std::mutex> lock(InstanceMutex());
  if (!Instance())
    Instance() = std::make_shared<CNetworkWin32>();
}

void DeleteNetwork()
{
  std::shared_ptr<CNetwork> network;
  {
    std::lock_guard<std::mutex> lock(InstanceMutex());
    // Leaves the shared pointer null under the lock, so from here on GetNetwork returns null.
    network.swap(Instance());
  }
  // Destroyed outside the lock: its destructor posts to the messenger.
}

std::shared_ptr<CNetwork> GetNetwork()
{
  std::lock_guard<std::mutex> lock(InstanceMutex());
  return Instance();
}
} // namespace NETWORK
