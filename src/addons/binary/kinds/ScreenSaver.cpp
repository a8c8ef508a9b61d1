#include "addons/binary/kinds/ScreenSaver.h"

#include "addons/AddonRecords.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "jobs/services/AlarmClock.h"
#include "paths/PathUtils.h"
#include "scripting/ScriptInvocationManager.h"
#include "settings/Settings.h"

#include <cstdlib>
#include <cstring>

namespace ADDON
{

void CScreenSaver::PropsDeleter::operator()(SCR_PROPS* props) const
{
  std::free(const_cast<char*>(props->name));
  std::free(const_cast<char*>(props->presets));
  std::free(const_cast<char*>(props->profile));
  delete props;
}

CScreenSaver::CScreenSaver(const std::string& id)
    : ScreenSaverDll(AddonProps(id, ADDON_UNKNOWN, "", ""))
{}

CScreenSaver::CScreenSaver(const AddonProps& props) : ScreenSaverDll(props) {}

CScreenSaver::CScreenSaver(const CPluginExtension* ext) : ScreenSaverDll(ext) {}

CScreenSaver::CScreenSaver(const CScreenSaver& other) : ScreenSaverDll(other) {}

CScreenSaver::~CScreenSaver()
{
  // The library goes before the texts it was handed.
  ScreenSaverDll::Destroy();
  m_props.reset();
}

bool CScreenSaver::IsInUse() const
{
  return ID() == CSettings::Get().GetString(CSettings::SETTING_SCREENSAVER_MODE);
}

bool CScreenSaver::IsScript() const
{
  return PathUtils::HasExtension(LibPath(), ".py");
}

std::string CScreenSaver::StopCommand(const std::string& libPath)
{
  // Quoted, so a "," or ")" in the path stays part of the one parameter.
  std::string quoted;
  for (const char c : libPath)
  {
    if (c == '"' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  return "StopScript(\"" + quoted + "\")";
}

bool CScreenSaver::StartScreenSaver()
{
  // Creation and destruction both decide by the ".py" extension, the one
  // script language there is: a library is never taken for the other kind.
  if (IsScript())
  {
    CScriptInvocationManager* scripts = CScriptInvocationManager::Existing();
    if (scripts == nullptr || scripts->InvokerFor(LibPath()) == nullptr)
    {
      CLog::Log(LOGINFO, "screensaver %s: no invoker runs %s", ID().c_str(), LibPath().c_str());
      return false;
    }
    // A stop pending from the last run is carried out now.
    CAlarmClock::GetInstance().Stop(StopAlarm, true);
    if (scripts->IsScriptRunning(LibPath()))
      return true;
    scripts->ExecuteAsync(LibPath(), AddonRecordOf(Clone()), {});
    return true;
  }

  const CGraphicContext& context = CGraphicContext::GetInstance();
  auto props = std::unique_ptr<SCR_PROPS, PropsDeleter>(new SCR_PROPS{});
  props->device = nullptr;
  props->x = 0;
  props->y = 0;
  props->width = context.GetWidth();
  props->height = context.GetHeight();
  props->pixelRatio = context.GetResInfo().pixelRatio;
  props->name = strdup(Name().c_str());
  props->presets = strdup(CSpecialPaths::TranslatePath(Path()).c_str());
  props->profile = strdup(CSpecialPaths::TranslatePath(Profile()).c_str());
  // The old record stays until the library that holds it is gone.
  ScreenSaverDll::Destroy();
  m_props = std::move(props);
  SetProps(m_props.get());
  return Create() == ADDON_STATUS_OK;
}

void CScreenSaver::Start()
{
  if (!IsInitialized() || Table()->Start == nullptr)
    return;
  try
  {
    Table()->Start();
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->Start (CScreenSaver::Start)");
  }
}

void CScreenSaver::Render()
{
  if (!IsInitialized() || Table()->Render == nullptr)
    return;
  try
  {
    Table()->Render();
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->Render (CScreenSaver::Render)");
  }
}

void CScreenSaver::Destroy()
{
  if (IsScript())
  {
    CAlarmClock::GetInstance().Start(StopAlarm, StopDelaySeconds, StopCommand(LibPath()), true,
                                     false);
    return;
  }
  ScreenSaverDll::Destroy();
  SetProps(nullptr);
  m_props.reset();
}

} // namespace ADDON
