/*
 * Keeps the texts of a message dialog apart from its controls, so that setters on other threads
 * never touch the controls. The setters turn a variant into a string and store it under m_section,
 * marking the window invalid; the next Process copies the strings and sends them out as label
 * messages. Opening fills in missing button labels, and closing empties the texts, so callers set
 * them anew for each showing.
 */
#include "dialogs/GUIDialogBoxBase.h"

#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "gui/engine/GUIControlTypes.h"
#include "gui/lib/GUIMessage.h"

#include <vector>

namespace
{
constexpr int ControlHeading = 1;
constexpr int ControlLines = 2;
constexpr int ControlTextbox = 9;
constexpr int ControlChoices = 10;
} // namespace

CGUIDialogBoxBase::CGUIDialogBoxBase(int id, const std::string& xmlFile)
    : CGUIDialog(id, xmlFile, DialogModalityType::BLOCKING_MODAL)
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogBoxBase::~CGUIDialogBoxBase() = default;

std::string CGUIDialogBoxBase::TextFromVariant(const CVariant& value)
{
  if (value.isString())
    return value.asString();
  if (value.type() == CVariant::VariantTypeInteger && value.asInteger() != 0)
    return GetServices<LocalizedStringServices>()->getLocalizedString(
        static_cast<uint32_t>(value.asInteger()));
  return "";
}

void CGUIDialogBoxBase::Store(std::string& field, std::string value)
{
  // The lock is taken again while SetLine holds it, so m_section must stay recursive. An equal
  // value returns early and causes no redraw.
  CScopedLock lock(m_section);
  if (field == value)
    return;
  field = std::move(value);
  SetInvalid();
}

void CGUIDialogBoxBase::SetHeading(const CVariant& heading)
{
  Store(m_strHeading, TextFromVariant(heading));
}

void CGUIDialogBoxBase::SetText(const CVariant& text)
{
  std::string value = TextFromVariant(text);
  TextUtils::TrimLeft(value, "\n");
  TextUtils::TrimRight(value, "\n");
  Store(m_text, std::move(value));
}

void CGUIDialogBoxBase::SetLine(unsigned int line, const CVariant& text)
{
  const std::string value = TextFromVariant(text);
  // Held from reading m_text until SetText has stored the result; otherwise two threads setting
  // different lines could lose one of them.
  CScopedLock lock(m_section);
  std::vector<std::string> lines;
  if (!m_text.empty())
    lines = TextUtils::Split(m_text, "\n");
  if (lines.size() < line + 1)
    lines.resize(line + 1);
  lines[line] = value;
  SetText(TextUtils::Join(lines, "\n"));
}

void CGUIDialogBoxBase::SetChoice(int choice, const CVariant& label)
{
  if (choice < 0 || choice > 1)
    return;
  Store(m_strChoices[choice], TextFromVariant(label));
}

std::string CGUIDialogBoxBase::GetHeading() const
{
  CScopedLock lock(m_section);
  return m_strHeading;
}

std::string CGUIDialogBoxBase::GetText() const
{
  CScopedLock lock(m_section);
  return m_text;
}

int CGUIDialogBoxBase::DefaultChoiceLabelId(int) const
{
  return -1;
}

std::string CGUIDialogBoxBase::DefaultChoiceLabel(int controlId) const
{
  const int id = DefaultChoiceLabelId(controlId);
  if (id < 0)
    return "";
  return GetServices<LocalizedStringServices>()->getLocalizedString(static_cast<uint32_t>(id));
}

bool CGUIDialogBoxBase::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      // The base opens the window first; only then is the last answer dropped. Closing leaves
      // m_bConfirmed alone, so the opener can still read it afterwards.
      CGUIDialog::OnMessage(message);
      m_bConfirmed = false;
      return true;
    case GuiMsgWindowDeinit:
      CGUIWindow::OnMessage(message);
      return true;
    default:
      return CGUIDialog::OnMessage(message);
  }
}

// Only an open dialog is processed, so a closed one keeps its flag and its
// texts reach the controls on the first frame it shows.
void CGUIDialogBoxBase::Process(unsigned int currentTime, CDirtyRegionList& dirtyregions)
{
  if (m_bInvalidated)
  {
    std::string heading, text, choices[2];
    {
      // Copies under the lock and sends after releasing it, so setters on other threads do not
      // wait for the message handling.
      CScopedLock lock(m_section);
      heading = m_strHeading;
      text = m_text;
      choices[0] = m_strChoices[0];
      choices[1] = m_strChoices[1];
    }
    auto label = [this](int control, const std::string& value) {
      CGUIMessage message(GuiMsgLabelSet, GetID(), control);
      message.SetLabel(value);
      OnMessage(message);
    };
    label(ControlHeading, heading);
    if (m_showsBody && m_hasTextbox)
      label(ControlTextbox, text);
    else if (m_showsBody)
    {
      // The third line keeps the rest, inner newlines included.
      std::vector<std::string> lines = TextUtils::Split(text, "\n", 3);
      // Short texts are filled up with empty strings, which wipe what an earlier text left in the
      // lower line controls.
      lines.resize(3);
      for (int i = 0; i < 3; ++i)
        label(ControlLines + i, lines[i]);
    }
    label(ControlChoices, choices[0]);
    label(ControlChoices + 1, choices[1]);
  }
  CGUIDialog::Process(currentTime, dirtyregions);
}

void CGUIDialogBoxBase::OnInitWindow()
{
  m_focusOnClose = 0;
  const CGUIControl* box = GetControl(ControlTextbox);
  // The skin decides the body's form: without a text box at this id, Process falls back to the
  // three line controls.
  m_hasTextbox = box != nullptr && box->GetControlType() == GuiControlTextBox;
  {
    CScopedLock lock(m_section);
    for (int i = 0; i < 2; ++i)
    {
      // Only empty labels get the default, so a label set before opening wins.
      if (m_strChoices[i].empty())
        m_strChoices[i] = DefaultChoiceLabel(ControlChoices + i);
    }
  }
  SetInvalid();
  CGUIDialog::OnInitWindow();
}

void CGUIDialogBoxBase::OnDeinitWindow(int nextWindowID)
{
  {
    CScopedLock lock(m_section);
    // Emptied labels also let the next opening choose its defaults afresh.
    m_strHeading.clear();
    m_text.clear();
    m_strChoices[0].clear();
    m_strChoices[1].clear();
  }
  CGUIDialog::OnDeinitWindow(nextWindowID);
}
