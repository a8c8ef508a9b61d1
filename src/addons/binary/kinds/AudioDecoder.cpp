/*
 * Runs an audio-decoder library as codec, tag reader and track folder. The manifest values read at
 * construction decide which files a decoder claims, and the matching methods test them without the
 * library. Everything else goes through the library's function table and first checks that the
 * library is running. Init stores the context that ReadPCM, Seek and DeInit hand back, so it comes
 * before them. Tag reading and track counting work from a path alone, and GetDirectory builds its
 * items from the count and the tag kept by GetTrackCount.
 */
#include "addons/binary/kinds/AudioDecoder.h"

#include "addons/AddonMgr.h"
#include "addons/PluginFramework.h"
#include "audio/streams/AEUtil.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "music/tags/TagLoaderTagLib.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <cstring>

namespace ADDON
{

namespace
{

constexpr size_t TagBufferSize = 256;

// Only the library's own files: a special path means nothing to it.
std::string RealPath(const std::string& path)
{
  return CSpecialPaths::TranslatePath(path);
}

// Compares whole elements of a "|" list: in ".mod|.s3m" the value ".s3m" is found, while ".s3" is
// not.
bool HasElement(const std::string& list, const std::string& value)
{
  for (const std::string& element : TextUtils::Split(list, "|"))
  {
    if (element == value)
      return true;
  }
  return false;
}

} // namespace

CAudioDecoder::CAudioDecoder(const AddonProps& props) : AudioDecoderDll(props) {}

CAudioDecoder::CAudioDecoder(const CPluginExtension* ext) : AudioDecoderDll(ext)
{
  const CAddonMgr& manager = CAddonMgr::GetInstance();
  const CPluginConfigElement* config = &ext->configuration;
  m_extension = manager.GetExtValue(config, "@extension");
  m_mimetype = manager.GetExtValue(config, "@mimetype");
  // Only the exact text "true" switches a flag on; a missing or differently written value leaves
  // it off.
  m_tags = manager.GetExtValue(config, "@tags") == "true";
  m_tracks = manager.GetExtValue(config, "@tracks") == "true";
  m_CodecName = manager.GetExtValue(config, "@name");
  // A decoder named "nsf" gets the track extension "nsfstream", which GetDirectory puts on its
  // made-up track names.
  m_trackExtension = manager.GetExtValue(config, "@name") + "stream";
}

CAudioDecoder::CAudioDecoder(const CAudioDecoder& other)
    : AudioDecoderDll(other),
      ICodec(other), MUSIC_INFO::IMusicInfoTagLoader(other), XFILE::IFileDirectory(),
      m_extension(other.m_extension), m_mimetype(other.m_mimetype), m_context(other.m_context),
      m_tags(other.m_tags), m_tracks(other.m_tracks), m_channel(other.m_channel),
      m_trackExtension(other.m_trackExtension), m_musicTag(other.m_musicTag)
{}

CAudioDecoder::~CAudioDecoder()
{
  // Unloads the library while the members of this class still exist.
  Destroy();
}

bool CAudioDecoder::DecodesExtension(const std::string& type) const
{
  std::string lower = type;
  // Only the asked type is lowered, not the list, so an element written with capitals in the
  // manifest never matches.
  TextUtils::ToLower(lower);
  return HasElement(m_extension, lower);
}

bool CAudioDecoder::DecodesMimeType(const std::string& mimeType) const
{
  return !mimeType.empty() && HasElement(m_mimetype, mimeType);
}

bool CAudioDecoder::ReadsTagsOf(const std::string& extension) const
{
  std::string bare = extension;
  while (!bare.empty() && bare.front() == '.')
    bare.erase(0, 1);
  // Leading dots are dropped and one is put back, so "xm" and ".xm" both search for ".xm". It is a
  // substring search: ".mo" is also found in ".mod".
  return m_tags && !bare.empty() && m_extension.find("." + bare) != std::string::npos;
}

bool CAudioDecoder::ListsTracksOf(const std::string& extension) const
{
  // Searched as given, with no dot added or removed and no change of case.
  return m_tracks && !extension.empty() && m_extension.find(extension) != std::string::npos;
}

bool CAudioDecoder::Init(const std::string& file, unsigned int cacheSize)
{
  if (!IsInitialized())
    return false;
  MUSIC_INFO::CTagLoaderTagLib tagLoader;
  // The tag is read from the untranslated path by TagLib, and its result does not decide whether
  // Init succeeds.
  tagLoader.Load(file, m_musicTag, nullptr);

  const std::string real = RealPath(file);
  try
  {
    // The library fills in the stream's format through these pointers, and may point m_channel at
    // its own channel list. A null context means that it refused the file.
    m_context = Table()->Init(real.c_str(), cacheSize, &m_Channels, &m_SampleRate, &m_BitsPerSample,
                              &m_TotalTime, &m_Bitrate, &m_DataFormat, &m_channel);
  }
  catch (...)
  {
    m_context = nullptr;
    HandleCurrentException("m_pStruct->Init (CAudioDecoder::Init)");
  }
  return m_context != nullptr;
}

int CAudioDecoder::ReadPCM(uint8_t* buffer, int size, int* actualSize)
{
  if (!IsInitialized())
    return 0;
  try
  {
    return Table()->ReadPCM(m_context, buffer, size, actualSize);
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->ReadPCM (CAudioDecoder::ReadPCM)");
  }
  return 1;
}

int64_t CAudioDecoder::Seek(int64_t time)
{
  if (!IsInitialized())
    return 0;
  try
  {
    return Table()->Seek(m_context, time);
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->Seek (CAudioDecoder::Seek)");
  }
  return 0;
}

void CAudioDecoder::DeInit()
{
  if (!IsInitialized())
    return;
  try
  {
    Table()->DeInit(m_context);
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->DeInit (CAudioDecoder::DeInit)");
  }
}

CAEChannelInfo CAudioDecoder::GetChannelInfo()
{
  // The library's own channel list wins; without one the layout is guessed from the channel count
  // alone.
  if (m_channel != nullptr)
    return CAEChannelInfo(reinterpret_cast<const AEChannel*>(m_channel));
  return CAEUtil::GuessChLayout(static_cast<unsigned>(m_Channels));
}

bool CAudioDecoder::Load(const std::string& fileName, MUSIC_INFO::CMusicInfoTag& tag,
                         MUSIC_INFO::EmbeddedArt* /*art*/)
{
  if (!IsInitialized())
    return false;
  // Zeroed first, so a text the library leaves unwritten reads as empty.
  char title[TagBufferSize] = {};
  char artist[TagBufferSize] = {};
  int length = 0;
  const std::string real = RealPath(fileName);
  bool read = false;
  try
  {
    read = Table()->ReadTag(real.c_str(), title, artist, &length);
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->ReadTag (CAudioDecoder::Load)");
    return false;
  }
  // The caller's tag is changed only after a successful read.
  if (!read)
    return false;
  // The library may fill a whole buffer: the text ends inside it.
  title[TagBufferSize - 1] = '\0';
  artist[TagBufferSize - 1] = '\0';
  tag.SetTitle(title);
  tag.SetArtist(std::string(artist));
  tag.SetDuration(length);
  return true;
}

int CAudioDecoder::GetTrackCount(const std::string& file)
{
  if (!IsInitialized())
    return 0;
  int count = 0;
  const std::string real = RealPath(file);
  try
  {
    count = Table()->TrackCount(real.c_str());
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->TrackCount (CAudioDecoder::GetTrackCount)");
    return 0;
  }
  // With several tracks the shared tag is needed for the items, so a failed read counts as no
  // tracks. With 0 or 1 the library's tag reader is not asked.
  if (count > 1 && !Load(file, m_musicTag, nullptr))
    return 0;
  m_musicTag.SetLoaded(true);
  return count;
}

bool CAudioDecoder::ContainsFiles(const CURL& url)
{
  // A single track is not worth a folder: a count of 1 answers false, 2 answers true.
  return GetTrackCount(url.Get()) > 1;
}

bool CAudioDecoder::GetDirectory(const CURL& url, CFileItemList& items)
{
  const std::string path = url.Get();
  const int tracks = GetTrackCount(path);
  std::string base = PathUtils::GetFileName(path);
  // Only the last extension is cut, so "a.b.nsf" gives "a.b"; a name without a dot stays whole.
  base = base.substr(0, base.rfind('.'));
  for (int track = 1; track <= tracks; ++track)
  {
    // For "song.nsf" with two tracks and the extension "nsfstream" this gives "song-1.nsfstream"
    // and "song-2.nsfstream", placed under the file's path as if it were a folder.
    const std::string name = base + "-" + std::to_string(track) + "." + m_trackExtension;
    auto item = std::make_shared<CFileItem>(PathUtils::AddFileToFolder(path, name), false);
    if (MUSIC_INFO::CMusicInfoTag* tag = item->GetMusicInfoTag())
    {
      *tag = m_musicTag;
      // The items share the file's title, artist and duration; only the number tells their tags
      // apart.
      tag->SetTrackNumber(track);
    }
    item->SetLabel(name);
    items.Add(item);
  }
  return true;
}

} // namespace ADDON
