#include "scripting/lib/Dialog.h"

#include "core/MD5.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogNumeric.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogTextViewer.h"
#include "dialogs/GUIDialogYesNo.h"
#include "gui/GraphicContext.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/engine/KeyboardDialogs.h"
#include "gui/lib/WindowIDs.h"
#include "scripting/lib/LanguageHook.h"
#include "scripting/lib/Window.h"
#include "settings/MediaSourceSettings.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace VRINAddon::vringui
{
namespace
{

constexpr const char* NoWindow = "Error: Window is NULL, this is not possible :-)";

CCriticalSection& GuiLock()
{
  return CGraphicContext::GetInstance();
}

// A dialog window is one object: a second script asking for it while the
// first one's is up waits its turn rather than refilling the open one.
std::unique_lock<std::mutex> TakeTurn(int windowId)
{
  static std::mutex lock;
  static std::map<int, std::mutex> turns;
  std::mutex* turn = nullptr;
  {
    std::scoped_lock guard(lock);
    turn = &turns[windowId];
  }
  return std::unique_lock<std::mutex>(*turn);
}

// Under the GUI lock.
template<class T>
T& Fetch(int windowId, const char* missing = NoWindow)
{
  T* window = CGUIWindowManager::GetInstance().GetWindow<T>(windowId);
  if (!window)
    throw WindowException("%s", missing);
  return *window;
}

void ArmAutoClose(CGUIDialog& dialog, int autoclose)
{
  if (autoclose > 0)
    dialog.SetAutoClose(static_cast<unsigned int>(autoclose));
}

void SetLines(CGUIDialogBoxBase& box, const std::string& line1, const std::string& line2,
              const std::string& line3)
{
  const std::string* lines[] = {&line1, &line2, &line3};
  for (unsigned int i = 0; i < 3; ++i)
    if (!lines[i]->empty())
      box.SetLine(i, CVariant(*lines[i]));
}

SystemTime Now()
{
  SystemTime now;
  CDateTime::GetCurrentDateTime().GetAsSystemTime(now);
  return now;
}

// Digits only: atoi would take "1x" as 1 and "-5" as a number.
bool Number(const std::string& text, size_t from, size_t length, int& value)
{
  if (from + length > text.size())
    return false;
  value = 0;
  for (size_t i = from; i < from + length; ++i)
  {
    if (!std::isdigit(static_cast<unsigned char>(text[i])))
      return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

std::string LowerMD5(const std::string& text)
{
  std::string digest = CMD5::GetMD5(text);
  TextUtils::ToLower(digest);
  return digest;
}

// The text typed twice alike, hidden; its digest is all that leaves here.
bool AskNewPassword(std::string& digest, const std::string& heading, unsigned int autoCloseMs)
{
  std::string first;
  std::string second;
  bool agreed = CKeyboardDialogs::ShowAndGetInput(first, CVariant(heading), true, true,
                                                  autoCloseMs) &&
                CKeyboardDialogs::ShowAndGetInput(second, CVariant(12341), true, true, autoCloseMs);
  if (agreed && first != second)
  {
    CGUIDialogOK::ShowAndGetInput(CVariant(12341), CVariant(12344));
    agreed = false;
  }
  if (agreed)
    digest = first.empty() ? std::string() : LowerMD5(first);
  std::fill(first.begin(), first.end(), '\0');
  std::fill(second.begin(), second.end(), '\0');
  return agreed;
}

std::string DateText(const SystemTime& date)
{
  return TextUtils::Format("%2d/%2d/%4d", date.wDay, date.wMonth, date.wYear);
}

std::string TimeText(const SystemTime& time)
{
  return TextUtils::Format("%2d:%02d", time.wHour, time.wMinute);
}

std::vector<CMediaSource> SourcesOf(const std::string& shares)
{
  CScopedLock lock(GuiLock());
  const MediaSourceList* sources = CMediaSourceSettings::Get().GetSources(shares);
  if (!sources)
    throw WindowException("Error: GetSources given %s is NULL.", shares.c_str());
  return *sources;
}

std::string BrowseMask(const std::string& mask, bool treatAsFolder)
{
  return treatAsFolder && !mask.empty() ? mask + "|.rar|.zip" : mask;
}

} // namespace

bool ReadDefaultDate(const std::string& text, SystemTime& date)
{
  int day = 0;
  int month = 0;
  int year = 0;
  if (text.size() != 10 || !Number(text, 0, 2, day) || !Number(text, 3, 2, month) ||
      !Number(text, 6, 4, year))
    return false;
  // The calendar's own check: no 31st of April, no 29th of February in 2015.
  CDateTime check;
  if (year < 1601 || !check.SetDate(year, month, day))
    return false;
  date.wDay = static_cast<uint16_t>(day);
  date.wMonth = static_cast<uint16_t>(month);
  date.wYear = static_cast<uint16_t>(year);
  return true;
}

bool ReadDefaultTime(const std::string& text, SystemTime& time)
{
  int hour = 0;
  int minute = 0;
  if (text.size() != 5 || !Number(text, 0, 2, hour) || !Number(text, 3, 2, minute) || hour > 23 ||
      minute > 59)
    return false;
  time.wHour = static_cast<uint16_t>(hour);
  time.wMinute = static_cast<uint16_t>(minute);
  return true;
}

Dialog::Dialog() : m_hook(ThreadHook()) {}

bool Dialog::yesno(const std::string& heading, const std::string& line1, const std::string& line2,
                   const std::string& line3, const std::string& nolabel,
                   const std::string& yeslabel, int autoclose)
{
  CBlockingCallGuard guard(m_hook);
  auto turn = TakeTurn(WindowDialogYesNo);
  CGUIDialogYesNo* dialog = nullptr;
  {
    CScopedLock lock(GuiLock());
    dialog = &Fetch<CGUIDialogYesNo>(WindowDialogYesNo);
    if (!heading.empty())
      dialog->SetHeading(CVariant(heading));
    SetLines(*dialog, line1, line2, line3);
    if (!nolabel.empty())
      dialog->SetChoice(0, CVariant(nolabel));
    if (!yeslabel.empty())
      dialog->SetChoice(1, CVariant(yeslabel));
    ArmAutoClose(*dialog, autoclose);
  }
  dialog->Open();
  CScopedLock lock(GuiLock());
  return dialog->IsConfirmed();
}

bool Dialog::ok(const std::string& heading, const std::string& line1, const std::string& line2,
                const std::string& line3)
{
  CBlockingCallGuard guard(m_hook);
  auto turn = TakeTurn(WindowDialogOk);
  CGUIDialogOK* dialog = nullptr;
  {
    CScopedLock lock(GuiLock());
    dialog = &Fetch<CGUIDialogOK>(WindowDialogOk);
    if (!heading.empty())
      dialog->SetHeading(CVariant(heading));
    SetLines(*dialog, line1, line2, line3);
  }
  dialog->Open();
  CScopedLock lock(GuiLock());
  return dialog->IsConfirmed();
}

int Dialog::select(const std::string& heading, const std::vector<std::string>& list, int autoclose)
{
  CBlockingCallGuard guard(m_hook);
  auto turn = TakeTurn(WindowDialogSelect);
  CGUIDialogSelect* dialog = nullptr;
  {
    CScopedLock lock(GuiLock());
    dialog = &Fetch<CGUIDialogSelect>(WindowDialogSelect);
    dialog->Reset();
    if (!heading.empty())
      dialog->SetHeading(CVariant(heading));
    for (const std::string& entry : list)
      dialog->Add(entry);
    ArmAutoClose(*dialog, autoclose);
  }
  dialog->Open();
  CScopedLock lock(GuiLock());
  const std::vector<int>& chosen = dialog->GetSelectedIndices();
  return chosen.empty() ? -1 : chosen.front();
}

std::optional<std::vector<int>> Dialog::multiselect(const std::string& heading,
                                                    const std::vector<std::string>& options,
                                                    int autoclose)
{
  CBlockingCallGuard guard(m_hook);
  auto turn = TakeTurn(WindowDialogSelect);
  CGUIDialogSelect* dialog = nullptr;
  {
    CScopedLock lock(GuiLock());
    dialog = &Fetch<CGUIDialogSelect>(WindowDialogSelect, "Error: Window is NULL");
    dialog->Reset();
    dialog->SetMultiSelection(true);
    dialog->SetHeading(CVariant(heading));
    for (const std::string& option : options)
      dialog->Add(option);
    ArmAutoClose(*dialog, autoclose);
  }
  dialog->Open();
  CScopedLock lock(GuiLock());
  if (!dialog->IsConfirmed())
    return std::nullopt;
  return dialog->GetSelectedIndices();
}

void Dialog::textviewer(const std::string& heading, const std::string& text)
{
  CBlockingCallGuard guard(m_hook);
  auto turn = TakeTurn(WindowDialogTextViewer);
  CGUIDialogTextViewer* dialog = nullptr;
  {
    CScopedLock lock(GuiLock());
    dialog = &Fetch<CGUIDialogTextViewer>(WindowDialogTextViewer);
    // Set even when empty: the viewer keeps the last caller's texts.
    dialog->SetHeading(heading);
    dialog->SetText(text);
  }
  dialog->Open();
}

BrowseResult Dialog::browse(int type, const std::string& heading, const std::string& shares,
                            const std::string& mask, bool useThumbs, bool treatAsFolder,
                            const std::string& defaultt, bool enableMultiple)
{
  BrowseResult result;
  if (enableMultiple)
    result = browseMultiple(type, heading, shares, mask, useThumbs, treatAsFolder, defaultt);
  else
    result = browseSingle(type, heading, shares, mask, useThumbs, treatAsFolder, defaultt);
  return result;
}

std::string Dialog::browseSingle(int type, const std::string& heading, const std::string& shares,
                                 const std::string& mask, bool useThumbs, bool treatAsFolder,
                                 const std::string& defaultt)
{
  CBlockingCallGuard guard(m_hook);
  const std::vector<CMediaSource> sources = SourcesOf(shares);
  std::string value = defaultt;
  if (type == 1)
    CGUIDialogFileBrowser::ShowAndGetFile(sources, BrowseMask(mask, treatAsFolder), heading, value,
                                          useThumbs, treatAsFolder);
  else if (type == 2)
    CGUIDialogFileBrowser::ShowAndGetImage(sources, heading, value);
  else
    CGUIDialogFileBrowser::ShowAndGetDirectory(sources, heading, value, type != 0);
  return value;
}

std::vector<std::string> Dialog::browseMultiple(int type, const std::string& heading,
                                                const std::string& shares, const std::string& mask,
                                                bool useThumbs, bool treatAsFolder,
                                                const std::string& /*defaultt*/)
{
  CBlockingCallGuard guard(m_hook);
  const std::vector<CMediaSource> sources = SourcesOf(shares);
  std::vector<std::string> paths;
  if (type == 1)
    CGUIDialogFileBrowser::ShowAndGetFileList(sources, BrowseMask(mask, treatAsFolder), heading,
                                              paths, useThumbs, treatAsFolder);
  else if (type == 2)
    CGUIDialogFileBrowser::ShowAndGetImageList(sources, heading, paths);
  else
    throw WindowException("Error: Cannot retreive multuple directories using browse %s is NULL.",
                          shares.c_str());
  return paths;
}

std::string Dialog::numeric(int type, const std::string& heading, const std::string& defaultt)
{
  if (heading.empty())
    return {};
  CBlockingCallGuard guard(m_hook);
  auto turn = TakeTurn(WindowDialogNumeric);
  std::string value;
  SystemTime when = Now();
  if (type == 1)
  {
    ReadDefaultDate(defaultt, when);
    if (CGUIDialogNumeric::ShowAndGetDate(when, heading))
      value = DateText(when);
  }
  else if (type == 2)
  {
    ReadDefaultTime(defaultt, when);
    if (CGUIDialogNumeric::ShowAndGetTime(when, heading))
      value = TimeText(when);
  }
  else if (type == 3)
  {
    value = defaultt;
    if (!CGUIDialogNumeric::ShowAndGetIPAddress(value, heading))
      value.clear();
  }
  else
  {
    value = defaultt;
    if (!CGUIDialogNumeric::ShowAndGetNumber(value, heading))
      value.clear();
  }
  return value;
}

void Dialog::notification(const std::string& heading, const std::string& message,
                          const std::string& icon, int time, bool sound)
{
  const std::string image = icon.empty() ? "info" : icon;
  const unsigned int displayTime = time > 0 ? static_cast<unsigned int>(time) : 5000;
  int type = CGUIDialogKaiToast::Default;
  if (image == "info")
    type = CGUIDialogKaiToast::Info;
  else if (image == "warning")
    type = CGUIDialogKaiToast::Warning;
  else if (image == "error")
    type = CGUIDialogKaiToast::Error;
  if (type == CGUIDialogKaiToast::Default)
    CGUIDialogKaiToast::QueueNotification(image, type, heading, message, displayTime, sound, 1000);
  else
    CGUIDialogKaiToast::QueueNotification(type, heading, message, displayTime, sound, 1000);
}

std::string Dialog::input(const std::string& heading, const std::string& defaultt, int type,
                          int option, int autoclose)
{
  CBlockingCallGuard guard(m_hook);
  const unsigned int autoCloseMs = autoclose > 0 ? static_cast<unsigned int>(autoclose) : 0;
  std::string value = defaultt;
  SystemTime when = Now();
  bool confirmed = false;
  switch (type)
  {
    case 0:
    {
      auto turn = TakeTurn(WindowDialogKeyboard);
      confirmed = CKeyboardDialogs::ShowAndGetInput(value, CVariant(heading), true,
                                                    (option & 2) != 0, autoCloseMs);
      break;
    }
    case 1:
    {
      auto turn = TakeTurn(WindowDialogNumeric);
      confirmed = CGUIDialogNumeric::ShowAndGetNumber(value, heading, autoCloseMs);
      break;
    }
    case 2:
    {
      auto turn = TakeTurn(WindowDialogNumeric);
      ReadDefaultDate(defaultt, when);
      confirmed = CGUIDialogNumeric::ShowAndGetDate(when, heading);
      if (confirmed)
        value = DateText(when);
      break;
    }
    case 3:
    {
      auto turn = TakeTurn(WindowDialogNumeric);
      ReadDefaultTime(defaultt, when);
      confirmed = CGUIDialogNumeric::ShowAndGetTime(when, heading);
      if (confirmed)
        value = TimeText(when);
      break;
    }
    case 4:
    {
      auto turn = TakeTurn(WindowDialogNumeric);
      confirmed = CGUIDialogNumeric::ShowAndGetIPAddress(value, heading);
      break;
    }
    case 5:
    {
      auto turn = TakeTurn(WindowDialogKeyboard);
      if ((option & 1) != 0)
      {
        // The script keeps its own stored form: a match leaves it as given.
        std::string stored = defaultt;
        confirmed = CKeyboardDialogs::ShowAndVerifyPassword(stored, heading, 0, autoCloseMs) ==
                    CKeyboardDialogs::PasswordCorrect;
      }
      else
      {
        confirmed = AskNewPassword(value, heading, autoCloseMs);
      }
      break;
    }
    default:
      break;
  }
  if (!confirmed)
    value.clear();
  return value;
}

} // namespace VRINAddon::vringui
