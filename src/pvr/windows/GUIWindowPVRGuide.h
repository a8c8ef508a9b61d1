#pragma once

#include "pvr/windows/GUIWindowPVRBase.h"

#include <memory>

class CFileItemList;

namespace EPG
{
class CGUIEPGGridContainer;
}

namespace PVR
{

// The programme guide of the current group in four views: the timeline
// grid of all channels (control 10), what runs now (11), what comes next
// (12) and the guide of the channel playing (13). The timeline's broadcast
// list is cached and only rebuilt when the guide changed, the group is
// another or nothing was listed yet.
class CGUIWindowPVRGuide : public CGUIWindowPVRBase
{
public:
  static constexpr int ControlTimeline = 10;
  static constexpr int ControlNow = 11;
  static constexpr int ControlNext = 12;
  static constexpr int ControlChannel = 13;
  // At most one re-listing for guide changes in this time.
  static constexpr unsigned int RefreshLimitMs = 3000;

  explicit CGUIWindowPVRGuide(bool radio);
  ~CGUIWindowPVRGuide() override;

  bool OnAction(const CAction& action) override;
  bool OnMessage(CGUIMessage& message) override;
  void OnInitWindow() override;
  // A guide change the limit held back is listed once it ends.
  void FrameMove() override;
  void AttachObservers() override;

  bool GridGoToStart();
  bool GridGoToEnd();
  bool GridGoToNow();
  bool IsTimelineStale() const { return m_timelineStale; }

protected:
  void GetContextButtons(int item, CContextMenuButtons& buttons) override;
  bool OnContextButton(int item, int button) override;
  void UpdateButtons() override;
  bool GetDirectory(const std::string& path, CFileItemList& items) override;
  bool Update(const std::string& path, bool updateFilterPath = true) override;
  void StoreSelectedItemPath() override;
  std::string ListingPath() const override;

private:
  void DetachObservers();
  EPG::CGUIEPGGridContainer* Grid() const;
  void FillTimelineView(CFileItemList& items);
  void FillNowView(CFileItemList& items, bool next);
  void FillChannelView(CFileItemList& items);
  bool OnClickedItem(int actionId);

  std::unique_ptr<CFileItemList> m_timelineItems;
  std::shared_ptr<CPVRChannelGroup> m_timelineGroup;
  // The process clock (ms) before which guide changes only mark the cache.
  unsigned int m_refreshFrom = 0;
  bool m_timelineStale = false;
  // A guide change came while the limit held re-listing back.
  bool m_refreshHeld = false;
};

} // namespace PVR
