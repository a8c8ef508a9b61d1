/*
 * Keeps the player's list of selectable streams and ranks copies of it by the user's settings.
 * FillFrom turns one input or demuxer into entries and passes each to AddOrReplace, which tells a
 * known stream from a new one by source and id. The order functors go through a chain of keys with
 * Prefer, and the first key in which two streams differ decides. Methods that hold the list's lock
 * call others that take it again, so m_section has to be recursive.
 */
#include "player/core/SelectionStreams.h"

#include "core/LanguageCodes.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "gui/info/GUIInfoManager.h"
#include "items/StreamDetailsServices.h"
#include "player/core/PlayerCoreServices.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"

#include <optional>

namespace
{

bool SameLanguage(const std::string& a, const std::string& b)
{
  return CLanguageCodes::GetInstance().CompareLanguageCodes(a, b);
}

std::string ThreeLetterCode(const std::string& code)
{
  return CLanguageCodes::GetInstance().ConvertToISO6392(code);
}

bool IsExternal(const SelectableStream& stream)
{
  const int kind = stream.source & SOURCE_KIND_MASK;
  return kind == SOURCE_KIND_DEMUX_SUB || kind == SOURCE_KIND_TEXT_SUB;
}

bool Has(const SelectableStream& stream, int flag)
{
  return (stream.flags & flag) != 0;
}

// The first criterion that tells two entries apart decides: once a and b
// differ in a key, a comes first when it has it.
std::optional<bool> Prefer(bool a, bool b)
{
  // A tie gives no value, so the caller moves on to its next key; returning false here would end
  // the chain.
  if (a == b)
    return std::nullopt;
  return a;
}

// An accessibility setting prefers the streams with its flag when on, the
// streams without it when off.
bool AccessibilityKey(const SelectableStream& stream, int flag, bool on)
{
  // With the setting off, a flagged stream gives true == false, so false, and an unflagged one
  // gives true: the unflagged stream comes first.
  return Has(stream, flag) == on;
}

std::string PreferredSubtitleLanguage()
{
  return GetServices<StreamDetailsServices>()->getSubtitleLanguage();
}

} // namespace

int AudioCodecPriority(const std::string& codec)
{
  static const struct
  {
    const char* name;
    int priority;
  } priorities[] = {{"flac", 7}, {"truehd", 6}, {"dtshd_ma", 5}, {"dtshd_hra", 4},
                    {"eac3", 3}, {"dca", 2},    {"ac3", 1}};
  for (const auto& entry : priorities)
  {
    if (codec == entry.name)
      return entry.priority;
  }
  return 0;
}

bool VideoStreamOrder::operator()(const SelectableStream& a, const SelectableStream& b) const
{
  return Has(a, StreamFlag::Default) && !Has(b, StreamFlag::Default);
}

bool AudioStreamOrder::operator()(const SelectableStream& a, const SelectableStream& b) const
{
  const CSettings& settings = CSettings::Get();
  const int stored = CMediaSettings::Get().GetCurrentVideoSettings().audioStream;
  if (const auto first = Prefer(a.index == stored, b.index == stored))
    return *first;

  // With "original" no language is preferred, and the two accessibility keys are skipped along
  // with the language key.
  if (!TextUtils::EqualsNoCase(settings.GetString(CSettings::SETTING_LOCALE_AUDIOLANGUAGE),
                               "original"))
  {
    const std::string preferred = GetServices<PlayerCoreServices>()->preferredAudioLanguage();
    if (const auto first = Prefer(SameLanguage(a.language, preferred),
                                  SameLanguage(b.language, preferred)))
      return *first;
    const bool hearing = settings.GetBool(CSettings::SETTING_ACCESSIBILITY_AUDIOHEARING);
    if (const auto first = Prefer(AccessibilityKey(a, StreamFlag::HearingImpaired, hearing),
                                  AccessibilityKey(b, StreamFlag::HearingImpaired, hearing)))
      return *first;
    const bool visual = settings.GetBool(CSettings::SETTING_ACCESSIBILITY_AUDIOVISUAL);
    if (const auto first = Prefer(AccessibilityKey(a, StreamFlag::VisualImpaired, visual),
                                  AccessibilityKey(b, StreamFlag::VisualImpaired, visual)))
      return *first;
  }

  if (settings.GetBool(CSettings::SETTING_VIDEOPLAYER_PREFERDEFAULTFLAG))
  {
    if (const auto first = Prefer(Has(a, StreamFlag::Default), Has(b, StreamFlag::Default)))
      return *first;
  }

  if (a.channels != b.channels)
    return a.channels > b.channels;
  // Reached only with equal channel counts, so the codec never outweighs them: six-channel ac3
  // precedes two-channel flac.
  const int codecA = AudioCodecPriority(a.codec);
  const int codecB = AudioCodecPriority(b.codec);
  if (codecA != codecB)
    return codecA > codecB;
  if (const auto first = Prefer(Has(a, StreamFlag::Default), Has(b, StreamFlag::Default)))
    return *first;
  // Equal streams must compare false both ways, as std::stable_sort requires.
  return false;
}

// The setting is read once, here. At most one of the three flags is true; for a plain language all
// are false.
SubtitleRelevance::SubtitleRelevance(const std::string& audioLanguage)
    : m_audioLanguage(audioLanguage)
{
  const std::string setting = CSettings::Get().GetString(
      CSettings::SETTING_LOCALE_SUBTITLELANGUAGE);
  m_original = TextUtils::EqualsNoCase(setting, "original");
  m_nosub = TextUtils::EqualsNoCase(setting, "none");
  m_onlyforced = TextUtils::EqualsNoCase(setting, "forced_only");
}

bool SubtitleRelevance::operator()(const SelectableStream& stream) const
{
  // The stored choice counts as wanted even when the setting is "none".
  if (stream.index == CMediaSettings::Get().GetCurrentVideoSettings().subtitleStream)
    return true;
  if (m_nosub)
    return false;
  const bool forced = Has(stream, StreamFlag::Forced);
  // Decided before the external check, so an external file without the forced flag is refused too.
  if (m_onlyforced)
    return forced && SameLanguage(stream.language, m_audioLanguage);
  if (IsExternal(stream))
    return true;
  // Forced subtitles go with the audio: French audio accepts a forced French stream, while
  // "original" accepts a forced stream in any language.
  if (forced && (m_original || SameLanguage(stream.language, m_audioLanguage)))
    return true;
  if (Has(stream, StreamFlag::Default))
    return true;
  if (m_original)
    return false;
  return SameLanguage(PreferredSubtitleLanguage(), stream.language);
}

// The "original" setting, the subtitle switch and the relevance rules are fixed at construction,
// so a change to them needs a new object. The stored stream, preferred language and hearing
// setting are read again during comparisons.
SubtitleStreamOrder::SubtitleStreamOrder(const std::string& audioLanguage)
    : m_audioLanguage(audioLanguage),
      m_original(TextUtils::EqualsNoCase(
          CSettings::Get().GetString(CSettings::SETTING_LOCALE_SUBTITLELANGUAGE), "original")),
      m_subtitlesOn(CMediaSettings::Get().GetCurrentVideoSettings().showSubtitles),
      m_relevance(audioLanguage)
{}

bool SubtitleStreamOrder::operator()(const SelectableStream& a, const SelectableStream& b) const
{
  if (const auto first = Prefer(m_relevance(a), m_relevance(b)))
    return *first;
  const int stored = CMediaSettings::Get().GetCurrentVideoSettings().subtitleStream;
  if (const auto first = Prefer(a.index == stored, b.index == stored))
    return *first;
  if (const auto first = Prefer(IsExternal(a), IsExternal(b)))
    return *first;

  // With subtitles off, or under "original", forced streams go ahead: first those in the audio
  // language, then the other forced ones.
  if (!m_subtitlesOn || m_original)
  {
    const bool forcedA = Has(a, StreamFlag::Forced);
    const bool forcedB = Has(b, StreamFlag::Forced);
    if (const auto first = Prefer(forcedA && SameLanguage(a.language, m_audioLanguage),
                                  forcedB && SameLanguage(b.language, m_audioLanguage)))
      return *first;
    if (const auto first = Prefer(forcedA, forcedB))
      return *first;
  }

  // Ends the chain, so under "original" neither the preferred language nor the hearing setting is
  // consulted.
  if (m_original)
  {
    if (const auto first = Prefer(Has(a, StreamFlag::Default), Has(b, StreamFlag::Default)))
      return *first;
    return false;
  }

  const std::string preferred = PreferredSubtitleLanguage();
  const bool preferredA = SameLanguage(a.language, preferred);
  const bool preferredB = SameLanguage(b.language, preferred);
  if (const auto first = Prefer(IsExternal(a) && preferredA, IsExternal(b) && preferredB))
    return *first;
  if (const auto first = Prefer(preferredA, preferredB))
    return *first;
  const bool hearing = CSettings::Get().GetBool(CSettings::SETTING_ACCESSIBILITY_SUBHEARING);
  if (const auto first = Prefer(AccessibilityKey(a, StreamFlag::HearingImpaired, hearing),
                                AccessibilityKey(b, StreamFlag::HearingImpaired, hearing)))
    return *first;
  if (const auto first = Prefer(Has(a, StreamFlag::Default), Has(b, StreamFlag::Default)))
    return *first;
  return false;
}

CSelectionStreams::CSelectionStreams()
{
  // A default entry has id 0, which a real stream can have; -1 tells the failure entry apart.
  m_invalid.id = -1;
}

// Takes no lock: the caller must hold m_section and finish with the pointer before the list next
// changes, since adding or erasing can move the entries.
SelectableStream* CSelectionStreams::Find(int kind, int index)
{
  int count = -1;
  for (SelectableStream& stream : m_streams)
  {
    if (stream.kind != kind)
      continue;
    if (++count == index)
      return &stream;
  }
  return nullptr;
}

SelectableStream CSelectionStreams::Get(int kind, int index) const
{
  CScopedLock lock(m_section);
  if (const SelectableStream* stream = const_cast<CSelectionStreams*>(this)->Find(kind, index))
    return *stream;
  CLog::Log(LOGERROR, "%s - failed to get stream", "CSelectionStreams::Get");
  return m_invalid;
}

std::vector<SelectableStream> CSelectionStreams::List(int kind) const
{
  // One pass under the lock: counting first and fetching each entry after
  // let a change from another thread in between, which left invalid
  // entries in the copy.
  CScopedLock lock(m_section);
  std::vector<SelectableStream> streams;
  for (const SelectableStream& stream : m_streams)
  {
    if (stream.kind == kind)
      streams.push_back(stream);
  }
  return streams;
}

// With two audio entries of source 0x100 and ids 0 and 1, asking for id 1 gives 1 and id 7 gives
// -1. A negative id matches nothing, so the loop runs to the end and leaves the last position, 1,
// from which CountOf makes 2.
int CSelectionStreams::FindIndex(int kind, int source, int id) const
{
  CScopedLock lock(m_section);
  int count = -1;
  for (const SelectableStream& stream : m_streams)
  {
    if (kind != StreamKind::None && stream.kind != kind)
      continue;
    ++count;
    if (id >= 0 && (source == 0 || stream.source == source) && stream.id == id)
      return count;
  }
  return id < 0 ? count : -1;
}

int CSelectionStreams::CountOf(int kind) const
{
  return FindIndex(kind, 0, -1) + 1;
}

void CSelectionStreams::Remove(int kind, int source)
{
  CScopedLock lock(m_section);
  // Walks from the back: erase returns the entry after the removed one, which was already
  // examined, and the next decrement reaches the one before it.
  for (auto it = m_streams.end(); it != m_streams.begin();)
  {
    --it;
    if ((kind == StreamKind::None || it->kind == kind) && (source == 0 || it->source == source))
      it = m_streams.erase(it);
  }
}

int CSelectionStreams::SourceFor(int sourceKind, const std::string& fileName) const
{
  CScopedLock lock(m_section);
  int next = sourceKind;
  for (const SelectableStream& stream : m_streams)
  {
    if ((stream.source & SOURCE_KIND_MASK) != sourceKind)
      continue;
    if (stream.fileName == fileName)
      return stream.source;
    // With 0x100 and 0x101 in use, a new file gets 0x102. The number is taken only once an entry
    // carrying it is added.
    next = std::max(next, stream.source + 1);
  }
  return next;
}

void CSelectionStreams::AddOrReplace(SelectableStream& stream)
{
  CScopedLock lock(m_section);
  // Source and id identify a stream within its kind, so filling again from the same file updates
  // entries instead of doubling them.
  const int position = FindIndex(stream.kind, stream.source, stream.id);
  if (position < 0)
  {
    stream.index = CountOf(stream.kind);
    m_streams.push_back(stream);
    return;
  }
  SelectableStream* stored = Find(stream.kind, position);
  // The old index is carried over before the whole entry is overwritten, or the caller's value
  // would replace it. The caller's object receives it too.
  stream.index = stored->index;
  *stored = stream;
}

void CSelectionStreams::FillFrom(const SelectionInput* input, SelectionDemuxer* demuxer,
                                 const std::string& fileName2)
{
  // Held over the whole fill, so that no other thread can take the number from SourceFor before
  // the entries are in, or see half a source.
  CScopedLock lock(m_section);
  // A navigator input takes precedence over a demuxer passed with it. Its streams carry no id, so
  // their position serves as one.
  if (input != nullptr && input->type == InputTypeNavigator)
  {
    const int source = SourceFor(SOURCE_KIND_NAV, input->fileName);
    for (size_t i = 0; i < input->audio.size(); ++i)
    {
      SelectableStream stream;
      stream.kind = StreamKind::Audio;
      stream.id = static_cast<int>(i);
      stream.source = source;
      stream.fileName = input->fileName;
      stream.name = input->audio[i].name;
      stream.language = ThreeLetterCode(input->audio[i].language);
      stream.channels = input->audio[i].channels;
      AddOrReplace(stream);
    }
    for (size_t i = 0; i < input->subtitles.size(); ++i)
    {
      SelectableStream stream;
      stream.kind = StreamKind::Subtitle;
      stream.id = static_cast<int>(i);
      stream.source = source;
      stream.fileName = input->fileName;
      stream.name = input->subtitles[i].name;
      stream.language = ThreeLetterCode(input->subtitles[i].language);
      AddOrReplace(stream);
    }
  }
  else if (demuxer != nullptr)
  {
    int sourceKind = SOURCE_KIND_CAPTIONS;
    if (input != nullptr)
      sourceKind = SOURCE_KIND_DEMUX;
    else if (!fileName2.empty())
      sourceKind = SOURCE_KIND_DEMUX_SUB;
    const int source = SourceFor(sourceKind, demuxer->fileName);

    for (SelectionDemuxerStream& demuxed : demuxer->streams)
    {
      // Kind 0 means any kind to FindIndex, so such an entry would be looked up against the whole
      // list.
      if (demuxed.type == StreamKind::None)
        continue;
      demuxed.source = source;
      SelectableStream stream;
      stream.kind = demuxed.type;
      stream.source = source;
      stream.id = demuxed.id;
      stream.language = ThreeLetterCode(demuxed.language);
      stream.flags = demuxed.flags;
      stream.fileName = demuxer->fileName;
      stream.fileName2 = fileName2;
      stream.name = demuxed.name;
      stream.codec = demuxed.codec;
      if (stream.kind == StreamKind::Audio)
      {
        // The name "Commentary" with the description "AC3 5.1" gives "Commentary - AC3 5.1";
        // without a name the description stands alone.
        if (!demuxed.description.empty())
        {
          if (!stream.name.empty())
            stream.name += " - ";
          stream.name += demuxed.description;
        }
        stream.channels = demuxed.channels;
        stream.bitrate = demuxed.bitrate;
      }
      else if (stream.kind == StreamKind::Video)
      {
        stream.width = demuxed.width;
        stream.height = demuxed.height;
      }
      AddOrReplace(stream);
    }
  }
  // Sent even when no entry was added, and while the list's lock is still held.
  CGUIInfoManager::SetAVInfoChanged();
}

int CSelectionStreams::CountCaptionSubtitles() const
{
  CScopedLock lock(m_section);
  return static_cast<int>(
      std::count_if(m_streams.begin(), m_streams.end(), [](const SelectableStream& s) {
        return s.kind == StreamKind::Subtitle && s.source == SOURCE_KIND_CAPTIONS;
      }));
}
