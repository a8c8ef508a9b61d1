/*
 * Reports an extraction in a dialog that is opened late and closed by the destructor.
 */
#include "filesystem/protocols/RarExtractProgress.h"

#include "filesystem/protocols/RarManagerServices.h"
#include "jobs/ProgressJob.h"
#include "paths/URL.h"

#include <algorithm>
#include <utility>

CRarExtractProgress::CRarExtractProgress(std::string title, std::function<unsigned()> clock)
    : m_title(std::move(title)), m_clock(std::move(clock)), m_start(m_clock())
{}

CRarExtractProgress::~CRarExtractProgress()
{
  if (m_dialog != nullptr)
    m_dialog->Close(false, 0, true, true);
}

bool CRarExtractProgress::Update(int percent, const char* text)
{
  if (m_dialog == nullptr)
  {
    // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 10
    // it gives 16.
    if (m_clock() - m_start < ShowAfterMs)
      return true;
    m_dialog = GetServices<RarManagerServices>()->getProgressDialog();
    // Without a dialog the extraction goes on, and the next call asks again.
    if (m_dialog == nullptr)
      return true;
    m_dialog->SetHeading(m_title);
    m_dialog->Open("");
  }
  if (percent >= 0)
  {
    m_dialog->ShowProgressBar(true);
    m_dialog->SetPercentage(std::min(percent, 100));
  }
  // Volume names of network archives may carry credentials.
  if (text != nullptr)
    m_dialog->SetText(CURL::GetRedacted(text));
  // Read before Progress(), so a cancel made during that call is reported by the next Update().
  const bool cancelled = m_dialog->IsCanceled();
  m_dialog->Progress();
  return !cancelled;
}

bool CRarExtractProgress::Callback(void* context, int percent, const char* text)
{
  // Without a context nobody can cancel, so the extraction continues.
  if (context == nullptr)
    return true;
  return static_cast<CRarExtractProgress*>(context)->Update(percent, text);
}
