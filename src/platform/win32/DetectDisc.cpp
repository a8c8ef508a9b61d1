/*
 * Runs as a job that collects the label, the unique id and the disc information of one drive and
 * hands them to the media manager as an optical source, together with the autorun flag.
 */
#include "platform/win32/DetectDisc.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "items/MediaSource.h"
#include "platform/win32/DiscInfo.h"
#include "platform/win32/MediaManager.h"

CDetectDisc::CDetectDisc(const std::string& path, bool autorun) : m_path(path), m_autorun(autorun)
{}

bool CDetectDisc::DoWork()
{
  CLog::Log(LOGDEBUG, "%s: Optical media found in drive %s", "CDetectDisc::DoWork", m_path.c_str());

  CMediaManager& mediaManager = CMediaManager::GetInstance();
  CMediaSource source;
  source.path = m_path;
  source.mediaLabel = mediaManager.GetDiskLabel(m_path);
  source.discId = mediaManager.GetDiskUniqueId(m_path);

  const std::shared_ptr<MEDIA_DETECT::CDiscInfo> info = mediaManager.HasOpticalDrive()
                                                            ? mediaManager.GetCdInfo(m_path)
                                                            : nullptr;
  // Track 1 decides. A disc whose first track holds data, or one without disc information, keeps
  // its volume label, and string 446 fills in when that is empty.
  if (!info || !info->IsAudio(1))
  {
    if (source.mediaLabel.empty())
      source.mediaLabel = ::GetServices<LocalizedStringServices>()->getLocalizedString(446);
  }
  else
  {
    source.mediaLabel = "Audio-CD";
  }

  source.name = m_path;
  source.ignore = true;
  source.driveType = CMediaSource::DriveTypeOptical;
  mediaManager.AddAutoSource(source, m_autorun);
  return true;
}
