/*
 * Lists the programmes of the channel being played and opens the details of the one clicked. The
 * entries are fetched once per opening, in OnInitWindow, and dropped again in OnDeinitWindow, so
 * the list doesn't follow guide changes while it is shown. m_entries and the view hold the same
 * rows, which is why a view row can be used as an index into m_entries.
 */
#include "pvr/windows/GUIDialogPVRGuideOSD.h"

#include "gui/GraphicContext.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pvr/PVRManager.h"
#include "pvr/channels/PVRChannel.h"
#include "pvr/epg/Epg.h"
#include "pvr/epg/EpgInfoTag.h"
#include "pvr/windows/GUIWindowPVRBase.h"
#include "pvr/windows/PVRGuideLinks.h"

namespace PVR
{

CGUIDialogPVRGuideOSD::CGUIDialogPVRGuideOSD()
    : CGUIDialogPVRListOSD(WindowDialogPvrOsdGuide, "DialogPVRGuideOSD.xml"),
      m_entries(std::make_unique<CFileItemList>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogPVRGuideOSD::~CGUIDialogPVRGuideOSD() = default;

void CGUIDialogPVRGuideOSD::OnInitWindow()
{
  CPVRManager* manager = CPVRManager::Existing();
  if (manager == nullptr || !manager->IsPlaying())
  {
    Close(false, 0, true, true);
    return;
  }
  {
    CScopedLock lock(CGraphicContext::GetInstance());
    m_viewControl.SetCurrentView(65536);
    m_viewControl.Clear();
    m_entries->Clear();
    manager->GetCurrentEpg(*m_entries);
    // Each entry shows its times beside its title.
    for (int i = 0; i < m_entries->Size(); ++i)
      SetInfoProperties(*m_entries->Get(i));
    m_viewControl.SetItems(*m_entries);
  }
  CGUIDialog::OnInitWindow();

  const int64_t now = EPG::NowUTC();
  int selected = 0;
  for (int i = 0; i < m_entries->Size(); ++i)
  {
    // The start counts and the end doesn't, so at a change of programmes just one matches: with
    // 100 to 200 and 200 to 300, the time 200 selects the second. If none is running, row 0 stays
    // selected.
    const auto& tag = m_entries->Get(i)->GetEPGInfoTag();
    if (tag != nullptr && tag->StartTime() <= now && now < tag->EndTime())
    {
      selected = i;
      break;
    }
  }
  m_viewControl.SetSelectedItem(selected);
}

bool CGUIDialogPVRGuideOSD::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked && m_viewControl.HasControl(message.GetSenderId()) &&
      (message.GetParam1() == ActionSelectItem || message.GetParam1() == ActionMouseLeftClick ||
       message.GetParam1() == ActionShowInfo || message.GetParam1() == ActionMouseRightClick))
  {
    ShowGuideEntryInfo(m_viewControl.GetSelectedItem());
    return true;
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogPVRGuideOSD::ShowGuideEntryInfo(int index)
{
  // The row comes straight from the view, which may have no selection when the guide is empty.
  if (index < 0 || index >= m_entries->Size())
    return;
  CGUIWindowPVRBase::ShowBroadcastInfo(*m_entries->Get(index));
}

void CGUIDialogPVRGuideOSD::OnDeinitWindow(int nextWindowID)
{
  CGUIDialog::OnDeinitWindow(nextWindowID);
  m_viewControl.Clear();
  m_entries->Clear();
}

} // namespace PVR
