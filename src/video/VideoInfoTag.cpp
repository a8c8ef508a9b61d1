#include "video/VideoInfoTag.h"

#include "core/TextUtils.h"

const std::string& CVideoInfoTag::GetPath() const
{
  return m_strFileNameAndPath.empty() ? m_strPath : m_strFileNameAndPath;
}

void CVideoInfoTag::SetSortTitle(const std::string& title)
{
  std::string trimmed = title;
  m_strSortTitle = TextUtils::Trim(trimmed);
}

bool CVideoInfoTag::IsEmpty() const
{
  return m_strTitle.empty() && m_strFile.empty() && m_strPath.empty();
}

bool CVideoInfoTag::HasStreamDetails() const
{
  return m_streamDetails.GetVideoStreamCount() > 0 || m_streamDetails.GetAudioStreamCount() > 0 ||
         m_streamDetails.GetSubtitleStreamCount() > 0;
}
