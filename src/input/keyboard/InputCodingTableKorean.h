#pragma once

#include "input/keyboard/InputCodingTable.h"

#include <string>
#include <vector>

// Hangul composed in place from the keys of the two-set keyboard and from
// typed jamo; the whole code is recomposed on every call.
class CInputCodingTableKorean : public IInputCodingTable
{
public:
  CInputCodingTableKorean() = default;
  ~CInputCodingTableKorean() override = default;

  CodingTableKind GetTableKind() const override { return Conversion; }
  bool RequestCandidatePage(const std::string& code, bool firstPage) override;
  std::vector<std::wstring> TakeCandidates(int responseNumber) override;
  void SetPrecedingText(const std::string& text) override { m_precedingText = text; }
  std::string ComposeText(const std::string& code) override;

  static std::wstring ComposeWide(const std::wstring& code);

private:
  std::vector<std::wstring> m_candidates;
  std::string m_precedingText;
};
