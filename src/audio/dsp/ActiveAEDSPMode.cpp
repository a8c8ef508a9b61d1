/*
 * Holds one DSP mode's record and moves it to and from the DSP database. A record is built either
 * as an internal master mode or from an add-on's mode info, and is then read through accessors
 * that copy one field under m_lock. SetBaseType marks the record changed, and AddUpdate uses that
 * mark together with the id to decide whether the database has to be touched. The caller opens the
 * database; AddUpdate and Delete merely log an error when it is closed.
 */
#include "audio/dsp/ActiveAEDSPMode.h"

#include "audio/dsp/ActiveAEDSPDatabase.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"

#include <cstdio>
#include <cstring>

namespace ActiveAE
{

namespace
{

// A fixed text field of the add-on's record, read up to its zero or its end.
std::string Field(const char* text, size_t size)
{
  // A name that fills its whole array has no closing zero, so the length is bounded by the array
  // size; building the string from the bare pointer would read past the field.
  return std::string(text, strnlen(text, size));
}

} // namespace

// Starts enabled at position 0 and accepts basic, music and movie streams, so
// CollectMasterModesFor offers it for those types. An id other than the two internal ones gets the
// name "Unknown".
CActiveAEDSPMode::CActiveAEDSPMode(int modeId, int baseType)
    : m_iType(AE_DSP_MODE_TYPE_MASTER_PROCESS), m_iPosition(0), m_idMode(modeId),
      m_iBaseType(baseType), m_bIsEnabled(true), m_internal(true),
      m_iStreamTypeFlags(AE_DSP_PRSNT_ASTREAM_BASIC | AE_DSP_PRSNT_ASTREAM_MUSIC |
                         AE_DSP_PRSNT_ASTREAM_MOVIE)
{
  switch (modeId)
  {
    case ModeIdPassover:
      m_iModeName = 16039;
      m_sAddonModeName = "Passover";
      break;
    case ModeIdStereoUpmix:
      m_iModeName = 252;
      m_iModeDescription = 36364;
      m_sAddonModeName = "Stereo Upmix";
      break;
    default:
      m_iModeName = 16039;
      m_sAddonModeName = "Unknown";
      break;
  }
}

// Master modes alone can start enabled; a pre, post or resample mode begins disabled whatever the
// add-on says. Position and base type keep their -1 defaults.
CActiveAEDSPMode::CActiveAEDSPMode(const AEDSPModeInfo& info, int addonId)
    : m_iType(info.modeType), m_idMode(info.modeId),
      m_bIsEnabled(info.modeType == AE_DSP_MODE_TYPE_MASTER_PROCESS && !info.disabled),
      m_sOwnIconPath(Field(info.ownIconPath, sizeof(info.ownIconPath))),
      m_sOverrideIconPath(Field(info.overrideIconPath, sizeof(info.overrideIconPath))),
      m_iModeName(static_cast<int>(info.modeNameId)),
      m_iModeSetupName(static_cast<int>(info.setupNameId)),
      m_iModeDescription(static_cast<int>(info.descriptionId)),
      m_iModeHelp(static_cast<int>(info.helpId)),
      m_sAddonModeName(Field(info.modeName, sizeof(info.modeName))), m_iAddonId(addonId),
      m_iAddonModeNumber(static_cast<int>(info.modeNumber)),
      m_bHasSettings(info.hasSettingsDialog != 0), m_iStreamTypeFlags(info.streamTypeFlags)
{
  if (m_sAddonModeName.empty())
  {
    // An add-on that leaves its mode unnamed gets a localized prefix and the mode id, so id 7 ends
    // in " 7".
    const std::string prefix = GetServices<LocalizedStringServices>()->getLocalizedString(15023);
    m_sAddonModeName = prefix + " " + std::to_string(m_idMode);
  }
}

// Strings are returned by value, so the caller's copy stays valid after the lock is released.
#define AE_DSP_MODE_GET(type, name, field)                                                         \
  type CActiveAEDSPMode::name() const                                                              \
  {                                                                                                \
    CScopedLock lock(m_lock);                                                                      \
    return field;                                                                                  \
  }

AE_DSP_MODE_GET(int, ModeType, m_iType)
AE_DSP_MODE_GET(int, ModePosition, m_iPosition)
AE_DSP_MODE_GET(int, ModeID, m_idMode)
AE_DSP_MODE_GET(int, BaseType, m_iBaseType)
AE_DSP_MODE_GET(bool, IsEnabled, m_bIsEnabled)
AE_DSP_MODE_GET(std::string, IconOwnModePath, m_sOwnIconPath)
AE_DSP_MODE_GET(std::string, IconOverrideModePath, m_sOverrideIconPath)
AE_DSP_MODE_GET(int, ModeName, m_iModeName)
AE_DSP_MODE_GET(int, ModeSetupName, m_iModeSetupName)
AE_DSP_MODE_GET(int, ModeDescription, m_iModeDescription)
AE_DSP_MODE_GET(int, ModeHelp, m_iModeHelp)
AE_DSP_MODE_GET(bool, IsInternal, m_internal)
AE_DSP_MODE_GET(std::string, AddonModeName, m_sAddonModeName)
AE_DSP_MODE_GET(float, CPUUsage, m_cpuUsage)
AE_DSP_MODE_GET(int, AddonID, m_iAddonId)
AE_DSP_MODE_GET(int, AddonModeNumber, m_iAddonModeNumber)
AE_DSP_MODE_GET(bool, HasSettingsDialogs, m_bHasSettings)
AE_DSP_MODE_GET(unsigned int, StreamTypeFlags, m_iStreamTypeFlags)

#undef AE_DSP_MODE_GET

void CActiveAEDSPMode::SetCPUUsage(float percent)
{
  CScopedLock lock(m_lock);
  m_cpuUsage = percent;
}

bool CActiveAEDSPMode::SetBaseType(int baseType)
{
  CScopedLock lock(m_lock);
  if (m_iBaseType == baseType)
    return false;
  m_iBaseType = baseType;
  SetChanged(true);
  m_changed = true;
  return true;
}

int CActiveAEDSPMode::AddUpdate(CActiveAEDSPDatabase& database)
{
  {
    CScopedLock lock(m_lock);
    // A positive id with no pending change means the stored row is current. The lock's scope ends
    // here, so the database calls below run without it.
    if (!m_changed && m_idMode > 0)
      return m_idMode;
  }
  if (!database.IsOpen())
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - failed to open the database");
    return -1;
  }
  database.AddUpdateMode(*this);
  // The id is looked up again because a newly added row has one the record does not know yet; -1
  // is stored and returned when no row is found.
  const int id = database.GetModeId(*this);
  CScopedLock lock(m_lock);
  m_idMode = id;
  return id;
}

void CActiveAEDSPMode::Delete(CActiveAEDSPDatabase& database)
{
  if (!database.IsOpen())
  {
    CLog::Log(LOGERROR, "ActiveAE DSP - failed to open the database");
    return;
  }
  database.DeleteMode(*this);
}

} // namespace ActiveAE
