/*
 * Offers the audio DSP manager a way to load DSP add-on libraries through the binary add-on base.
 * WireBinaryAddons stores a factory that turns an add-on record into props, loads the library and
 * hands back a wrapper, or null when loading fails. The wrapper fills the caller's function table
 * at GetAddon and again after Create.
 */
#include "addons/binary/BinaryAddonsWiring.h"

#include "addons/AddonMgr.h"
#include "addons/binary/AddonCallbacksADSP.h"
#include "addons/binary/AddonDll.h"
#include "audio/dsp/AudioDSPAddonServices.h"
#include "paths/PathUtils.h"

#include <cstring>
#include <memory>

namespace
{

// A DSP add-on's library as the DSP wrapper drives it: loaded, created and
// destroyed through the binary add-on base, which adds the callback table,
// the settings transfer and the status reports.
class CAudioDSPLibrary : public ActiveAE::IAudioDSPLibrary
{
public:
  explicit CAudioDSPLibrary(const ADDON::AddonProps& props) : m_addon(props) {}

  bool Load() { return m_addon.LoadDll(); }

  void GetAddon(AudioDSP* table) override
  {
    // The pointer is kept because Create writes through it again, so the caller's table must still
    // exist then.
    m_table = table;
    CopyTable();
  }

  int Create(AE_DSP_PROPERTIES* props) override
  {
    m_addon.SetProps(props);
    const int status = m_addon.Create();
    // Creation reloads the library, which may map it elsewhere.
    CopyTable();
    return status;
  }

  void Destroy() override { m_addon.Destroy(); }
  void SetOwner(ActiveAE::CActiveAEDSPAddon* owner) override { m_addon.SetOwner(owner); }

private:
  void CopyTable()
  {
    if (m_table == nullptr)
      return;
    // With no table loaded the caller gets null entries instead of addresses left from an earlier
    // load.
    if (m_addon.Table() != nullptr)
      std::memcpy(m_table, m_addon.Table(), sizeof(AudioDSP));
    else
      std::memset(m_table, 0, sizeof(AudioDSP));
  }

  ADDON::CAudioDSPAddonDll m_addon;
  AudioDSP* m_table = nullptr;
};

ADDON::AddonProps PropsOf(const ActiveAE::IAudioDSPAddonRecord& record)
{
  // An installed add-on supplies its own props, otherwise they are built from the record. Either
  // way libname is the file name of the record's library path.
  ADDON::AddonPtr installed;
  if (ADDON::CAddonMgr::GetInstance().GetAddon(record.ID(), installed, ADDON::ADDON_UNKNOWN,
                                               false) &&
      installed)
  {
    ADDON::AddonProps props = installed->CopyProps();
    props.libname = PathUtils::GetFileName(record.LibPath());
    return props;
  }
  ADDON::AddonProps props(record.ID(), ADDON::ADDON_ADSP, "0.0.0", "0.0.0");
  props.name = record.Name();
  props.author = record.Author();
  props.path = PathUtils::GetDirectory(record.LibPath());
  props.libname = PathUtils::GetFileName(record.LibPath());
  return props;
}

} // namespace

void WireBinaryAddons()
{
  CServiceStore<AudioDSPAddonServices>::Update([](AudioDSPAddonServices& services) {
    services.loadLibrary = [](const ActiveAE::IAudioDSPAddonRecord& record)
        -> std::unique_ptr<ActiveAE::IAudioDSPLibrary> {
      auto library = std::make_unique<CAudioDSPLibrary>(PropsOf(record));
      if (!library->Load())
        return nullptr;
      return library;
    };
  });
}
