#include "items/DbUrl.h"

void CDbUrl::Reset()
{
  m_valid = false;
  m_type.clear();
  m_url.Reset();
  CUrlOptions::Clear();
}

bool CDbUrl::FromString(const std::string& dbUrl)
{
  Reset();
  m_url.Parse(dbUrl);
  m_valid = parse();
  if (!m_valid)
    Reset();
  return m_valid;
}
