#pragma once

#include "core/CriticalSection.h"
#include "core/Thread.h"
#include "core/VRINTinyXML.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class TiXmlElement;

// The ticker text handed to an observer: one value per displayed UTF-16 code
// unit, the unit in bits 0-15 and the colour above (0 body text, 1 headline,
// 2 channel title).
using RssTicker = std::vector<uint32_t>;

// The ticker control's side of a reader.
class IRssObserver
{
public:
  virtual ~IRssObserver() = default;
  // On the reader's thread under the GUI lock, or on the GUI thread when a
  // control re-attaches; the reader's lock is held.
  virtual void OnTickerUpdate(const RssTicker& ticker) = 0;
  // The reader is being destroyed: forget it. Under the GUI lock.
  virtual void OnReaderRelease() = 0;
};

// Fetches the feeds of one feed set on its own "RSSReader" thread, turns each
// into a line of coloured ticker text and hands the joined ticker to its
// observer. The thread runs while feeds are queued; the ticker queues the
// feeds that fall due on every render. Must be destroyed by a thread that
// does not hold the GUI lock: the fetch thread takes it to notify.
class CRssReader : public CThread
{
public:
  CRssReader();
  ~CRssReader() override;

  void AddTag(const std::string& tag);
  void Configure(IRssObserver* observer, const std::vector<std::string>& urls,
                 const std::vector<int>& intervals, int spacesBetweenFeeds, bool rtl);
  void SetObserver(IRssObserver* observer);
  void QueueFeed(int index);
  // Queues every feed older than its interval in minutes.
  void QueueDueFeeds();
  // Hands the current ticker to the observer, under the GUI lock.
  void NotifyObserver();
  RssTicker BuildTicker() const;
  bool IsRunning() const;

  // The ticker's scroll position in pixels, kept for a control that
  // re-attaches.
  unsigned int m_savedScrollPosition = 0;

protected:
  void Process() override;

  // Feed ages and the fetch budget are measured on this monotonic clock, so
  // that a wall clock set back stops no updates.
  virtual std::chrono::steady_clock::time_point Now() const;
  // The pause between two HTTP attempts; false when a stop request ended it.
  virtual bool PauseBeforeRetry(unsigned int milliseconds);

private:
  static constexpr unsigned int FetchBudgetMs = 15000;
  static constexpr unsigned int RetryPauseMs = 5000;
  static constexpr int Attempts = 3;

  void Fetch(const std::string& url, bool http, std::string& document, std::string& charset);
  bool ParseDocument(const std::string& text, int feed, const std::string& charset);
  bool ParseFeed(int feed);
  void CollectItems(const TiXmlElement* element, int feed);
  void AppendText(const std::wstring& text, char colour, int feed);
  std::wstring ToWide(const std::string& utf8) const;

  IRssObserver* m_observer = nullptr;
  std::vector<std::wstring> m_feedTexts;
  std::vector<std::wstring> m_feedColours;
  std::vector<std::chrono::steady_clock::time_point> m_timestamps;
  std::vector<int> m_updateTimes;
  int m_spacesBetweenFeeds = 0;
  CVRINTinyXML m_xml;
  std::vector<std::string> m_tagSet;
  std::vector<std::string> m_urls;
  std::deque<int> m_queue;
  bool m_isRunning = false;
  bool m_rtlText = false;
  mutable CCriticalSection m_lock;
};
