#pragma once

#include "audio/dsp/AudioDSPTypes.h"
#include "core/ServiceStore.h"

#include <memory>
#include <string>

namespace ActiveAE
{

class CActiveAEDSPAddon;

// One loaded binary add-on library, with its exports resolved. Unloaded when
// the object goes.
class IAudioDSPLibrary
{
public:
  virtual ~IAudioDSPLibrary() = default;
  // "get_addon": the library writes its entry points into the table.
  virtual void GetAddon(AudioDSP* table) = 0;
  // "ADDON_Create" with the program's callback table; the add-on's status.
  virtual int Create(AE_DSP_PROPERTIES* props) = 0;
  // "ADDON_Destroy".
  virtual void Destroy() = 0;
  // The wrapper the library's callbacks (menu entries) reach; set before
  // Create, not owned.
  virtual void SetOwner(CActiveAEDSPAddon* owner) { (void)owner; }
};

// What an installed DSP add-on's record answers.
class IAudioDSPAddonRecord
{
public:
  virtual ~IAudioDSPAddonRecord() = default;
  virtual std::string ID() const = 0;
  virtual std::string Name() const = 0;
  virtual std::string Author() const = 0;
  // Installation folder, profile folder and library file (may be special paths).
  virtual std::string Path() const = 0;
  virtual std::string Profile() const = 0;
  virtual std::string LibPath() const = 0;
};

} // namespace ActiveAE

// What the DSP add-on wrapper asks of the add-on system. Called from the
// DSP manager's lock (create, destroy) or a stream chain's lock; no lock of
// the wrapper held.
struct AudioDSPAddonServices
{
  // Filled by: addons/binary (WireBinaryAddons).
  // Binary add-on loader: loads the record's library file and resolves its
  // ten exports; null when the file cannot be found or loaded or an export
  // is missing, after the loader's own log lines and status report. Empty:
  // null, so creation fails with the permanent-failure status.
  CServiceSlot<std::unique_ptr<ActiveAE::IAudioDSPLibrary>(
      const ActiveAE::IAudioDSPAddonRecord& record)>
      loadLibrary;
};
