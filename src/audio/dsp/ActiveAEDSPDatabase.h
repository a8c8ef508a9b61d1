#pragma once

#include "database/Database.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CAudioSettings;
class CFileItem;

namespace ActiveAE
{

class CActiveAEDSPAddon;
class CActiveAEDSPMode;
class IAudioDSPAddonRecord;
using CActiveAEDSPModePtr = std::shared_ptr<CActiveAEDSPMode>;
using AE_DSP_ADDON = std::shared_ptr<CActiveAEDSPAddon>;
using AE_DSP_MODEPAIR = std::pair<CActiveAEDSPModePtr, AE_DSP_ADDON>;
using AE_DSP_MODELIST = std::vector<AE_DSP_MODEPAIR>;

// The "ADSP" database: a stable id per DSP add-on, the modes they
// registered with the user's order and choices, and the DSP choices made
// for single files. Never upgraded. No lock of its own: each user keeps
// its own object.
class CActiveAEDSPDatabase : public CDatabase
{
public:
  CActiveAEDSPDatabase() = default;
  ~CActiveAEDSPDatabase() override = default;

  // With the advanced settings' "adspdatabase" connection.
  bool Open() override;
  bool IsOpen() const { return m_connection != nullptr && m_dataset != nullptr; }

  int GetMinSchemaVersion() const override { return 0; }
  int GetSchemaVersion() const override { return 0; }
  const char* GetBaseDBName() const override { return "ADSP"; }

  // -1 when the add-on has no row.
  int GetAudioDSPAddonId(const std::string& addonUid);
  // The new row's id, or -1.
  int Persist(const IAudioDSPAddonRecord& addon);
  bool DeleteAddons();

  // The stored modes of one stage in position order, paired with their
  // created add-on (found through addonById); modes without one are read
  // and counted but not listed. The database must be open.
  int GetModes(AE_DSP_MODELIST& results, int modeType,
               const std::function<AE_DSP_ADDON(int addonId)>& addonById);
  // A stored mode keeps the user's position, base type and enabled flag.
  bool AddUpdateMode(CActiveAEDSPMode& mode);
  int GetModeId(const CActiveAEDSPMode& mode);
  bool UpdateMode(int modeType, bool active, int addonId, int addonModeNumber, int listNumber);
  bool DeleteMode(const CActiveAEDSPMode& mode);
  bool DeleteModes();

  bool GetActiveDSPSettings(const CFileItem& item, CAudioSettings& settings);
  void SetActiveDSPSettings(const CFileItem& item, const CAudioSettings& settings);
  void DeleteActiveDSPSettings(const CFileItem& item);
  bool DeleteActiveDSPSettings();
  void EraseActiveDSPSettings();

protected:
  void CreateTables() override;
  void CreateAnalytics() override;
};

} // namespace ActiveAE
