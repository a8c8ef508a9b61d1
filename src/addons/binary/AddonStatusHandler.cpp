/*
 * Turns an add-on's reported status into a toast, a dialog, a settings prompt or a restart
 * request. A handler is built around one add-on, logs the status and then runs Process either on
 * the caller's thread or on a thread of its own. Process branches on the status while holding a
 * process-wide mutex, so two handlers never show their prompts at the same time. Restart requests
 * go to the callback registered for the add-on's type.
 */
#include "addons/binary/AddonStatusHandler.h"

#include "addons/AddonMgr.h"
#include "addons/AddonType.h"
#include "addons/binary/AddonInterface.h"
#include "addons/binary/BinaryAddonServices.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "settings/Settings.h"

#include <mutex>
#include <utility>

namespace ADDON
{

namespace
{

// The function-local static is built on first use, and C++11 makes that safe when several threads
// arrive together. The mutex is not recursive, so a thread already inside Process must not start a
// same-thread handler.
std::mutex& HandlerLock()
{
  static std::mutex lock;
  return lock;
}

// The sanitizers' frames are larger; the plain program keeps to 64 KiB.
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned StackSize = 4 * 65536;
#else
constexpr unsigned StackSize = 65536;
#endif

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Does nothing when no callback is registered for the add-on's type.
void RequestRestart(const AddonPtr& addon, bool dataChanged)
{
  IAddonMgrCallback* callback = CAddonMgr::GetCallbackForType(addon->Type());
  if (callback != nullptr)
    callback->RequestRestart(addon, dataChanged);
}

AddonPtr FindEnabled(const std::string& addonId)
{
  AddonPtr addon;
  if (!CAddonMgr::GetInstance().GetAddon(addonId, addon, ADDON_UNKNOWN, true))
    return nullptr;
  return addon;
}

} // namespace

CAddonStatusHandler::CAddonStatusHandler(const std::string& addonId, unsigned int status,
                                         const std::string& message, bool sameThread)
    : CAddonStatusHandler(FindEnabled(addonId), status, message, sameThread)
{}

// The base class is initialised before the members, so the thread name reads addon before
// std::move empties it. A null add-on yields a name with no ID and the handler never starts.
CAddonStatusHandler::CAddonStatusHandler(AddonPtr addon, unsigned int status,
                                         const std::string& message, bool sameThread)
    : CThread(("AddonStatus " + (addon ? addon->ID() : std::string())).c_str()),
      m_addon(std::move(addon)), m_status(status), m_message(message)
{
  // Start comes last because Process reads the status and message, which must be set by then.
  if (m_addon)
    Start(sameThread);
}

// Looks the add-on up first, so an unknown ID allocates nothing. No pointer to the new handler is
// kept here, so the caller cannot wait for it.
void CAddonStatusHandler::Report(const std::string& addonId, unsigned int status,
                                 const std::string& message)
{
  AddonPtr addon = FindEnabled(addonId);
  if (addon)
    new CAddonStatusHandler(std::move(addon), status, message, false);
}

void CAddonStatusHandler::Start(bool sameThread)
{
  CLog::Log(LOGINFO,
            "Called Add-on status handler for '%u' of clientName:%s, clientID:%s (same Thread=%s)",
            m_status, m_addon->Name().c_str(), m_addon->ID().c_str(), sameThread ? "yes" : "no");
  // With sameThread set, the constructor returns only once Process has finished.
  if (sameThread)
    Process();
  else
    Create(true, StackSize);
}

CAddonStatusHandler::~CAddonStatusHandler()
{
  StopThread(true);
}

void CAddonStatusHandler::OnStartup()
{
  SetPriority(THREAD_PRIORITY_IDLE);
}

void CAddonStatusHandler::Process()
{
  // Held until Process returns, including while a dialog is open, so later handlers queue here.
  std::lock_guard<std::mutex> lock(HandlerLock());

  const std::string heading = TextUtils::Format(
      "%s: %s", TranslateType(m_addon->Type(), true).c_str(), m_addon->Name().c_str());
  CGUIWindowManager& windows = CGUIWindowManager::GetInstance();

  switch (m_status)
  {
    case ADDON_STATUS_LOST_CONNECTION:
      if (m_addon->Type() == ADDON_PVRCLIENT)
      {
        // PVR clients get at most a toast, never a restart request from here.
        if (!CSettings::Get().GetBool(CSettings::SETTING_PVRMANAGER_HIDECONNECTIONLOSTWARNING))
          CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, m_addon->Name(),
                                                Localized(36030), 5000, true, 1000);
        return;
      }
      if (windows.GetWindow(WindowDialogYesNo) == nullptr)
        return;
      {
        bool cancelled = false;
        if (CGUIDialogYesNo::ShowAndGetInput(heading, "", 24070, 24073, cancelled))
          RequestRestart(m_addon, false);
      }
      return;
    case ADDON_STATUS_NEED_RESTART:
      // Without the dialog window the method leaves early, so no restart is requested either.
      if (windows.GetWindow(WindowDialogOk) == nullptr)
        return;
      CGUIDialogOK::ShowAndGetInput(heading, "", 24074, "");
      RequestRestart(m_addon, true);
      return;
    case ADDON_STATUS_NEED_SETTINGS:
    case ADDON_STATUS_NEED_SAVED_SETTINGS:
    {
      if (windows.GetWindow(WindowDialogYesNo) == nullptr)
        return;
      bool cancelled = false;
      if (!CGUIDialogYesNo::ShowAndGetInput(heading, 24070, 24072, m_message, cancelled))
        return;
      // Settings are saved, and the restart requested, only if the add-on has settings and
      // showAddonSettings returns true.
      if (!m_addon->HasSettings() ||
          !GetServices<BinaryAddonServices>()->showAddonSettings(m_addon, true))
        return;
      m_addon->SaveSettings();
      RequestRestart(m_addon, true);
      return;
    }
    case ADDON_STATUS_UNKNOWN:
      if (windows.GetWindow(WindowDialogOk) == nullptr)
        return;
      CGUIDialogOK::ShowAndGetInput(heading, 24070, 24071, m_message);
      return;
    default:
      return;
  }
}

} // namespace ADDON
