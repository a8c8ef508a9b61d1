#include "addons/kinds/Service.h"

#include "addons/AddonMgr.h"
#include "addons/AddonRecords.h"
#include "core/Log.h"
#include "filesystem/protocols/ScriptInvocationServices.h"
#include "paths/PathUtils.h"

namespace ADDON
{

CService::CService(const CPluginExtension* ext) : CAddon(ext)
{
  BuildServiceType();
  if (ext != nullptr &&
      CAddonMgr::GetInstance().GetExtValue(&ext->configuration, "@start") == "startup")
    m_startOption = STARTUP;
}

CService::CService(const AddonProps& props) : CAddon(props)
{
  BuildServiceType();
}

AddonPtr CService::Clone() const
{
  return std::make_shared<CService>(*this);
}

void CService::BuildServiceType()
{
  // The file's own name: a dot in the add-on's folder is no extension.
  const std::string library = PathUtils::GetFileName(LibPath());
  const size_t dot = library.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : library.substr(dot + 1);
  if (extension == "py")
  {
    m_type = PYTHON;
    return;
  }
  m_type = UNKNOWN;
  CLog::Log(LOGERROR, "ADDON: extension '%s' is not currently supported for service addon",
            extension.c_str());
}

bool CService::Start()
{
  if (m_type != PYTHON)
    return false;
  const auto scripts = GetServices<ScriptInvocationServices>();
  if (!scripts->executeAsync.IsFilled())
    CLog::Log(LOGWARNING, "CService[%s]: no script runner is present, %s is not started",
              ID().c_str(), LibPath().c_str());
  return scripts->executeAsync(LibPath(), AddonRecordOf(weak_from_this().lock()), {}) != -1;
}

bool CService::Stop()
{
  if (m_type != PYTHON)
    return false;
  return GetServices<ScriptInvocationServices>()->stopScript(LibPath(), false);
}

namespace
{

// The enabled services, as objects of this kind; the manager's lock is
// held only while the list is made.
std::vector<std::shared_ptr<CService>> EnabledServices()
{
  std::vector<std::shared_ptr<CService>> services;
  VECADDONS addons;
  if (!CAddonMgr::GetInstance().GetAddons(ADDON_SERVICE, addons, true))
    return services;
  for (const AddonPtr& addon : addons)
  {
    if (auto service = std::dynamic_pointer_cast<CService>(addon))
      services.push_back(std::move(service));
  }
  return services;
}

} // namespace

bool StartServices(bool beforeLogin)
{
  CLog::Log(LOGDEBUG, "ADDON: Starting service addons.");
  VECADDONS addons;
  if (!CAddonMgr::GetInstance().GetAddons(ADDON_SERVICE, addons, true))
    return false;
  bool started = true;
  for (const AddonPtr& addon : addons)
  {
    const auto service = std::dynamic_pointer_cast<CService>(addon);
    if (!service || (service->GetStartOption() == CService::STARTUP) != beforeLogin)
      continue;
    // One that cannot start keeps none of the others from starting.
    started = service->Start() && started;
  }
  return started;
}

void StopServices(bool onlyLogin)
{
  CLog::Log(LOGDEBUG, "ADDON: Stopping service addons.");
  for (const auto& service : EnabledServices())
  {
    if (!onlyLogin || service->GetStartOption() == CService::LOGIN)
      service->Stop();
  }
}

} // namespace ADDON
