/*
 * Fills the picture information list from the slideshow labels and keeps it in step with the
 * current slide. Opening the dialog reads the rows, and each frame compares a change counter with
 * the one they were read at, rebuilding them when it differs. The list control is bound to a list
 * the dialog owns, so it is reset before that list is emptied.
 */
#include "pictures/windows/GUIDialogPictureInfo.h"

#include "core/LocalizedStringServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "pictures/windows/SlideshowInfo.h"

namespace
{
// Added to a label's id to get the string id of its name: id 920 would give 21820.
constexpr int RowNameOffset = 20900;
} // namespace

CGUIDialogPictureInfo::CGUIDialogPictureInfo()
    : CGUIDialog(WindowDialogPictureInfo, "DialogPictureInfo.xml"),
      m_infoRows(std::make_unique<CFileItemList>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogPictureInfo::~CGUIDialogPictureInfo() = default;

void CGUIDialogPictureInfo::OnInitWindow()
{
  // The counter is taken before the rows are read. A change during the read then leaves the two
  // unequal, and the next frame reads again.
  m_rowsChanges = CSlideshowInfo::CurrentSlideChanges();
  UpdatePictureInfo();
  CGUIDialog::OnInitWindow();
}

void CGUIDialogPictureInfo::FrameMove()
{
  // Another slide, or the tag read for this one.
  const unsigned int changes = CSlideshowInfo::CurrentSlideChanges();
  if (changes != m_rowsChanges)
  {
    m_rowsChanges = changes;
    UpdatePictureInfo();
  }
  CGUIDialog::FrameMove();
}

bool CGUIDialogPictureInfo::OnAction(const CAction& action)
{
  switch (action.GetID())
  {
    case ActionShowInfo:
      Close();
      return true;
    case ActionPause:
    case ActionNextPicture:
    case ActionPrevPicture:
    case ActionPlay:
    {
      CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
      // The keys are passed on when the slideshow is the active window beneath; otherwise the
      // dialog's own handling applies.
      if (windows.GetActiveWindow() == WindowSlideshow)
        if (CGUIWindow* slideshow = windows.GetWindow(WindowSlideshow))
          return slideshow->OnAction(action);
      break;
    }
    default:
      break;
  }
  return CGUIDialog::OnAction(action);
}

void CGUIDialogPictureInfo::OnDeinitWindow(int nextWindowID)
{
  CGUIDialog::OnDeinitWindow(nextWindowID);
  // The control drops its items before the list they came from is cleared.
  CGUIMessage reset(GuiMsgLabelReset, GetID(), ControlPictureInfo);
  OnMessage(reset);
  m_infoRows->Clear();
}

void CGUIDialogPictureInfo::UpdatePictureInfo()
{
  CGUIMessage reset(GuiMsgLabelReset, GetID(), ControlPictureInfo);
  OnMessage(reset);
  m_infoRows->Clear();
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  const auto strings = GetServices<LocalizedStringServices>();
  for (int id = GUIINFO::SLIDESHOW_LABELS_START; id <= GUIINFO::SLIDESHOW_LABELS_END; ++id)
  {
    // These three ids get no row, even when they have text.
    if (id == 917 || id == 918 || id == 919)
      continue;
    const std::string text = info.GetLabel(id);
    if (text.empty())
      continue;
    auto row = std::make_shared<CFileItem>(
        strings->getLocalizedString(static_cast<uint32_t>(id + RowNameOffset)));
    row->SetLabel2(text);
    m_infoRows->Add(row);
  }
  // Binding passes a plain pointer; m_infoRows stays the owner and has to live as long as the
  // control uses it.
  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlPictureInfo, 0, 0, m_infoRows.get());
  OnMessage(bind);
}
