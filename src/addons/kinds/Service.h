#pragma once

#include "addons/Addon.h"

namespace ADDON
{

// A script that runs in the background while the program runs (start-up)
// or while a profile is logged in (login). Whether it runs is known only to
// the script runner, which knows it by its path.
class CService : public CAddon
{
public:
  enum TYPE
  {
    UNKNOWN,
    PYTHON,
  };
  enum START_OPTION
  {
    STARTUP,
    LOGIN,
  };

  explicit CService(const CPluginExtension* ext);
  // A record says nothing of the start: login.
  explicit CService(const AddonProps& props);
  AddonPtr Clone() const override;

  TYPE GetServiceType() const { return m_type; }
  START_OPTION GetStartOption() const { return m_startOption; }

  // False for a library that is no script, or when the runner refuses it.
  bool Start();
  bool Stop();

private:
  void BuildServiceType();

  TYPE m_type = UNKNOWN;
  START_OPTION m_startOption = LOGIN;
};

// The enabled services of that start option (start-up ones with
// beforeLogin); false when no service is enabled, else the AND of their
// starts, each tried whatever the others gave.
bool StartServices(bool beforeLogin);
// Every enabled service, or with onlyLogin the login ones only.
void StopServices(bool onlyLogin);

} // namespace ADDON
