/*
 * Asks the user to insert a disc and reports whether Play was confirmed. ShowAndGetInput takes the
 * texts from the stub file, fills the dialog and opens it; while it is open, FrameMove keeps Play
 * in step with the drive and OnMessage handles the two buttons.
 */
#include "dialogs/GUIDialogPlayEject.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "items/FileItem.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "platform/win32/Win32Util.h"
#include "settings/AdvancedSettings.h"

namespace
{

constexpr int ControlEject = 10;
constexpr int ControlPlay = 11;

bool DiscPresent()
{
  return CMediaManager::GetInstance().HasCdInfo("");
}

bool IsDiscStub(const CFileItem& item)
{
  return item.IsType(CAdvancedSettings::GetInstance().discStubExtensions.c_str());
}

} // namespace

CGUIDialogPlayEject::CGUIDialogPlayEject() : CGUIDialogYesNo(WindowDialogPlayEject) {}

CGUIDialogPlayEject::~CGUIDialogPlayEject() = default;

bool CGUIDialogPlayEject::OnMessage(CGUIMessage& message)
{
  if (message.GetMessage() == GuiMsgClicked)
  {
    if (message.GetSenderId() == ControlPlay)
    {
      // The drive is asked again at the click, since the disc may have gone since the last frame.
      // Without a disc the click is consumed and the dialog stays open.
      if (DiscPresent())
      {
        m_bConfirmed = true;
        Close();
      }
      return true;
    }
    if (message.GetSenderId() == ControlEject)
    {
      CWIN32Util::ToggleTray();
      return true;
    }
  }
  return CGUIDialogYesNo::OnMessage(message);
}

void CGUIDialogPlayEject::FrameMove()
{
  // Runs each frame, so Play becomes usable soon after a disc goes in.
  SendMessage(DiscPresent() ? GuiMsgEnabled : GuiMsgDisabled, ControlPlay);
  CGUIDialogYesNo::FrameMove();
}

void CGUIDialogPlayEject::OnInitWindow()
{
  // The default control is chosen before the base class initialises the window, so the focus need
  // not start on a disabled Play.
  if (DiscPresent())
    m_defaultControl = ControlPlay;
  else
  {
    SendMessage(GuiMsgDisabled, ControlPlay);
    m_defaultControl = ControlEject;
  }
  CGUIDialogYesNo::OnInitWindow();
}

bool CGUIDialogPlayEject::ShowAndGetInput(const CFileItem& item)
{
  if (!IsDiscStub(item))
    return false;
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogPlayEject>(
      WindowDialogPlayEject);
  if (dialog == nullptr)
    return false;

  std::string title, message;
  CVRINTinyXML document;
  if (document.LoadFile(item.GetPath()))
  {
    const TiXmlElement* root = document.RootElement();
    if (root != nullptr && TextUtils::EqualsNoCase(root->ValueStr(), "discstub"))
    {
      XmlHelpers::GetString(root, "title", title);
      XmlHelpers::GetString(root, "message", message);
    }
    else
      CLog::Log(LOGERROR, "Error loading %s, no <discstub> node",
                CURL::GetRedacted(item.GetPath()).c_str());
  }
  // A stub that fails to load or names no title falls back to the item's label.
  if (title.empty())
    title = item.GetLabel();

  dialog->SetHeading(219);
  dialog->SetLine(0, 429);
  dialog->SetLine(1, title);
  dialog->SetLine(2, message);
  // Choices count from 0 while their controls start at 10, so Play is choice 1 and Eject choice 0.
  dialog->SetChoice(ControlPlay - 10, 208);
  dialog->SetChoice(ControlEject - 10, 13391);
  dialog->Open();
  return dialog->IsConfirmed();
}
