/*
 * Shows the info texts of the playing radio channel's tag, one page at a time. OnInitWindow fills
 * the spin with the pages that have text and shows the first of them. After that a change of the
 * radio data runs Update, and a click on the spin shows the chosen page. The table Kinds ties spin
 * value, label and text getter together for all three paths. The info panel is shown as soon as
 * one page has had text since the dialog was opened.
 */
#include "pvr/windows/GUIDialogPVRRadioRDSInfo.h"

#include "core/LocalizedStringServices.h"
#include "core/ServiceStore.h"
#include "gui/InfoLabelText.h"
#include "gui/controls/GUITextBox.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "pvr/channels/PVRRadioRDSInfoTag.h"
#include "pvr/windows/PVRWindowsServices.h"

namespace PVR
{
namespace
{

constexpr int ButtonClose = 10;
constexpr int SpinPages = 21;
constexpr int TextPage = 22;
constexpr int PanelInfo = 70;

struct PageKind
{
  int value;
  uint32_t label;
  std::string (*text)(const CPVRRadioRDSInfoTag& tag);
};

// In the order the pages are examined; the spin value is the index + 1.
constexpr PageKind Kinds[CGUIDialogPVRRadioRDSInfo::PageCount] = {
    {1, 29916, [](const CPVRRadioRDSInfoTag& tag) { return tag.GetInfoNews(); }},
    {2, 29917, [](const CPVRRadioRDSInfoTag& tag) { return tag.GetInfoNewsLocal(); }},
    {3, 29918, [](const CPVRRadioRDSInfoTag& tag) { return tag.GetInfoSport(); }},
    {4, 400, [](const CPVRRadioRDSInfoTag& tag) { return tag.GetInfoWeather(); }},
    {5, 29919, [](const CPVRRadioRDSInfoTag& tag) { return tag.GetInfoLottery(); }},
    {6, 29920, [](const CPVRRadioRDSInfoTag& tag) { return tag.GetInfoStock(); }},
    {7, 29921, [](const CPVRRadioRDSInfoTag& tag) { return tag.GetInfoOther(); }},
    {8, 19602, [](const CPVRRadioRDSInfoTag& tag) { return tag.GetInfoCinema(); }},
    {9, 29922, [](const CPVRRadioRDSInfoTag& tag) { return tag.GetInfoHoroscope(); }},
};

// The result can be null, so callers test it before they read a page.
std::shared_ptr<CPVRRadioRDSInfoTag> PlayingTag()
{
  return GetServices<PVRWindowsServices>()->playingRadioRDSTag();
}

} // namespace

CGUIDialogPVRRadioRDSInfo::CGUIDialogPVRRadioRDSInfo()
    : CGUIDialog(WindowDialogPvrRadioRdsInfo, "DialogPVRRadioRDSInfo.xml"),
      m_item(std::make_shared<CFileItem>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogPVRRadioRDSInfo::~CGUIDialogPVRRadioRDSInfo() = default;

std::shared_ptr<CFileItem> CGUIDialogPVRRadioRDSInfo::GetCurrentListItem(int)
{
  return m_item;
}

bool CGUIDialogPVRRadioRDSInfo::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked)
  {
    const int sender = message.GetSenderId();
    if (sender == ButtonClose)
    {
      Close();
      return true;
    }
    if (sender == SpinPages && GetControl(SpinPages) != nullptr && GetControl(TextPage) != nullptr)
    {
      if ((m_tag = PlayingTag()))
      {
        // The spin is asked through a message the dialog sends to itself, and the answer comes
        // back in the first parameter: 4 means Kinds[3]. The range test keeps any other number
        // from indexing outside the table.
        CGUIMessage selected(GuiMsgItemSelected, GetID(), SpinPages);
        OnMessage(selected);
        const int value = selected.GetParam1();
        if (value >= 1 && value <= PageCount)
          ShowPageText(Kinds[value - 1].text(*m_tag));
      }
      // Only pages with text show the panel: without a tag it stays empty.
      ShowPanel();
    }
  }
  else if (message.GetMessage() == GuiMsgNotifyAll &&
           message.GetParam1() == GuiMsgRadioDataChanged && IsActive())
  {
    Update();
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogPVRRadioRDSInfo::OnInitWindow()
{
  CGUIDialog::OnInitWindow();
  // The object outlives its window, so the marks of the last opening must go before pages are
  // added again.
  m_anyPage = false;
  for (Page& page : m_pages)
    page.present = false;

  m_tag = PlayingTag();
  if (GetControl(SpinPages) == nullptr || GetControl(TextPage) == nullptr)
    return;

  // Without this reset a second opening would add its labels to those of the first.
  SendMessage(GuiMsgLabelReset, SpinPages);
  for (int i = 0; i < PageCount && m_tag != nullptr; ++i)
  {
    const std::string text = Kinds[i].text(*m_tag);
    if (text.empty())
      continue;
    AddSpinEntry(i);
    if (!m_anyPage)
    {
      ShowPageText(text);
      SendMessage(GuiMsgItemSelect, SpinPages, Kinds[i].value);
      m_anyPage = true;
    }
  }
  ShowPanel();
}

void CGUIDialogPVRRadioRDSInfo::OnDeinitWindow(int nextWindowID)
{
  CGUIDialog::OnDeinitWindow(nextWindowID);
  m_tag.reset();
}

void CGUIDialogPVRRadioRDSInfo::Update()
{
  const auto tag = PlayingTag();
  // With no tag playing, the pages and the tag held so far stay as they are.
  if (tag == nullptr)
    return;
  m_tag = tag;
  for (int i = 0; i < PageCount; ++i)
  {
    const std::string text = Kinds[i].text(*tag);
    // A page whose text has become empty keeps its spin entry.
    if (text.empty())
      continue;
    Page& page = m_pages[i];
    if (!page.present)
    {
      AddSpinEntry(i);
      m_anyPage = true;
    }
    // If the pages at index 2 and 5 change together, both are sent in turn and the one at 5 stays
    // on screen.
    if (text != page.lastText)
    {
      SendMessage(GuiMsgItemSelect, SpinPages, Kinds[i].value);
      page.lastText = text;
      ShowPageText(text);
    }
  }
  ShowPanel();
}

void CGUIDialogPVRRadioRDSInfo::AddSpinEntry(int page)
{
  CGUIMessage add(GuiMsgLabelAdd, GetID(), SpinPages, Kinds[page].value);
  add.SetLabel(GetServices<LocalizedStringServices>()->getLocalizedString(Kinds[page].label));
  OnMessage(add);
  // This mark stops Update from adding the same page twice.
  m_pages[page].present = true;
}

void CGUIDialogPVRRadioRDSInfo::ShowPageText(const std::string& text)
{
  // Text from the air is shown as it came, never read as label markup: it
  // stands as the fallback of a label with no portions.
  CInfoLabelText label;
  label.SetFallback(text);
  if (auto* box = dynamic_cast<CGUITextBox*>(GetControl(TextPage)))
    box->SetInfo(label);
}

void CGUIDialogPVRRadioRDSInfo::ShowPanel()
{
  SendMessage(m_anyPage ? GuiMsgVisible : GuiMsgHidden, PanelInfo);
}

} // namespace PVR
