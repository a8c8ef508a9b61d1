#pragma once

#include "windows/GUIMediaWindow.h"

#include "addons/AddonType.h"

#include <string>
#include <vector>

class CFileItem;

// The add-on browser (window 10040): the addons:// listings with the
// browser's buttons, the repository filters, installs in progress on the
// items, and the entry that installs from a package file. GUI thread.
class CGUIWindowAddonBrowser : public CGUIMediaWindow
{
public:
  CGUIWindowAddonBrowser();
  ~CGUIWindowAddonBrowser() override;

  bool OnMessage(CGUIMessage& message) override;

  // Whether none of the space-separated language codes is English or the
  // language of locale ("de_DE"; "no" stands for "nb_NO").
  static bool IsForeignLanguage(const std::string& languages, const std::string& locale);

  // Lets the user choose installed add-ons of the types (and, with
  // showInstallable or its "get more" button, ones a repository offers,
  // installed on choosing): 1 when the choice was confirmed, the ids then
  // the chosen ones ("" for the none entry); else 0. GUI thread.
  static int ChooseAddons(ADDON::TYPE type, std::string& addonId, bool showNone, bool showDetails,
                          bool showInstalled, bool showInstallable, bool showMore);
  static int ChooseAddons(const std::vector<ADDON::TYPE>& types, std::string& addonId,
                          bool showNone, bool showDetails, bool showInstalled, bool showInstallable,
                          bool showMore);
  static int ChooseAddons(const std::vector<ADDON::TYPE>& types, std::vector<std::string>& addonIds,
                          bool showNone, bool showDetails, bool multipleSelection,
                          bool showInstalled, bool showInstallable, bool showMore);

protected:
  bool OnClick(int item) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  void UpdateButtons() override;
  bool GetDirectory(const std::string& path, CFileItemList& items) override;
  std::string GetStartFolder(const std::string& dir) override;

private:
  void ShowRepositoryUpdateTime();
  static void ShowInstallProgress(CFileItem& item);
  void SendToSelf(int message, int control, int param1 = 0);

  // The package chosen last: the next choice starts in its folder.
  std::string m_lastPackage;
};
