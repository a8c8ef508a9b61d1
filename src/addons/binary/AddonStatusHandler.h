#pragma once

#include "core/Thread.h"

#include <memory>
#include <string>

namespace ADDON
{

class IAddon;

// Tells the user what a binary add-on's status means and restarts it
// through the restart callback of its type where the status asks for it.
// With sameThread the handling is done when the constructor returns and the
// caller owns the object; otherwise the handling runs on an idle-priority
// thread "AddonStatus <id>", which deletes the object (Report makes such
// one). An id that is no enabled add-on does nothing at all. One
// process-wide lock lets one report at a time show its dialogs.
class CAddonStatusHandler : public CThread
{
public:
  CAddonStatusHandler(const std::string& addonId, unsigned int status, const std::string& message,
                      bool sameThread);
  ~CAddonStatusHandler() override;

  // A handler on its own thread; nothing is left to the caller.
  static void Report(const std::string& addonId, unsigned int status, const std::string& message);

  // Whether the constructor found the enabled add-on (and logged).
  bool Found() const { return m_addon != nullptr; }

protected:
  void OnStartup() override;
  void Process() override;

private:
  CAddonStatusHandler(std::shared_ptr<IAddon> addon, unsigned int status,
                      const std::string& message, bool sameThread);
  void Start(bool sameThread);

  std::shared_ptr<IAddon> m_addon;
  unsigned int m_status = 0;
  std::string m_message;
};

} // namespace ADDON
