#pragma once

// upnpserver.xml: the UUIDs and ports of the server and the renderer and
// the server's page cap, so that both devices keep their identity across
// runs.

#include "settings/lib/ISettingsHandler.h"

#include <mutex>
#include <string>

struct SettingsComponents;

class CUPnPSettings : public ISettingsHandler
{
public:
  static CUPnPSettings& GetInstance();
  // Registers the file's fields to be forgotten when the settings unload.
  static void AddToComponents(SettingsComponents& components);

  bool Load(const std::string& file);
  bool Save(const std::string& file) const;
  void Clear();
  void OnSettingsUnloaded() override { Clear(); }

  std::string GetServerUUID() const;
  void SetServerUUID(const std::string& uuid);
  int GetServerPort() const;
  void SetServerPort(int port);
  int GetMaximumReturnedItems() const;
  void SetMaximumReturnedItems(int maximum);
  std::string GetRendererUUID() const;
  void SetRendererUUID(const std::string& uuid);
  int GetRendererPort() const;
  void SetRendererPort(int port);

private:
  mutable std::recursive_mutex m_lock;
  std::string m_serverUUID;
  int m_serverPort = 0;
  int m_maxReturnedItems = 0;
  std::string m_rendererUUID;
  int m_rendererPort = 0;
};
