#pragma once

// Shared by the feed reader and feed manager tests: one nginx for the binary,
// an observer that records what a reader hands it, and a reader on an
// injected clock whose pauses between attempts are recorded.

#include "core/CharsetConverter.h"
#include "jobs/services/RssReader.h"
#include "testsupport/HttpTestServers.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace rsstest
{

inline testsupport::CNginxServer& Nginx()
{
  static testsupport::CNginxServer server;
  return server;
}

class CRecordingObserver : public IRssObserver
{
public:
  void OnTickerUpdate(const RssTicker& ticker) override
  {
    std::lock_guard lock(m_mutex);
    m_ticker = ticker;
    ++m_updates;
  }
  void OnReaderRelease() override { m_released = true; }

  RssTicker Ticker() const
  {
    std::lock_guard lock(m_mutex);
    return m_ticker;
  }
  int Updates() const
  {
    std::lock_guard lock(m_mutex);
    return m_updates;
  }
  bool Released() const { return m_released; }

  // The ticker's characters as UTF-8, and its colour digits.
  std::string Text() const
  {
    std::u16string units;
    for (uint32_t value : Ticker())
      units.push_back(static_cast<char16_t>(value & 0xFFFF));
    std::u32string chars;
    for (size_t i = 0; i < units.size(); ++i)
    {
      char32_t c = units[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size())
        c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
      chars.push_back(c);
    }
    return CCharsetConverter::Utf32ToUtf8(chars);
  }
  std::string Colours() const
  {
    std::string colours;
    for (uint32_t value : Ticker())
    {
      if ((value & 0xFC00) != 0xDC00)
        colours.push_back(static_cast<char>('0' + (value >> 16)));
    }
    return colours;
  }

private:
  mutable std::mutex m_mutex;
  RssTicker m_ticker;
  int m_updates = 0;
  std::atomic<bool> m_released{false};
};

class CTestReader : public CRssReader
{
public:
  ~CTestReader() override { StopThread(true); }

  void Advance(std::chrono::minutes minutes) { m_offset += minutes.count(); }
  std::vector<unsigned int> Pauses() const
  {
    std::lock_guard lock(m_mutex);
    return m_pauses;
  }
  // Real pauses, which a stop request cuts short.
  bool m_realPauses = false;
  // Minutes the clock moves on during each pause.
  long m_minutesPerPause = 0;

protected:
  std::chrono::steady_clock::time_point Now() const override
  {
    return std::chrono::steady_clock::time_point(std::chrono::hours(1000)) +
           std::chrono::minutes(m_offset.load());
  }
  bool PauseBeforeRetry(unsigned int milliseconds) override
  {
    {
      std::lock_guard lock(m_mutex);
      m_pauses.push_back(milliseconds);
    }
    m_offset += m_minutesPerPause;
    return m_realPauses ? CRssReader::PauseBeforeRetry(milliseconds) : true;
  }

private:
  std::atomic<long> m_offset{0}; // minutes
  mutable std::mutex m_mutex;
  std::vector<unsigned int> m_pauses;
};

} // namespace rsstest
