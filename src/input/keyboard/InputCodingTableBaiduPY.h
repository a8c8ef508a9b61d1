#pragma once

#include "core/CriticalSection.h"
#include "core/Event.h"
#include "core/Thread.h"
#include "input/keyboard/InputCodingTable.h"

#include <atomic>
#include <deque>
#include <map>
#include <string>
#include <vector>

// Chinese words for a typed pinyin code from an outside web service, twenty
// at a time; the layout's "apiurl" gives the address. Requests queue on the
// GUI thread and a worker of the table's own ("BaiduPYApi") fetches them.
class CInputCodingTableBaiduPY : public IInputCodingTable, public CThread
{
public:
  // The address format: "{code}", "{start}" and "{end}" stand for the code
  // (percent-encoded) and the indices of the page.
  explicit CInputCodingTableBaiduPY(const std::string& strUrl);
  ~CInputCodingTableBaiduPY() override;

  void Start() override;
  void Stop() override;
  bool IsReady() const override { return m_initialized; }
  bool RequestCandidatePage(const std::string& code, bool firstPage) override;
  std::vector<std::wstring> TakeCandidates(int responseNumber) override;

  // The address of one page; empty when the format gives none that may be
  // asked (https, or http to this machine only).
  static std::string BuildUrl(const std::string& format, const std::string& code, int start,
                              int end);
  // The candidates of an answer body, in the order of its entries.
  static std::vector<std::wstring> ParseAnswer(const std::string& body);
  static std::wstring UnescapeUnicode(const std::string& escaped);

  // A larger answer is not read.
  static constexpr size_t MaxAnswerSize = 1024 * 1024;

protected:
  void Process() override;

private:
  bool Fetch(const std::string& url, std::string& body);
  void HandleResponse(const std::string& code, const std::string& body);

  std::string m_url;
  std::string m_code;
  int m_messagecounter = 0;
  int m_api_begin = 0;
  int m_api_end = 20;
  bool m_lastpage = false;
  std::atomic<bool> m_initialized{false};
  std::deque<std::string> m_work;
  std::map<int, std::vector<std::wstring>> m_responses;
  CEvent m_Event;
  mutable CCriticalSection m_CS;
};
