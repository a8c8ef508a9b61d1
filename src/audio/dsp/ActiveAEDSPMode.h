#pragma once

#include "audio/dsp/AudioDSPTypes.h"
#include "core/CriticalSection.h"
#include "core/Observer.h"

#include <memory>
#include <string>

namespace ActiveAE
{

class CActiveAEDSPDatabase;
class CActiveAEDSPMode;
using CActiveAEDSPModePtr = std::shared_ptr<CActiveAEDSPMode>;

// One processing mode of a DSP stage: what its add-on declared, what the
// user chose for it (stored in the DSP database) and its processor load.
// The internal pass-through and stereo up-mix belong to no add-on and are
// never stored. Every accessor takes the record's own lock.
class CActiveAEDSPMode : public Observable
{
public:
  static constexpr int ModeIdPassover = 0;
  static constexpr int ModeIdStereoUpmix = 0xFF00;

  CActiveAEDSPMode() = default;
  // An internal master mode.
  CActiveAEDSPMode(int modeId, int baseType);
  // A mode an add-on registered, for the add-on's database id.
  CActiveAEDSPMode(const AEDSPModeInfo& info, int addonId);
  ~CActiveAEDSPMode() override = default;

  int ModeType() const;
  int ModePosition() const;
  int ModeID() const;
  int BaseType() const;
  // True when the value changed; marks the record changed for AddUpdate.
  bool SetBaseType(int baseType);
  bool IsEnabled() const;
  std::string IconOwnModePath() const;
  std::string IconOverrideModePath() const;
  int ModeName() const;
  int ModeSetupName() const;
  int ModeDescription() const;
  int ModeHelp() const;
  bool IsInternal() const;
  std::string AddonModeName() const;
  float CPUUsage() const;
  void SetCPUUsage(float percent);
  int AddonID() const;
  int AddonModeNumber() const;
  bool HasSettingsDialogs() const;
  unsigned int StreamTypeFlags() const;

  // Stores the mode unless it was read from the database and is unchanged;
  // its id, -1 when the database is closed or the row was not found.
  int AddUpdate(CActiveAEDSPDatabase& database);
  void Delete(CActiveAEDSPDatabase& database);

private:
  friend class CActiveAEDSPDatabase;

  mutable CCriticalSection m_lock;
  int m_iType = AE_DSP_MODE_TYPE_UNDEFINED;
  int m_iPosition = -1;
  int m_idMode = -1;
  int m_iBaseType = -1;
  bool m_bIsEnabled = false;
  std::string m_sOwnIconPath;
  std::string m_sOverrideIconPath;
  int m_iModeName = -1;
  int m_iModeSetupName = -1;
  int m_iModeDescription = -1;
  int m_iModeHelp = -1;
  bool m_changed = false;
  bool m_internal = false;
  std::string m_sAddonModeName;
  float m_cpuUsage = 0.0f;
  int m_iAddonId = -1;
  int m_iAddonModeNumber = -1;
  bool m_bHasSettings = false;
  unsigned int m_iStreamTypeFlags = 0;
};

} // namespace ActiveAE
