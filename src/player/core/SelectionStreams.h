#pragma once

#include "core/CriticalSection.h"

#include <algorithm>
#include <string>
#include <vector>

// Where a stream comes from: the kind in bits 8-11, the file of that kind
// numbered from 0 in the low byte.
constexpr int SOURCE_KIND_MASK = 0xf00;
constexpr int SOURCE_KIND_NONE = 0x000;
constexpr int SOURCE_KIND_DEMUX = 0x100;
constexpr int SOURCE_KIND_NAV = 0x200;
constexpr int SOURCE_KIND_DEMUX_SUB = 0x300;
constexpr int SOURCE_KIND_TEXT_SUB = 0x400;
constexpr int SOURCE_KIND_CAPTIONS = 0x500;

// Stream kinds, the demuxer's stream type codes.
namespace StreamKind
{
constexpr int None = 0;
constexpr int Audio = 1;
constexpr int Video = 2;
constexpr int Subtitle = 4;
constexpr int Teletext = 5;
constexpr int RadioData = 6;
} // namespace StreamKind

// The demuxer's disposition bits that the orders read.
namespace StreamFlag
{
constexpr int Default = 0x1;
constexpr int Forced = 0x40;
constexpr int HearingImpaired = 0x80;
constexpr int VisualImpaired = 0x100;
} // namespace StreamFlag

// The input type of a DVD navigator.
constexpr int InputTypeNavigator = 2;

struct SelectableStream
{
  int kind = StreamKind::None;
  // Among the entries of its kind, in order of first appearance; the number
  // the player and the per-file settings use. Kept when the entry is
  // replaced or others removed.
  int index = 0;
  std::string fileName;
  std::string fileName2; // the companion of a two-file subtitle
  std::string language; // ISO 639-2 where it converts
  std::string name;
  int flags = 0;
  int source = 0;
  int id = 0; // within its source
  std::string codec;
  int channels = 0;
  int bitrate = 0; // audio, as the demuxer read it
  int width = 0; // video
  int height = 0;
};

// What FillFrom reads of a DVD navigator input: its audio and subpicture
// streams by number.
struct SelectionNavigatorStream
{
  std::string name;
  std::string language;
  int channels = 0;
};

struct SelectionInput
{
  int type = 0;
  std::string fileName;
  std::vector<SelectionNavigatorStream> audio;
  std::vector<SelectionNavigatorStream> subtitles;
};

// What FillFrom reads of a demuxer's streams; it writes each listed
// stream's source number back.
struct SelectionDemuxerStream
{
  int type = StreamKind::None;
  int id = 0;
  std::string language;
  int flags = 0;
  std::string name;
  std::string codec;
  int channels = 0;
  int bitrate = 0;
  int width = 0;
  int height = 0;
  // The short audio description ("AC3 5.1").
  std::string description;
  int source = 0;
};

struct SelectionDemuxer
{
  std::string fileName;
  std::vector<SelectionDemuxerStream> streams;
};

// "flac" 7 down to "ac3" 1, any other 0.
int AudioCodecPriority(const std::string& codec);

// Preference orders: whether a comes before b. They read the settings and
// the current file's video settings at each use.
struct VideoStreamOrder
{
  bool operator()(const SelectableStream& a, const SelectableStream& b) const;
};

struct AudioStreamOrder
{
  bool operator()(const SelectableStream& a, const SelectableStream& b) const;
};

// Whether the user wants a subtitle, given the audio language.
class SubtitleRelevance
{
public:
  explicit SubtitleRelevance(const std::string& audioLanguage);
  bool operator()(const SelectableStream& stream) const;

private:
  std::string m_audioLanguage;
  bool m_original;
  bool m_nosub;
  bool m_onlyforced;
};

class SubtitleStreamOrder
{
public:
  explicit SubtitleStreamOrder(const std::string& audioLanguage);
  bool operator()(const SelectableStream& a, const SelectableStream& b) const;

private:
  std::string m_audioLanguage;
  bool m_original;
  bool m_subtitlesOn;
  SubtitleRelevance m_relevance;
};

// The player's list of selectable streams of every source. Every operation
// holds the list's lock; any thread.
class CSelectionStreams
{
public:
  CSelectionStreams();

  // The entry at `index` among those of `kind` (kind 0 only kind-0 ones).
  // A copy: other threads change the list. None: the invalid entry (id -1).
  SelectableStream Get(int kind, int index) const;
  std::vector<SelectableStream> List(int kind) const;
  // Stable: equal entries keep their list order.
  template<typename Order>
  std::vector<SelectableStream> ListSorted(int kind, Order order) const
  {
    std::vector<SelectableStream> streams = List(kind);
    std::stable_sort(streams.begin(), streams.end(), order);
    return streams;
  }

  // Position among the entries of its kind (any kind for 0) of the entry with
  // the source (any for 0) and id; -1 when none. With id below 0 the count of
  // the kind minus one.
  int FindIndex(int kind, int source, int id) const;
  int CountOf(int kind) const;
  // Every entry of the kind (any for 0) and exact source (any for 0).
  void Remove(int kind, int source);
  // The source number of the file within a source kind: the one it has, or
  // the next free one.
  int SourceFor(int sourceKind, const std::string& fileName) const;
  void AddOrReplace(SelectableStream& stream);
  // The entries of one source: a DVD navigator's when the input is one, else
  // the demuxer's (main input 0x100, an external subtitle file 0x300 when
  // fileName2 is set, else captions 0x500). Then the info manager is told
  // the playing item's streams changed.
  void FillFrom(const SelectionInput* input, SelectionDemuxer* demuxer,
                const std::string& fileName2 = "");
  int CountCaptionSubtitles() const;

private:
  SelectableStream* Find(int kind, int index);

  mutable CCriticalSection m_section;
  SelectableStream m_invalid;
  std::vector<SelectableStream> m_streams;
};
