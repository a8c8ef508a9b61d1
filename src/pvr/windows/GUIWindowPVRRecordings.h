#pragma once

#include "pvr/windows/GUIWindowPVRBase.h"
#include "video/thumbs/VideoThumbLoader.h"

#include <memory>
#include <string>

namespace PVR
{

// The recordings of one kind: the active ones or the trash, in folders when
// the collection groups them. Deleting and emptying the trash always ask
// first.
class CGUIWindowPVRRecordings : public CGUIWindowPVRBase
{
public:
  explicit CGUIWindowPVRRecordings(bool radio);
  ~CGUIWindowPVRRecordings() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void OnWindowLoaded() override;
  void AttachObservers() override;

  bool IsDeletedView() const { return m_deletedView; }

protected:
  bool OnViewItemClicked(const std::shared_ptr<CFileItem>& item, int action) override;
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  void UpdateButtons() override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  void OnPrepareFileItems(CFileItemList& items) override;
  std::string ListingPath() const override;

  bool ConfirmAndDelete(const CFileItem& item);
  bool UndeleteItem(const CFileItem& item);
  bool ConfirmEmptyTrash(const CFileItem& item);
  bool RenameItem(const CFileItem& item);
  bool SetItemWatched(const std::shared_ptr<CFileItem>& item, int button);

private:
  // Follows its models, or leaves them.
  void Follow(bool attach);
  bool AtRoot() const;
  // Drops the item from the shown list; the collection's update follows.
  void RemoveShown(const CFileItem& item);

  bool m_deletedView = false;
  CVideoThumbLoader m_artLoader;
};

} // namespace PVR
