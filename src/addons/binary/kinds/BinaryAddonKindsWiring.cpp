/*
 * Connects the four binary add-on kinds to the add-on manager and to the services that use them.
 * The manager gets creators for each kind; playback controls, windows, audio player, file
 * directories and advanced settings get functions stored in their service records. Those functions
 * look add-ons up when called, so changed settings and add-ons are seen without wiring again.
 * Users that run an add-on receive their own copy, while the manager's object serves only for
 * lookup and matching.
 */
#include "addons/binary/kinds/BinaryAddonKindsWiring.h"

#include "addons/AddonMgr.h"
#include "addons/binary/kinds/AudioDecoder.h"
#include "addons/binary/kinds/AudioEncoder.h"
#include "addons/binary/kinds/ScreenSaver.h"
#include "addons/binary/kinds/Visualisation.h"
#include "filesystem/FileDirectoryServices.h"
#include "gui/controls/PlaybackControlsServices.h"
#include "paths/URL.h"
#include "player/audioonly/AudioOnlyServices.h"
#include "settings/AdvancedSettingsServices.h"
#include "settings/Settings.h"
#include "windows/TopWindowsServices.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace
{

using namespace ADDON;

// Registers two ways to build a kind: from a plugin's extension record, or from bare properties. T
// needs a constructor for both.
template<class T>
void RegisterKind(TYPE type)
{
  CAddonMgr::GetInstance().RegisterAddonCreator(
      type, [](const CPluginExtension* ext) { return std::make_shared<T>(ext); },
      [](const AddonProps& props) { return std::make_shared<T>(props); });
}

// The screensaver window's view of one screensaver add-on.
class CScreensaverWindowAddon : public IScreensaverAddon
{
public:
  explicit CScreensaverWindowAddon(std::shared_ptr<CScreenSaver> addon) : m_addon(std::move(addon))
  {}
  std::string Name() const override { return m_addon->Name(); }
  // For a script this starts the script, and no library is loaded.
  bool Create() override { return m_addon->StartScreenSaver(); }
  bool IsLibraryLoaded() const override { return m_addon->IsInitialized(); }
  void Start() override { m_addon->Start(); }
  void Render() override { m_addon->Render(); }
  void Stop() override
  {
    // A script screensaver has no running library, so nothing is stopped here; its Destroy sets
    // the alarm that stops the script. The qualified call picks the base class's Stop.
    if (m_addon->IsInitialized())
      m_addon->CAddonDllBase::Stop();
  }
  void Destroy() override { m_addon->Destroy(); }

private:
  std::shared_ptr<CScreenSaver> m_addon;
};

// The enabled decoders in the manager's order; the first match wins.
template<class Match>
std::shared_ptr<CAudioDecoder> FindDecoder(Match&& match)
{
  VECADDONS decoders;
  CAddonMgr::GetInstance().GetAddons(ADDON_AUDIODECODER, decoders, true);
  for (const AddonPtr& addon : decoders)
  {
    auto decoder = std::dynamic_pointer_cast<CAudioDecoder>(addon);
    // Objects of another type are skipped, so the match is handed only real decoders.
    if (decoder && match(*decoder))
      return decoder;
  }
  return nullptr;
}

} // namespace

void WireBinaryAddonKinds()
{
  RegisterKind<CVisualisation>(ADDON_VISUALIZATION);
  RegisterKind<CScreenSaver>(ADDON_SCREENSAVER);
  RegisterKind<CAudioEncoder>(ADDON_AUDIOENCODER);
  RegisterKind<CAudioDecoder>(ADDON_AUDIODECODER);

  CServiceStore<PlaybackControlsServices>::Update([](PlaybackControlsServices& services) {
    services.getDefaultVisualisation = []() -> std::shared_ptr<IVisualisation> {
      AddonPtr addon;
      // The setting is read on each call, so a newly chosen visualisation is used from the next
      // request on.
      if (!CAddonMgr::GetInstance().GetAddon(
              CSettings::Get().GetString("musicplayer.visualisation"), addon, ADDON_VISUALIZATION,
              true))
        return nullptr;
      auto visualisation = std::dynamic_pointer_cast<CVisualisation>(addon);
      if (!visualisation)
        return nullptr;
      return std::make_shared<CVisualisation>(*visualisation);
    };
  });

  CServiceStore<TopWindowsServices>::Update([](TopWindowsServices& services) {
    services.getScreensaverAddon = [](const std::string& id) -> std::unique_ptr<IScreensaverAddon> {
      AddonPtr addon;
      if (!CAddonMgr::GetInstance().GetAddon(id, addon, ADDON_SCREENSAVER, true))
        return nullptr;
      auto screensaver = std::dynamic_pointer_cast<CScreenSaver>(addon);
      if (!screensaver)
        return nullptr;
      // The adapter shares ownership of a fresh copy, which lives as long as the window keeps the
      // adapter.
      return std::make_unique<CScreensaverWindowAddon>(
          std::make_shared<CScreenSaver>(*screensaver));
    };
  });

  CServiceStore<AudioOnlyServices>::Update([](AudioOnlyServices& services) {
    services.addonCodec = [](const std::string& key, bool byExtension) -> std::unique_ptr<ICodec> {
      auto decoder = FindDecoder([&](const CAudioDecoder& candidate) {
        // The key is an extension or a MIME type, as the flag says; both must equal a whole
        // element of the decoder's list.
        return byExtension ? candidate.DecodesExtension(key) : candidate.DecodesMimeType(key);
      });
      if (!decoder)
        return nullptr;
      auto copy = std::make_unique<CAudioDecoder>(*decoder);
      // Loads the library for this copy. Should that fail, the codec is still returned and its
      // Init answers false.
      copy->CAddonDllBase::Create();
      return copy;
    };
  });

  CServiceStore<FileDirectoryServices>::Update([](FileDirectoryServices& services) {
    services.audioDecoderDirectory = [](const CURL& url, const std::string& extension,
                                        XFILE::IFileDirectory*& result) {
      // Cleared first, so the caller finds null whenever no folder is made.
      result = nullptr;
      auto decoder = FindDecoder(
          [&](const CAudioDecoder& candidate) { return candidate.ListsTracksOf(extension); });
      if (!decoder)
        return false;
      auto copy = std::make_unique<CAudioDecoder>(*decoder);
      copy->CAddonDllBase::Create();
      // Ownership passes to the caller only for a file of several tracks. With one track the copy
      // is destroyed here and the result stays null, yet the answer is true because a decoder
      // claims the extension.
      if (copy->ContainsFiles(url))
        result = copy.release();
      return true;
    };
  });

  CServiceStore<AdvancedSettingsServices>::Update([](AdvancedSettingsServices& services) {
    // Asked for nearly every file name: the decoders are looked up again
    // only after the add-on set changed.
    services.getAudioDecoderExtensions = [] {
      static std::mutex lock;
      static std::optional<std::pair<unsigned, std::vector<std::string>>> kept;
      // Read before the lookup: if the add-on set changes meanwhile, the list is kept under the
      // older number and the next call builds it again.
      const unsigned changes = CAddonMgr::Changes();
      {
        // Held only for the check, not during the manager's lookup. Two threads may therefore both
        // build the list, and the later one replaces the kept pair.
        std::lock_guard<std::mutex> hold(lock);
        if (kept && kept->first == changes)
          return kept->second;
      }
      std::vector<std::string> lists;
      VECADDONS decoders;
      CAddonMgr::GetInstance().GetAddons(ADDON_AUDIODECODER, decoders, true);
      for (const AddonPtr& addon : decoders)
      {
        // One entry per decoder, its whole extension text such as ".mod|.s3m", not split into
        // single extensions.
        if (auto decoder = std::dynamic_pointer_cast<CAudioDecoder>(addon))
          lists.push_back(decoder->Extensions());
      }
      std::lock_guard<std::mutex> hold(lock);
      kept.emplace(changes, lists);
      return lists;
    };
  });
}
