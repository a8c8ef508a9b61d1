#pragma once

// What the file and the directory factories share: the creators registered per
// implementation, and the choice of one by a URL's protocol.

#include "core/Log.h"
#include "filesystem/FileFactory.h"
#include "filesystem/ProtocolFactoryServices.h"
#include "paths/URL.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace XFILE
{

// Registering and creating are safe on every thread. Implementation ends in Count.
template<class Implementation, class Product>
class CProtocolRegistry
{
public:
  using Creator = Product* (*)();

  struct Entry
  {
    const char* protocol;
    Implementation implementation;
  };

  // Returns the creator it replaces; null unregisters.
  Creator Register(Implementation implementation, Creator creator)
  {
    if (implementation >= Implementation::Count)
      return nullptr;
    return m_creators[static_cast<size_t>(implementation)].exchange(creator);
  }

  Creator Get(Implementation implementation) const
  {
    if (implementation >= Implementation::Count)
      return nullptr;
    return m_creators[static_cast<size_t>(implementation)].load();
  }

  // The registered creator's new object, null when none is registered.
  Product* Create(Implementation implementation) const
  {
    const Creator creator = Get(implementation);
    return creator ? creator() : nullptr;
  }

  // Tries the local table, in its order, then the network table while the
  // network is up. What nothing serves is logged under function's name.
  template<size_t LocalCount, size_t NetworkCount>
  Product* CreateFor(const CURL& url, const Entry (&local)[LocalCount],
                     const Entry (&network)[NetworkCount], const char* function) const
  {
    if (const Entry* entry = Find(local, url))
    {
      if (Product* product = Create(entry->implementation))
        return product;
    }
    else if (const Entry* entry = Find(network, url))
    {
      if (!::GetServices<ProtocolFactoryServices>()->isNetworkAvailable())
      {
        LogUnsupported(function, true, url);
        return nullptr;
      }
      if (Product* product = Create(entry->implementation))
        return product;
    }
    LogUnsupported(function, false, url);
    return nullptr;
  }

private:
  template<size_t N>
  static const Entry* Find(const Entry (&table)[N], const CURL& url)
  {
    for (const Entry& entry : table)
    {
      if (url.IsProtocol(entry.protocol))
        return &entry;
    }
    return nullptr;
  }

  static void LogUnsupported(const char* function, bool networkDown, const CURL& url)
  {
    CLog::Log(LOGWARNING, "%s - %sunsupported protocol(%s) in %s", function,
              networkDown ? "Network down or " : "", url.GetProtocol().c_str(),
              url.GetRedacted().c_str());
  }

  std::array<std::atomic<Creator>, static_cast<size_t>(Implementation::Count)> m_creators{};
};

} // namespace XFILE
