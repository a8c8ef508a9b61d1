#include "gui/controls/GuiControlsWiring.h"

#include "gui/controls/GUIListItemLayout.h"
#include "gui/controls/GUIRSSControlServices.h"
#include "gui/controls/lib/GUIListItemServices.h"
#include "jobs/services/RssManager.h"
#include "jobs/services/RssReader.h"
#include "settings/Settings.h"

#include <algorithm>

void WireGuiControls()
{
  // Items delete and invalidate the layouts they own through the layout code.
  CServiceStore<GUIListItemServices>::Update(
      [](GUIListItemServices& items) { CGUIListItemLayout::WireListItemServices(items); });
  // The news ticker runs while the setting allows and the feed manager is
  // active, and drives the manager's readers.
  CServiceStore<GUIRSSControlServices>::Update([](GUIRSSControlServices& ticker) {
    ticker.isTickerEnabled = [] {
      const CRssManager* manager = CRssManager::GetCreatedInstance();
      return manager != nullptr && manager->IsActive() && CSettings::HasBeenInitialized() &&
             CSettings::Get().GetBool(CSettings::SETTING_LOOKANDFEEL_ENABLERSSFEEDS);
    };
    ticker.getUrlSet = [](int setId, RssUrlSet& set) {
      const CRssManager* manager = CRssManager::GetCreatedInstance();
      if (manager == nullptr)
        return false;
      const RssUrls sets = manager->GetUrlSets();
      const auto found = sets.find(setId);
      if (found == sets.end())
        return false;
      set = found->second;
      return true;
    };
    ticker.acquireReader = [](int controlId, int windowId, IRssObserver* observer,
                              CRssReader*& reader) {
      CRssManager* manager = CRssManager::GetCreatedInstance();
      reader = nullptr;
      return manager != nullptr && manager->AcquireReader(controlId, windowId, observer, reader);
    };
    ticker.addTag = [](CRssReader* reader, const std::string& tag) { reader->AddTag(tag); };
    ticker.configureReader = [](CRssReader* reader, IRssObserver* observer,
                                const std::vector<std::string>& urls,
                                const std::vector<int>& intervals, int spaces, bool rtl) {
      reader->Configure(observer, urls, intervals, spaces, rtl);
    };
    ticker.checkForUpdates = [](CRssReader* reader) { reader->QueueDueFeeds(); };
    ticker.getSavedScrollPosition = [](CRssReader* reader) {
      return static_cast<float>(reader->m_savedScrollPosition);
    };
    ticker.setSavedScrollPosition = [](CRssReader* reader, float position) {
      reader->m_savedScrollPosition = static_cast<unsigned int>(std::max(position, 0.0f));
    };
    ticker.setObserver = [](CRssReader* reader, IRssObserver* observer) {
      reader->SetObserver(observer);
    };
  });
}
