#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CFileItem;

// A media server on the network as the upnp:// folders show it.
struct UPnPServerEntry
{
  std::string uuid;
  std::string friendlyName;
  std::string modelName;
  // Its PNG icon, "" when it has none.
  std::string iconUrl;
};

// One object of a server's listing, made into a file item.
struct UPnPListedObject
{
  std::string classType;
  bool container = false;
  // -1 when the server does not say.
  int childCount = -1;
  // The reference id when there is one, else the object's own.
  std::string id;
  std::shared_ptr<CFileItem> item;
};

// What the upnp:// folders and files ask of the UPnP client. Called on the
// caller's thread (GUI, jobs or player), no lock held.
struct UPnPDirectoryServices
{
  // Filled by: network/upnp (WireUPnPClient).
  // Starts the client when it does not run, without waiting; the servers
  // it knows now. Empty: none.
  CServiceSlot<std::vector<UPnPServerEntry>()> listServers;
  // Filled by: network/upnp (WireUPnPClient).
  // The server of the UUID, starting the client when it does not run and
  // then waiting up to about 5 s for the server. Empty: nullopt.
  CServiceSlot<std::optional<UPnPServerEntry>(const std::string& uuid)> waitForServer;
  // Filled by: network/upnp (WireUPnPClient).
  // The direct children of the object, in the server's order. False when
  // the server fails or does not answer in time. Empty: false.
  CServiceSlot<bool(const std::string& uuid, const std::string& objectId,
                    std::vector<UPnPListedObject>& objects)>
      browseChildren;
  // Filled by: network/upnp (WireUPnPClient).
  // The object's own title, from its metadata: what a folder is called.
  // nullopt when the server fails or does not answer in time. Empty: nullopt.
  CServiceSlot<std::optional<std::string>(const std::string& uuid, const std::string& objectId)>
      objectTitle;
  // Filled by: network/upnp (WireUPnPClient).
  // The object's metadata with its chosen resource written into the item
  // (path, mime type, tags). Empty: false.
  CServiceSlot<bool(const std::string& uuid, const std::string& objectId, CFileItem& item)>
      resolveObject;
};
