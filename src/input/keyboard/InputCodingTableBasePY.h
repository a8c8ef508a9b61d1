#pragma once

#include "input/keyboard/InputCodingTable.h"

#include <string>
#include <vector>

// Chinese from one typed pinyin syllable, answered from the built-in table.
class CInputCodingTableBasePY : public IInputCodingTable
{
public:
  CInputCodingTableBasePY();
  ~CInputCodingTableBasePY() override = default;

  bool RequestCandidatePage(const std::string& code, bool firstPage) override;
  std::vector<std::wstring> TakeCandidates(int responseNumber) override;

private:
  std::vector<std::wstring> m_words;
};
