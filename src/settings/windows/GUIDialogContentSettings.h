#pragma once

#include "addons/scrapers/Scraper.h"
#include "settings/windows/GUIDialogSettingsManualBase.h"

#include <map>
#include <memory>
#include <vector>

class CFileItem;
class CFileItemList;
struct ScanSettings;

// Tells the library what a source holds: the content kind (spinner 20), the
// scraper that reads it (list 21, get-more last), the scraper's own settings
// (button 22) and the scan options as rows. The library windows open it
// with Show and store what it hands back; the dialog stores nothing. GUI
// thread.
class CGUIDialogContentSettings : public CGUIDialogSettingsManualBase
{
public:
  static constexpr int ControlContentType = 20;
  static constexpr int ControlScraperList = 21;
  static constexpr int ControlScraperSettings = 22;
  static constexpr int ControlStart = 30;

  CGUIDialogContentSettings();
  ~CGUIDialogContentSettings() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;

  // Opens the dialog modally; content 5 takes the scraper's own. True when
  // confirmed: the scraper (null for none) and the record are the user's.
  static bool Show(ADDON::ScraperPtr& scraper, ScanSettings& settings, int content = 5);

  void SetScraper(ADDON::ScraperPtr scraper) { m_scraper = std::move(scraper); }
  void SetScanSettings(const ScanSettings& settings);

  void OnSettingChanged(const CSetting* setting) override;

protected:
  void OnInitWindow() override;
  void Save() override;
  void OnConfirmed() override;
  void PrepareView() override;
  void InitializeSettings() override;

private:
  void FillContentTypes();
  void LoadScrapers(int content);
  void FillScraperList();

  bool m_needsSaving = false;
  int m_content = 5;
  int m_originalContent = 5;
  ADDON::ScraperPtr m_scraper;
  bool m_showScanSettings = false;
  bool m_scanRecursive = false;
  bool m_useDirNames = false;
  bool m_containsSingleItem = false;
  bool m_exclude = false;
  bool m_noUpdating = false;
  std::map<int, std::vector<ADDON::ScraperPtr>> m_scrapers;
  std::map<int, ADDON::ScraperPtr> m_lastSelected;
  std::unique_ptr<CFileItemList> m_vecItems;
};
