#pragma once

#include <functional>
#include <string>

class IProgressDialog;

// The progress of one extraction to disk in the progress dialog, shown only
// once the extraction has run for 200 ms, so that short ones never show it.
// The context of the RAR library's progress callback; lives on the
// extracting thread.
class CRarExtractProgress
{
public:
  static constexpr unsigned ShowAfterMs = 200;

  // clock: milliseconds, as VrinThreads::SystemClockMillis.
  CRarExtractProgress(std::string title, std::function<unsigned()> clock);
  // Closes the dialog when it was shown.
  ~CRarExtractProgress();
  CRarExtractProgress(const CRarExtractProgress&) = delete;
  CRarExtractProgress& operator=(const CRarExtractProgress&) = delete;

  // percent: of the member written, or -1 with text (the next volume's
  // name). False when the user cancelled: the extraction stops.
  bool Update(int percent, const char* text);
  // The library's callback: context is a CRarExtractProgress or null.
  static bool Callback(void* context, int percent, const char* text);

private:
  std::string m_title;
  std::function<unsigned()> m_clock;
  unsigned m_start;
  IProgressDialog* m_dialog = nullptr;
};
