#include "scripting/lib/InfoTagVideo.h"

#include "core/TextUtils.h"
#include "settings/AdvancedSettings.h"
#include "video/VideoInfoTag.h"

namespace VRINAddon::vrin
{
namespace
{
// An unset date reads as no text, not as the blank between its parts.
std::string DateText(const CDateTime& date, bool withTime)
{
  if (!date.IsValid())
    return "";
  return withTime ? date.GetAsLocalizedDateTime(false, true) : date.GetAsLocalizedDate(false);
}

std::string Joined(const std::vector<std::string>& items)
{
  return TextUtils::Join(items, CAdvancedSettings::GetInstance().videoItemSeparator);
}
} // namespace

InfoTagVideo::InfoTagVideo() : m_tag(std::make_unique<CVideoInfoTag>()) {}

InfoTagVideo::InfoTagVideo(const CVideoInfoTag& tag) : m_tag(std::make_unique<CVideoInfoTag>())
{
  *m_tag = tag;
}

InfoTagVideo::~InfoTagVideo() = default;

std::string InfoTagVideo::getDirector()
{
  return Joined(m_tag->m_director);
}

std::string InfoTagVideo::getWritingCredits()
{
  return Joined(m_tag->m_writingCredits);
}

std::string InfoTagVideo::getGenre()
{
  return Joined(m_tag->m_genre);
}

std::string InfoTagVideo::getTagLine()
{
  return m_tag->m_strTagLine;
}

std::string InfoTagVideo::getPlotOutline()
{
  return m_tag->m_strPlotOutline;
}

std::string InfoTagVideo::getPlot()
{
  return m_tag->m_strPlot;
}

std::string InfoTagVideo::getPictureURL()
{
  return m_tag->GetPictureURL().GetFirstThumb().m_url;
}

std::string InfoTagVideo::getTitle()
{
  return m_tag->m_strTitle;
}

std::string InfoTagVideo::getVotes()
{
  return m_tag->m_strVotes;
}

std::string InfoTagVideo::getCast()
{
  return m_tag->GetCast(true);
}

std::string InfoTagVideo::getFile()
{
  return m_tag->GetFile();
}

std::string InfoTagVideo::getPath()
{
  return m_tag->m_strPath;
}

std::string InfoTagVideo::getIMDBNumber()
{
  return m_tag->m_strIMDBNumber;
}

int InfoTagVideo::getYear()
{
  return m_tag->m_iYear;
}

double InfoTagVideo::getRating()
{
  return m_tag->m_fRating;
}

int InfoTagVideo::getPlayCount()
{
  return m_tag->m_playCount;
}

std::string InfoTagVideo::getLastPlayed()
{
  return DateText(m_tag->m_lastPlayed, true);
}

std::string InfoTagVideo::getOriginalTitle()
{
  return m_tag->m_strOriginalTitle;
}

std::string InfoTagVideo::getPremiered()
{
  return DateText(m_tag->GetPremiered(), false);
}

std::string InfoTagVideo::getFirstAired()
{
  return DateText(m_tag->GetFirstAired(), false);
}

} // namespace VRINAddon::vrin
