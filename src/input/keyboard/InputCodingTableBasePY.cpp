/*
 * Answers a typed syllable at once from a built-in map. RequestCandidatePage splits the matching
 * row into one-character words and posts the completion message, after which TakeCandidates
 * returns that list.
 */
#include "input/keyboard/InputCodingTableBasePY.h"

#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "input/keyboard/PinyinCodeTable.h"

const std::map<std::string, std::wstring>& PinyinCodeTable()
{
  // Built on first use and then shared; if a syllable occurs twice, emplace keeps the earlier row.
  static const std::map<std::string, std::wstring> table = [] {
    std::map<std::string, std::wstring> rows;
    for (size_t i = 0; i < PinyinRowCount; ++i)
      rows.emplace(PinyinRows[i].syllable, PinyinRows[i].characters);
    return rows;
  }();
  return table;
}

CInputCodingTableBasePY::CInputCodingTableBasePY()
{
  m_codechars = "abcdefghijklmnopqrstuvwxyz";
}

bool CInputCodingTableBasePY::RequestCandidatePage(const std::string& code, bool firstPage)
{
  // One page holds every candidate of a syllable.
  if (!firstPage)
    return false;

  // An unknown syllable leaves the list empty but still posts the message, so old candidates do
  // not linger.
  m_words.clear();
  const auto& table = PinyinCodeTable();
  if (const auto row = table.find(code); row != table.end())
  {
    for (wchar_t character : row->second)
      m_words.emplace_back(1, character);
  }

  CGUIMessage message(GuiMsgCodingtableLookupCompleted, 0, 0, 0);
  message.SetStringParam(code);
  CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
  manager.SendThreadMessage(message, manager.GetActiveWindowID());
  return true;
}

std::vector<std::wstring> CInputCodingTableBasePY::TakeCandidates(int)
{
  // Returns a copy, so the list stays available until the next first-page request.
  return m_words;
}
