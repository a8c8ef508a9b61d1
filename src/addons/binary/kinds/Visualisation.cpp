/*
 * Hands a visualisation library its property record, starts it and feeds it the played audio block
 * by block. Create sets up the record, starts the library, reads its presets and submodules, sizes
 * the delay queue and only then registers with the engine, so that OnAudioData finds everything in
 * place. OnAudioData queues each block and passes on the oldest once the queue is full, while
 * Render and the actions reach the library through the same function table. Queue, buffer count
 * and spectrum flag are changed under m_audioLock. Stop and the destructor unregister first, so
 * the feed ends before the library does.
 */
#include "addons/binary/kinds/Visualisation.h"

#include "audio/engine/AEEngineAccess.h"
#include "audio/engine/IAE.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "gui/GraphicContext.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/GUIInfoLabels.h"
#include "gui/lib/WindowIDs.h"
#include "items/FileItem.h"
#include "jobs/services/FrequencyAnalyzer.h"
#include "music/MusicInfoTag.h"
#include "paths/PathUtils.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace ADDON
{

namespace
{

// The track record of action 9, as the library reads it.
struct VisTrack
{
  // The texts are borrowed from SendTrack's local strings and hold only until the library's
  // OnAction returns. Order and types of the fields are the layout the library reads, so they
  // can't be rearranged on this side alone.
  const char* title;
  const char* artist;
  const char* album;
  const char* albumArtist;
  const char* genre;
  const char* comment;
  const char* lyrics;
  const char* reserved1;
  const char* reserved2;
  int trackNumber;
  int discNumber;
  int duration;
  int year;
  char rating;
  int reserved3;
  int reserved4;
};

// The copy comes from malloc, so it must be released with free, as PropsDeleter does. An empty
// text gives an empty string, not null.
char* CopyText(const std::string& text)
{
  return strdup(text.c_str());
}

} // namespace

// A block of 100 samples gets 512 floats, the last 412 zero, while Size() still says 100; a block
// of 1024 gets 1024.
CAudioBuffer::CAudioBuffer(const float* samples, int count)
    : m_buffer(static_cast<size_t>(std::max(count, SpectrumFloats)), 0.0f), m_size(count)
{
  if (count > 0)
    std::memcpy(m_buffer.data(), samples, static_cast<size_t>(count) * sizeof(float));
}

// Frees the texts made by CopyText; the casts are needed because the record declares them const. A
// submodule that was never set is null, which free ignores.
void CVisualisation::PropsDeleter::operator()(VIS_PROPS* props) const
{
  std::free(const_cast<char*>(props->name));
  std::free(const_cast<char*>(props->presets));
  std::free(const_cast<char*>(props->profile));
  std::free(const_cast<char*>(props->submodule));
  delete props;
}

CVisualisation::CVisualisation(const AddonProps& props) : VisualisationDll(props) {}

CVisualisation::CVisualisation(const CPluginExtension* ext) : VisualisationDll(ext) {}

// Only the bases are copied. The copy starts with no record, queue, presets or registration and
// needs its own Create.
CVisualisation::CVisualisation(const CVisualisation& other)
    : VisualisationDll(other), IAudioCallback(other), IVisualisation(other)
{}

CVisualisation::~CVisualisation()
{
  Unregister();
  {
    // Waits for an OnAudioData that is still inside the lock, since it uses both the queue and the
    // transform.
    std::lock_guard<std::mutex> lock(m_audioLock);
    m_queue.clear();
    m_transform.reset();
  }
  // The library goes before the texts it was handed.
  Destroy();
  m_props.reset();
}

// Returns false when the library can't be made or its Start throws; in both cases the engine is
// never given this object. A missing engine is no failure: the library then runs without audio.
bool CVisualisation::Create(int x, int y, int w, int h, void* /*device*/)
{
  // A library made again must not be fed meanwhile by the engine's thread.
  Unregister();
  // Kept apart from m_props at first, because a library made earlier may still point into the old
  // record.
  auto props = std::unique_ptr<VIS_PROPS, PropsDeleter>(new VIS_PROPS{});
  props->device = nullptr;
  props->x = x;
  props->y = y;
  props->width = w;
  props->height = h;
  props->pixelRatio = CGraphicContext::GetInstance().GetResInfo().pixelRatio;
  props->name = CopyText(Name());
  props->presets = CopyText(CSpecialPaths::TranslatePath(Path()));
  props->profile = CopyText(CSpecialPaths::TranslatePath(Profile()));
  props->submodule = nullptr;
  SetProps(props.get());

  if (VisualisationDll::Create() != ADDON_STATUS_OK)
  {
    // A library that failed may still hold the old record; it goes with it.
    Destroy();
    m_props = std::move(props);
    return false;
  }
  // The old record is freed here, after the library was made with the new one. Moving the pointer
  // leaves the record at the address SetProps was given.
  m_props = std::move(props);

  const std::string song = PathUtils::GetFileName(
      CGUIInfoManager::GetInstance().GetCurrentItem().GetPath());
  CLog::Log(LOGDEBUG, "Visualisation::Start()\n");
  try
  {
    // The format is whatever OnInitialize last stored, three zeros if it has not run yet.
    Table()->Start(m_channels, m_samplesPerSec, m_bitsPerSample, song.c_str());
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->Start() (CVisualisation::Create)");
    return false;
  }

  m_hasPresets = GetPresets();
  // The submodule list comes from the library itself, so the record's field was still null during
  // its Create and Start.
  if (GetSubModules())
    m_props->submodule = CopyText(CSpecialPaths::TranslatePath(m_submodules.front()));

  // Must come before registering: OnAudioData drops blocks while the buffer count is zero.
  CreateBuffers();
  if (auto* engine = CAEEngineAccess::GetEngine())
  {
    engine->RegisterAudioCallback(this);
    m_registered = true;
  }
  return true;
}

void CVisualisation::CreateBuffers()
{
  ClearBuffers();
  // Without a GetInfo entry the zeroed record stands, which means no spectrum and a single buffer.
  VIS_INFO info{};
  if (IsDllLoaded() && Table()->GetInfo != nullptr)
  {
    try
    {
      Table()->GetInfo(&info);
    }
    catch (...)
    {
      HandleCurrentException("m_pStruct->GetInfo (CVisualisation::CreateBuffers)");
    }
  }
  std::lock_guard<std::mutex> lock(m_audioLock);
  m_wantsFreq = info.bWantsFreq != 0;
  // A delay of 0 gives 1 buffer, so a block goes out at once; 3 gives 4, so it goes out three
  // blocks later; 40 is cut to 16 buffers and -5 raised to 1.
  m_numberBuffers = std::clamp(info.iSyncDelay, 0, MaxBuffers - 1) + 1;
}

void CVisualisation::ClearBuffers()
{
  std::lock_guard<std::mutex> lock(m_audioLock);
  m_wantsFreq = false;
  m_numberBuffers = 0;
  m_queue.clear();
  std::fill(std::begin(m_freq), std::end(m_freq), 0.0f);
}

// The stored format is used by the next Create; a library already started is not started again,
// only sent the current art and track.
void CVisualisation::OnInitialize(int channels, int samplesPerSec, int bitsPerSample)
{
  if (Table() == nullptr)
    return;
  CLog::Log(LOGDEBUG, "OnInitialize() started");
  m_channels = channels;
  m_samplesPerSec = samplesPerSec;
  m_bitsPerSample = bitsPerSample;
  UpdateTrack();
  CLog::Log(LOGDEBUG, "OnInitialize() done");
}

void CVisualisation::OnAudioData(const float* data, unsigned int length)
{
  if (Table() == nullptr || length > static_cast<unsigned int>(INT_MAX))
    return;
  std::lock_guard<std::mutex> lock(m_audioLock);
  if (m_numberBuffers <= 0)
    return;
  m_queue.push_back(std::make_unique<CAudioBuffer>(data, static_cast<int>(length)));
  // With 4 buffers the first three blocks just wait; the fourth pushes out the first, and three
  // stay queued.
  if (static_cast<int>(m_queue.size()) < m_numberBuffers)
    return;

  std::unique_ptr<CAudioBuffer> oldest = std::move(m_queue.front());
  m_queue.pop_front();
  // Checked after the block was taken out, so the queue does not grow while the library is not
  // initialized.
  if (!IsInitialized())
    return;
  // The delayed block goes with its own count: blocks of the engine need
  // not all be of one size.
  try
  {
    if (m_wantsFreq)
    {
      // Made on first use and kept until the destructor.
      if (!m_transform)
        m_transform = std::make_unique<CFrequencyAnalyzer>(SpectrumLength, false);
      m_transform->Calculate(oldest->Get(), m_freq);
      Table()->AudioData(oldest->Get(), oldest->Size(), m_freq, SpectrumLength);
    }
    else
    {
      Table()->AudioData(oldest->Get(), oldest->Size(), nullptr, 0);
    }
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->AudioData (CVisualisation::AudioData)");
  }
}

void CVisualisation::Render()
{
  // Taken before the state check, so check and drawing happen under one hold of the lock.
  CScopedLock lock(CGraphicContext::GetInstance());
  if (!IsInitialized())
    return;
  try
  {
    Table()->Render();
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->Render (CVisualisation::Render)");
  }
}

// The caller must have checked that the table has an OnAction entry. An exception counts as not
// handled.
bool CVisualisation::CallOnAction(long action, const void* param)
{
  try
  {
    return Table()->OnAction(action, param);
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->OnAction (CVisualisation::OnAction)");
  }
  return false;
}

bool CVisualisation::SendTrack(const MUSIC_INFO::CMusicInfoTag& tag)
{
  // Each text is kept in a local so that the pointers in the record stay valid through the call.
  const std::string title = tag.GetTitle();
  const std::string artist = tag.GetArtistString();
  const std::string album = tag.GetAlbum();
  const std::string albumArtist = tag.GetAlbumArtistString();
  const std::string genre = TextUtils::Join(tag.GetGenre(),
                                            CAdvancedSettings::GetInstance().musicItemSeparator);
  const std::string comment = tag.GetComment();
  const std::string lyrics = tag.GetLyrics();
  VisTrack track{};
  track.title = title.c_str();
  track.artist = artist.c_str();
  track.album = album.c_str();
  track.albumArtist = albumArtist.c_str();
  track.genre = genre.c_str();
  track.comment = comment.c_str();
  track.lyrics = lyrics.c_str();
  track.trackNumber = tag.GetTrackNumber();
  track.discNumber = tag.GetDiscNumber();
  track.duration = tag.GetDuration();
  track.year = tag.GetYear();
  track.rating = tag.GetRating();
  return CallOnAction(ActionUpdateTrack, &track);
}

// For action 9 a param that is not null must be a CMusicInfoTag, as the cast is unchecked. Any
// other param, and a null one for action 9, goes to the library as it is.
bool CVisualisation::OnAction(int action, const void* param)
{
  if (!IsInitialized() || Table()->OnAction == nullptr)
    return false;
  if (action == ActionUpdateTrack && param != nullptr)
    return SendTrack(*static_cast<const MUSIC_INFO::CMusicInfoTag*>(param));
  return CallOnAction(action, param);
}

// Sends the art first, then the tag if the current item has one; true if the library took either.
bool CVisualisation::UpdateTrack()
{
  if (!IsInitialized())
    return false;
  CGUIInfoManager& info = CGUIInfoManager::GetInstance();
  m_albumArt = CSpecialPaths::TranslatePath(
      info.GetImage(GUIINFO::MUSICPLAYER_COVER, WindowInvalid));
  // The stock cover counts as no art: the library then gets an empty text, not null.
  if (m_albumArt == "DefaultAlbumCover.png")
    m_albumArt.clear();
  else
    CLog::Log(LOGDEBUG, "Updating visualisation albumart: %s", m_albumArt.c_str());

  bool handled = OnAction(ActionUpdateAlbumArt, m_albumArt.c_str());
  const CFileItem& current = info.GetCurrentItem();
  if (current.HasMusicInfoTag() && OnAction(ActionUpdateTrack, current.GetMusicInfoTag()))
    handled = true;
  return handled;
}

// True means the call went through, even if it named nothing. Names are copied, null entries left
// out, and a throw halfway empties the list again. With logOnly the exception is just logged and
// HandleCurrentException is not called.
bool CVisualisation::ReadNames(unsigned int (*entry)(char***), std::vector<std::string>& list,
                               const char* context, bool logOnly)
{
  list.clear();
  if (!IsDllLoaded() || entry == nullptr)
    return false;
  try
  {
    char** names = nullptr;
    // A count the library gives as negative names nothing.
    const int count = static_cast<int>(entry(&names));
    for (int i = 0; names != nullptr && i < count; ++i)
    {
      if (names[i] != nullptr)
        list.emplace_back(names[i]);
    }
    return true;
  }
  catch (...)
  {
    if (logOnly)
      CLog::Log(LOGERROR, "%s", context);
    else
      HandleCurrentException(context);
  }
  list.clear();
  return false;
}

bool CVisualisation::GetPresets()
{
  // The entry is read before ReadNames can check anything, so a null table has to be caught here.
  if (!ReadNames(Table() ? Table()->GetPresets : nullptr, m_presets,
                 "m_pStruct->GetPresets (CVisualisation::GetPresets)", false))
    return false;
  return !m_presets.empty();
}

bool CVisualisation::GetSubModules()
{
  if (!ReadNames(Table() ? Table()->GetSubModules : nullptr, m_submodules,
                 "Exception in Visualisation::GetSubModules()", true))
    return false;
  return !m_submodules.empty();
}

// 0 is the first preset and also the answer when the library can't tell.
int CVisualisation::GetPreset()
{
  if (!IsDllLoaded() || Table()->GetPreset == nullptr)
    return 0;
  try
  {
    return static_cast<int>(Table()->GetPreset());
  }
  catch (...)
  {
    HandleCurrentException("m_pStruct->GetPreset (CVisualisation::GetPreset)");
  }
  return 0;
}

std::string CVisualisation::GetPresetName()
{
  if (m_presets.empty())
    return "";
  const int index = GetPreset();
  // The index is the library's own; with three presets only 0 to 2 give a name.
  if (index < 0 || index >= static_cast<int>(m_presets.size()))
    return "";
  return m_presets[static_cast<size_t>(index)];
}

bool CVisualisation::IsLocked()
{
  // An unloaded library's table points nowhere.
  if (m_presets.empty() || !IsDllLoaded() || Table()->IsLocked == nullptr)
    return false;
  return Table()->IsLocked();
}

bool CVisualisation::IsInUse() const
{
  return ID() == CSettings::Get().GetString("musicplayer.visualisation");
}

// A second call does nothing, because the first clears the flag even when the engine is already
// gone.
void CVisualisation::Unregister()
{
  // Only our own registration: the engine holds one callback.
  auto* engine = CAEEngineAccess::GetEngine();
  if (engine != nullptr && m_registered)
    engine->UnregisterAudioCallback();
  m_registered = false;
}

void CVisualisation::Stop()
{
  Unregister();
  if (IsInitialized())
    VisualisationDll::Stop();
}

} // namespace ADDON
