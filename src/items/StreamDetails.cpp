/*
 * Keeps the streams of one media file in a single owning list and picks a best stream per kind for
 * callers that want one answer. Streams enter the list through AddStream, and the three best
 * pointers point at objects inside that list, so they live only until Reset. Neither adding a
 * stream nor filling in its fields updates them: DetermineBest has to run afterwards, as it does
 * at the end of assignment and loading. The readers go through GetNthStream, where index 0 means
 * the best pointer and other indexes walk the list.
 */
#include "items/StreamDetails.h"

#include "core/Archive.h"
#include "core/LanguageCodes.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "items/StreamDetailsServices.h"

#include <cmath>
#include <cstdint>

namespace
{

// Pictures are compared by area; widths and heights read from files can be
// large enough for their 32-bit product to overflow.
int64_t Area(int width, int height)
{
  // Widening one operand first makes the multiplication itself 64-bit; 65536 x 65536 gives
  // 4294967296, which a 32-bit int cannot hold.
  return static_cast<int64_t>(width) * height;
}

// Replaces the current best only when that one calls itself worse, so the outcome can depend on
// the order of the candidates. A candidate of another class is passed over.
template<class Detail>
void ChooseBest(const Detail*& best, const CStreamDetail& candidate)
{
  const auto* detail = dynamic_cast<const Detail*>(&candidate);
  if (detail == nullptr)
    return;
  if (best == nullptr || best->IsWorseThan(*detail))
    best = detail;
}

// The base class cannot be copied from outside, so the copy is made through the concrete class. It
// still carries the source's m_pParent until AddStream sets the new holder. A new kind of stream
// needs its own branch here, or copying a holder drops it without notice.
std::unique_ptr<CStreamDetail> CopyOf(const CStreamDetail& item)
{
  if (const auto* video = dynamic_cast<const CStreamDetailVideo*>(&item))
    return std::make_unique<CStreamDetailVideo>(*video);
  if (const auto* audio = dynamic_cast<const CStreamDetailAudio*>(&item))
    return std::make_unique<CStreamDetailAudio>(*audio);
  if (const auto* subtitle = dynamic_cast<const CStreamDetailSubtitle*>(&item))
    return std::make_unique<CStreamDetailSubtitle>(*subtitle);
  return nullptr;
}

} // namespace

// The record has no field names or tags, so the reading half must take the fields in exactly the
// order the storing half writes them.
void CStreamDetailVideo::Archive(CArchive& ar)
{
  if (ar.IsStoring())
  {
    ar << m_strCodec;
    ar << m_fAspect;
    ar << m_iHeight;
    ar << m_iWidth;
    ar << m_iDuration;
    ar << m_strStereoMode;
    return;
  }
  ar >> m_strCodec;
  ar >> m_fAspect;
  ar >> m_iHeight;
  ar >> m_iWidth;
  ar >> m_iDuration;
  ar >> m_strStereoMode;
}

void CStreamDetailVideo::Serialize(CVariant& value) const
{
  value["codec"] = m_strCodec;
  value["aspect"] = m_fAspect;
  value["height"] = m_iHeight;
  value["width"] = m_iWidth;
  value["duration"] = m_iDuration;
  value["stereomode"] = m_strStereoMode;
}

// Only the area counts: 1440 x 1080 (1555200) beats the wider 1920 x 800 (1536000). The comparison
// is strict, so pictures of equal area leave the current one in place.
bool CStreamDetailVideo::IsWorseThan(const CStreamDetail& other) const
{
  const auto* video = dynamic_cast<const CStreamDetailVideo*>(&other);
  if (video == nullptr)
    return true;
  return Area(video->m_iWidth, video->m_iHeight) > Area(m_iWidth, m_iHeight);
}

void CStreamDetailAudio::Archive(CArchive& ar)
{
  if (ar.IsStoring())
  {
    ar << m_strCodec;
    ar << m_strLanguage;
    ar << m_iChannels;
    return;
  }
  ar >> m_strCodec;
  ar >> m_strLanguage;
  ar >> m_iChannels;
}

void CStreamDetailAudio::Serialize(CVariant& value) const
{
  value["codec"] = m_strCodec;
  value["language"] = m_strLanguage;
  value["channels"] = m_iChannels;
}

// The codec rank is consulted only when the channel counts are equal: six channels beat two
// whatever the codecs. An unknown count, -1, loses to any real one.
bool CStreamDetailAudio::IsWorseThan(const CStreamDetail& other) const
{
  const auto* audio = dynamic_cast<const CStreamDetailAudio*>(&other);
  if (audio == nullptr)
    return true;
  if (m_iChannels != audio->m_iChannels)
    return m_iChannels < audio->m_iChannels;
  return AudioCodecRank(m_strCodec) < AudioCodecRank(audio->m_strCodec);
}

void CStreamDetailSubtitle::Archive(CArchive& ar)
{
  if (ar.IsStoring())
    ar << m_strLanguage;
  else
    ar >> m_strLanguage;
}

void CStreamDetailSubtitle::Serialize(CVariant& value) const
{
  value["language"] = m_strLanguage;
}

// The tests run in order of precedence: the same language never replaces, an unlabelled stream
// yields to a different language, and after that only the preferred language wins. With "eng"
// preferred, a German stream stays best against a French one but gives way to an English one.
bool CStreamDetailSubtitle::IsWorseThan(const CStreamDetail& other) const
{
  const auto* subtitle = dynamic_cast<const CStreamDetailSubtitle*>(&other);
  if (subtitle == nullptr)
    return true;
  const CLanguageCodes& codes = CLanguageCodes::GetInstance();
  if (codes.CompareLanguageCodes(m_strLanguage, subtitle->m_strLanguage))
    return false;
  if (m_strLanguage.empty())
    return true;
  // The preference is read at the time of the comparison, so a later change of the setting shows
  // in the best stream only after DetermineBest runs again.
  const std::string preferred = GetServices<StreamDetailsServices>()->getSubtitleLanguage();
  return !preferred.empty() && codes.CompareLanguageCodes(subtitle->m_strLanguage, preferred);
}

CStreamDetails::CStreamDetails(const CStreamDetails& other) : IArchivable(), ISerializable()
{
  *this = other;
}

CStreamDetails& CStreamDetails::operator=(const CStreamDetails& other)
{
  // Without this test, assigning an object to itself would empty the list in Reset before it could
  // be copied.
  if (this == &other)
    return *this;
  Reset();
  for (const auto& item : other.m_vecItems)
  {
    if (std::unique_ptr<CStreamDetail> copy = CopyOf(*item))
      AddStream(std::move(copy));
  }
  // The best pointers must refer to this object's own copies; taking them from the source would
  // tie them to its lifetime.
  DetermineBest();
  return *this;
}

// Streams are paired by their position within their kind, so how the kinds are interleaved in the
// list makes no difference, but swapping two audio streams does.
bool CStreamDetails::operator==(const CStreamDetails& other) const
{
  if (this == &other)
    return true;
  if (GetVideoStreamCount() != other.GetVideoStreamCount() ||
      GetAudioStreamCount() != other.GetAudioStreamCount() ||
      GetSubtitleStreamCount() != other.GetSubtitleStreamCount())
    return false;

  // Counting starts at 1 because index 0 would fetch the best stream instead of the first.
  for (int n = 1; n <= GetVideoStreamCount(); ++n)
  {
    const auto* left = Nth<CStreamDetailVideo>(CStreamDetail::VIDEO, n);
    const auto* right = other.Nth<CStreamDetailVideo>(CStreamDetail::VIDEO, n);
    // The tolerance makes 1.78 and 1.80 equal, but not 1.78 and 1.85. It is not transitive: 1.76
    // equals 1.78 and 1.78 equals 1.80, yet 1.76 and 1.80 differ.
    if (left == nullptr || right == nullptr || left->m_strCodec != right->m_strCodec ||
        left->m_iWidth != right->m_iWidth || left->m_iHeight != right->m_iHeight ||
        left->m_iDuration != right->m_iDuration ||
        std::fabs(left->m_fAspect - right->m_fAspect) > 0.025f)
      return false;
  }
  for (int n = 1; n <= GetAudioStreamCount(); ++n)
  {
    const auto* left = Nth<CStreamDetailAudio>(CStreamDetail::AUDIO, n);
    const auto* right = other.Nth<CStreamDetailAudio>(CStreamDetail::AUDIO, n);
    if (left == nullptr || right == nullptr || left->m_strCodec != right->m_strCodec ||
        left->m_strLanguage != right->m_strLanguage || left->m_iChannels != right->m_iChannels)
      return false;
  }
  for (int n = 1; n <= GetSubtitleStreamCount(); ++n)
  {
    const auto* left = Nth<CStreamDetailSubtitle>(CStreamDetail::SUBTITLE, n);
    const auto* right = other.Nth<CStreamDetailSubtitle>(CStreamDetail::SUBTITLE, n);
    if (left == nullptr || right == nullptr || left->m_strLanguage != right->m_strLanguage)
      return false;
  }
  return true;
}

// The list owns the result, which stays at the same address while further streams are added, as
// only the owning pointers move. The caller fills it in after it has been added, so the best
// streams cannot be chosen here.
CStreamDetail* CStreamDetails::NewStream(CStreamDetail::StreamType type)
{
  std::unique_ptr<CStreamDetail> item;
  switch (type)
  {
    case CStreamDetail::VIDEO:
      item = std::make_unique<CStreamDetailVideo>();
      break;
    case CStreamDetail::AUDIO:
      item = std::make_unique<CStreamDetailAudio>();
      break;
    case CStreamDetail::SUBTITLE:
      item = std::make_unique<CStreamDetailSubtitle>();
      break;
    // Archive passes in whatever number it read, so values outside the enumeration do arrive here.
    default:
      return nullptr;
  }
  CStreamDetail* added = item.get();
  AddStream(std::move(item));
  return added;
}

void CStreamDetails::AddStream(std::unique_ptr<CStreamDetail> item)
{
  // Refusing null here keeps the list free of null entries, which the loops over it rely on when
  // they dereference without a test.
  if (item == nullptr)
    return;
  item->m_pParent = this;
  m_vecItems.push_back(std::move(item));
}

void CStreamDetails::Reset()
{
  // The best pointers do not own their streams and would dangle once the list is cleared.
  m_pBestVideo = nullptr;
  m_pBestAudio = nullptr;
  m_pBestSubtitle = nullptr;
  m_vecItems.clear();
}

void CStreamDetails::DetermineBest()
{
  // Starting from null keeps an earlier choice from competing again, so the result depends on the
  // present list alone.
  m_pBestVideo = nullptr;
  m_pBestAudio = nullptr;
  m_pBestSubtitle = nullptr;
  for (const auto& item : m_vecItems)
  {
    switch (item->m_eType)
    {
      case CStreamDetail::VIDEO:
        ChooseBest(m_pBestVideo, *item);
        break;
      case CStreamDetail::AUDIO:
        ChooseBest(m_pBestAudio, *item);
        break;
      case CStreamDetail::SUBTITLE:
        ChooseBest(m_pBestSubtitle, *item);
        break;
      default:
        break;
    }
  }
}

int CStreamDetails::CountOf(CStreamDetail::StreamType type) const
{
  int count = 0;
  for (const auto& item : m_vecItems)
  {
    if (item->m_eType == type)
      ++count;
  }
  return count;
}

int CStreamDetails::GetVideoStreamCount() const
{
  return CountOf(CStreamDetail::VIDEO);
}

int CStreamDetails::GetAudioStreamCount() const
{
  return CountOf(CStreamDetail::AUDIO);
}

int CStreamDetails::GetSubtitleStreamCount() const
{
  return CountOf(CStreamDetail::SUBTITLE);
}

const CStreamDetail* CStreamDetails::GetNthStream(CStreamDetail::StreamType type, int idx) const
{
  if (idx == 0)
  {
    switch (type)
    {
      case CStreamDetail::VIDEO:
        return m_pBestVideo;
      case CStreamDetail::AUDIO:
        return m_pBestAudio;
      case CStreamDetail::SUBTITLE:
        return m_pBestSubtitle;
      default:
        return nullptr;
    }
  }

  int n = 0;
  for (const auto& item : m_vecItems)
  {
    // The counter rises only for streams of the wanted type: with audio, video, audio, index 2 of
    // audio gives the third entry. The comparison with >= is what lets a negative index match the
    // first one.
    if (item->m_eType == type && ++n >= idx)
      return item.get();
  }
  return nullptr;
}

std::string CStreamDetails::GetVideoCodec(int idx) const
{
  const auto* item = Nth<CStreamDetailVideo>(CStreamDetail::VIDEO, idx);
  return item != nullptr ? item->m_strCodec : "";
}

float CStreamDetails::GetVideoAspect(int idx) const
{
  const auto* item = Nth<CStreamDetailVideo>(CStreamDetail::VIDEO, idx);
  return item != nullptr ? item->m_fAspect : 0.0f;
}

int CStreamDetails::GetVideoWidth(int idx) const
{
  const auto* item = Nth<CStreamDetailVideo>(CStreamDetail::VIDEO, idx);
  return item != nullptr ? item->m_iWidth : 0;
}

int CStreamDetails::GetVideoHeight(int idx) const
{
  const auto* item = Nth<CStreamDetailVideo>(CStreamDetail::VIDEO, idx);
  return item != nullptr ? item->m_iHeight : 0;
}

int CStreamDetails::GetVideoDuration(int idx) const
{
  const auto* item = Nth<CStreamDetailVideo>(CStreamDetail::VIDEO, idx);
  return item != nullptr ? item->m_iDuration : 0;
}

std::string CStreamDetails::GetStereoMode(int idx) const
{
  const auto* item = Nth<CStreamDetailVideo>(CStreamDetail::VIDEO, idx);
  return item != nullptr ? item->m_strStereoMode : "";
}

std::string CStreamDetails::GetAudioCodec(int idx) const
{
  const auto* item = Nth<CStreamDetailAudio>(CStreamDetail::AUDIO, idx);
  return item != nullptr ? item->m_strCodec : "";
}

std::string CStreamDetails::GetAudioLanguage(int idx) const
{
  const auto* item = Nth<CStreamDetailAudio>(CStreamDetail::AUDIO, idx);
  return item != nullptr ? item->m_strLanguage : "";
}

// The answer -1 covers both a missing stream and one whose channel count is unknown;
// GetAudioStreamCount tells them apart.
int CStreamDetails::GetAudioChannels(int idx) const
{
  const auto* item = Nth<CStreamDetailAudio>(CStreamDetail::AUDIO, idx);
  return item != nullptr ? item->m_iChannels : -1;
}

std::string CStreamDetails::GetSubtitleLanguage(int idx) const
{
  const auto* item = Nth<CStreamDetailSubtitle>(CStreamDetail::SUBTITLE, idx);
  return item != nullptr ? item->m_strLanguage : "";
}

void CStreamDetails::Archive(CArchive& ar)
{
  if (ar.IsStoring())
  {
    ar << static_cast<int>(m_vecItems.size());
    for (const auto& item : m_vecItems)
    {
      // The type goes first because the loader must create the right class before that class can
      // read its record.
      ar << static_cast<int>(item->m_eType);
      item->Archive(ar);
    }
    return;
  }

  int count = 0;
  ar >> count;
  Reset();
  // Each pass reads at least a type, so a damaged count ends with the file's
  // bytes, and nothing is reserved for it up front.
  for (int i = 0; i < count && !ar.HasFailed(); ++i)
  {
    int type = -1;
    ar >> type;
    if (ar.HasFailed())
      break;
    if (CStreamDetail* item = NewStream(static_cast<CStreamDetail::StreamType>(type)))
      item->Archive(ar);
  }
  // A record cut short would leave a stream of zeros behind.
  if (ar.HasFailed())
    Reset();
  DetermineBest();
}

// The order within each array is that of the list, so array position 0 is the stream GetNthStream
// gives for index 1. Which stream is best is not written.
void CStreamDetails::Serialize(CVariant& value) const
{
  CVariant video(CVariant::VariantTypeArray);
  CVariant audio(CVariant::VariantTypeArray);
  CVariant subtitle(CVariant::VariantTypeArray);
  for (const auto& item : m_vecItems)
  {
    CVariant stream(CVariant::VariantTypeObject);
    item->Serialize(stream);
    switch (item->m_eType)
    {
      case CStreamDetail::VIDEO:
        video.push_back(std::move(stream));
        break;
      case CStreamDetail::AUDIO:
        audio.push_back(std::move(stream));
        break;
      case CStreamDetail::SUBTITLE:
        subtitle.push_back(std::move(stream));
        break;
      default:
        break;
    }
  }
  value["video"] = std::move(video);
  value["audio"] = std::move(audio);
  value["subtitle"] = std::move(subtitle);
}

// The first box that holds both width and height wins, so the order of the tests matters: 720 x
// 576 is too tall for "480" and becomes "576", while 1280 x 720 falls through to "720".
std::string CStreamDetails::DescribeResolution(int iWidth, int iHeight)
{
  if (iWidth == 0 || iHeight == 0)
    return "";
  if (iWidth <= 720 && iHeight <= 480)
    return "480";
  if (iWidth <= 768 && iHeight <= 576)
    return "576";
  if (iWidth <= 960 && iHeight <= 544)
    return "540";
  if (iWidth <= 1280 && iHeight <= 720)
    return "720";
  if (iWidth <= 1920 && iHeight <= 1080)
    return "1080";
  // Beyond 1920 x 1080 the area decides: 3840 x 1600 is 6144000 and counts as "4K", while 2560 x
  // 1440 is 3686400 and gets no label.
  if (Area(iWidth, iHeight) >= 6000000)
    return "4K";
  return "";
}

std::string CStreamDetails::DescribeAspect(float fAspect)
{
  if (fAspect == 0.0f)
    return "";
  // The limits must stay in ascending order, as the first one above the value decides. Each lies
  // at about the geometric mean of two neighbouring labels, such as 1.8147 between 1.78 and 1.85.
  // A ratio of 2.39 passes 2.3749, stops at 2.4739 and gives "2.40".
  static constexpr struct
  {
    float below;
    const char* label;
  } ratios[] = {
      {1.3499f, "1.33"}, {1.5080f, "1.37"}, {1.7190f, "1.66"}, {1.8147f, "1.78"}, {2.0174f, "1.85"},
      {2.2738f, "2.20"}, {2.3749f, "2.35"}, {2.4739f, "2.40"}, {2.6529f, "2.55"},
  };
  for (const auto& ratio : ratios)
  {
    if (fAspect < ratio.below)
      return ratio.label;
  }
  return "2.76";
}
