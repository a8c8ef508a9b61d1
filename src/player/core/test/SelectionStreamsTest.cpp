/*
 * Tests how selectable streams are collected, numbered, looked up and ordered. In the table tests
 * a row's Preferences go through Apply into the process-wide settings, Sorted fills a
 * CSelectionStreams and lists it with an order object, and the names joined by spaces are compared
 * with the expected string. Because the orders read shared settings, Apply has to come before the
 * sort, and the fixture puts the current video settings back afterwards. Other tests cover filling
 * from a navigator or a demuxer, and reads while a second thread changes the list. The last
 * fixture takes its streams from ffprobe's answers for a small file made with ffmpeg.
 */
#include "player/core/SelectionStreams.h"
#include "core/JsonParser.h"
#include "core/Log.h"
#include "core/Variant.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/info/GUIInfoPlayerServices.h"
#include "items/StreamDetailsServices.h"
#include "player/core/PlayerCoreServices.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using StreamKind::Audio;
using StreamKind::Subtitle;
using StreamKind::Video;
constexpr int Default = StreamFlag::Default;
constexpr int Forced = StreamFlag::Forced;
constexpr int Hearing = StreamFlag::HearingImpaired;
constexpr int Visual = StreamFlag::VisualImpaired;

// The kind is audio unless the caller changes it afterwards, and the id equals the index.
// AddOrReplace tells entries apart by kind, source and id, so tests that add several entries with
// the same index set the id themselves.
SelectableStream Entry(const std::string& name, int index, const std::string& language,
                       int flags = 0, int channels = 2, const std::string& codec = "ac3",
                       int source = SOURCE_KIND_DEMUX)
{
  SelectableStream stream;
  stream.kind = Audio;
  stream.index = index;
  stream.name = name;
  stream.language = language;
  stream.flags = flags;
  stream.channels = channels;
  stream.codec = codec;
  stream.source = source;
  stream.id = index;
  return stream;
}

SelectionDemuxerStream Demuxed(int type, int id, const std::string& language = "")
{
  SelectionDemuxerStream stream;
  stream.type = type;
  stream.id = id;
  stream.language = language;
  return stream;
}

// Joins the names in list order, so an expected order can be written as one string. Names used in
// the tables must not contain spaces.
std::string Names(const std::vector<SelectableStream>& streams)
{
  std::string names;
  for (const SelectableStream& stream : streams)
    names += (names.empty() ? "" : " ") + stream.name;
  return names;
}

// The settings and the current file's video settings the orders read.
struct Preferences
{
  // A table row names just the fields it changes and takes the rest from here. With "default" the
  // preferred language comes from the services, which SetUp makes answer "eng".
  std::string audioSetting = "default";
  std::string subtitleSetting = "default";
  bool audioHearing = false;
  bool audioVisual = false;
  bool subHearing = false;
  bool preferDefault = false;
  // No entry in the tables has the index -1, so this means that no stream was chosen earlier.
  int storedAudio = -1;
  int storedSubtitle = -1;
  bool subtitlesOn = true;
};

// Both language callbacks answer "eng", so the expected orders do not hang on the locale of the
// machine.
class SelectionStreamsTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    m_savedVideo = CMediaSettings::Get().GetCurrentVideoSettings();
    m_player.Update([](PlayerCoreServices& player) {
      player.preferredAudioLanguage = [] { return std::string("eng"); };
    });
    m_details.Update([](StreamDetailsServices& details) {
      details.getSubtitleLanguage = [] { return std::string("eng"); };
    });
  }
  void TearDown() override
  {
    // Undone in the reverse order of SetUp: the video settings first, then the base fixture's
    // settings.
    CMediaSettings::Get().SetCurrentVideoSettings(m_savedVideo);
    LoadedSettingsTest::TearDown();
  }

  // Writes every field on each call, so nothing carries over from the row before. An ASSERT_TRUE
  // that fails returns from this function only: the test is marked as failed, but the caller goes
  // on to its sort.
  void Apply(const Preferences& p)
  {
    CSettings& settings = CSettings::Get();
    ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_AUDIOLANGUAGE, p.audioSetting));
    ASSERT_TRUE(settings.SetString(CSettings::SETTING_LOCALE_SUBTITLELANGUAGE, p.subtitleSetting));
    ASSERT_TRUE(settings.SetBool(CSettings::SETTING_ACCESSIBILITY_AUDIOHEARING, p.audioHearing));
    ASSERT_TRUE(settings.SetBool(CSettings::SETTING_ACCESSIBILITY_AUDIOVISUAL, p.audioVisual));
    ASSERT_TRUE(settings.SetBool(CSettings::SETTING_ACCESSIBILITY_SUBHEARING, p.subHearing));
    ASSERT_TRUE(
        settings.SetBool(CSettings::SETTING_VIDEOPLAYER_PREFERDEFAULTFLAG, p.preferDefault));
    // Starts from the saved settings and not from the current ones, which an earlier row may have
    // changed.
    CVideoSettings video = m_savedVideo;
    video.audioStream = p.storedAudio;
    video.subtitleStream = p.storedSubtitle;
    video.showSubtitles = p.subtitlesOn;
    CMediaSettings::Get().SetCurrentVideoSettings(video);
  }

  // The entries added in order, listed sorted.
  template<typename Order>
  std::string Sorted(int kind, std::vector<SelectableStream> entries, Order order)
  {
    CSelectionStreams streams;
    for (SelectableStream& entry : entries)
    {
      entry.kind = kind;
      // AddOrReplace overwrites the index with the number of entries of that kind already in the
      // list. A stored stream number therefore refers to the place in the table row; the rows give
      // Entry the same numbers.
      streams.AddOrReplace(entry);
    }
    return Names(streams.ListSorted(kind, order));
  }

  // Taken in SetUp, used by Apply as the base for each row, and put back in TearDown.
  CVideoSettings m_savedVideo;
  testsupport::CScopedServices<PlayerCoreServices> m_player;
  testsupport::CScopedServices<StreamDetailsServices> m_details;
};

// Rows set one criterion against another. Several give the expected loser 6 channels, so a
// criterion that ranks above the channel count has to overrule it: with hearing impaired off,
// "plain" with 2 channels still comes before "hi" with 6.
TEST_F(SelectionStreamsTest, AudioOrder)
{
  // The "preferred language first" row writes "en" where the service answers "eng", so two-letter
  // and three-letter codes must match. In the last row "5.1" wins by channels, then the default
  // flag lifts "default" and "default2" over "plain", and these two keep their list order.
  const struct
  {
    const char* name;
    Preferences preferences;
    std::vector<SelectableStream> entries;
    const char* sorted;
  } cases[] = {
      {"equal keeps list order", {}, {Entry("a", 0, "ger"), Entry("b", 1, "ger")}, "a b"},
      {"original: more channels, language not asked",
       {.audioSetting = "original"},
       {Entry("fre-stereo", 0, "fre"), Entry("eng-5.1", 1, "eng", 0, 6)},
       "eng-5.1 fre-stereo"},
      {"preferred language first",
       {},
       {Entry("fre-5.1", 0, "fre", 0, 6), Entry("eng", 1, "en")},
       "eng fre-5.1"},
      {"stored stream first whatever its language",
       {.storedAudio = 1},
       {Entry("eng", 0, "eng"), Entry("fre", 1, "fre")},
       "fre eng"},
      {"codec priority",
       {},
       {Entry("ac3", 0, "ger", 0, 2, "ac3"), Entry("eac3", 1, "ger", 0, 2, "eac3"),
        Entry("truehd", 2, "ger", 0, 2, "truehd"), Entry("flac", 3, "ger", 0, 2, "flac"),
        Entry("dca", 4, "ger", 0, 2, "dca")},
       "flac truehd eac3 dca ac3"},
      {"hearing impaired on",
       {.audioHearing = true},
       {Entry("plain", 0, "eng", 0, 6), Entry("hi", 1, "eng", Hearing)},
       "hi plain"},
      {"hearing impaired off",
       {},
       {Entry("hi", 0, "eng", Hearing, 6), Entry("plain", 1, "eng")},
       "plain hi"},
      {"visually impaired on",
       {.audioVisual = true},
       {Entry("plain", 0, "eng", 0, 6), Entry("vi", 1, "eng", Visual)},
       "vi plain"},
      {"accessibility not asked for the original language",
       {.audioSetting = "original"},
       {Entry("hi", 0, "eng", Hearing, 6), Entry("plain", 1, "eng")},
       "hi plain"},
      {"prefer default over channels",
       {.preferDefault = true},
       {Entry("5.1", 0, "eng", 0, 6), Entry("default", 1, "eng", Default)},
       "default 5.1"},
      {"default last of all",
       {},
       {Entry("5.1", 0, "eng", 0, 6), Entry("default", 1, "eng", Default), Entry("plain", 2, "eng"),
        Entry("default2", 3, "eng", Default)},
       "5.1 default default2 plain"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The settings are written before the order object is made, so it does not matter whether it
    // reads them when built or at each comparison.
    Apply(c.preferences);
    EXPECT_EQ(Sorted(Audio, c.entries, AudioStreamOrder()), c.sorted);
  }
}

// Just the default flag moves an entry here: "b" goes to the front, while "a" and "c" keep their
// list order.
TEST_F(SelectionStreamsTest, VideoOrderPrefersTheDefault)
{
  EXPECT_EQ(Sorted(Video, {Entry("a", 0, ""), Entry("b", 1, "", Default), Entry("c", 2, "")},
                   VideoStreamOrder()),
            "b a c");
}

// SubtitleRelevance is built with the language of the playing audio and then answers for one
// subtitle at a time whether it is wanted.
TEST_F(SelectionStreamsTest, SubtitleRelevance)
{
  const int external = SOURCE_KIND_DEMUX_SUB;
  // A source is a kind plus a file number, so this stands for the second text file. The check has
  // to go by the kind and must not compare the whole value.
  const int text = SOURCE_KIND_TEXT_SUB + 1;
  // Pairs of rows show what each setting changes. An English subtitle with French audio is wanted
  // under "default", as the preferred language, but not under "original". A forced Japanese one is
  // the reverse: refused under "default" because the audio is French, wanted under "original".
  // Under "none" just the stored index counts, so even a default-flagged subtitle is refused.
  const struct
  {
    const char* name;
    Preferences preferences;
    std::string audio;
    SelectableStream subtitle;
    bool wanted;
  } cases[] = {
      {"none: stored index",
       {.subtitleSetting = "none", .storedSubtitle = 0},
       "eng",
       Entry("s", 0, "eng"),
       true},
      {"none: other",
       {.subtitleSetting = "none", .storedSubtitle = 0},
       "eng",
       Entry("s", 1, "eng", Default),
       false},
      {"forced only: forced in the audio language",
       {.subtitleSetting = "forced_only"},
       "ger",
       Entry("s", 0, "de", Forced),
       true},
      {"forced only: forced in another language",
       {.subtitleSetting = "forced_only"},
       "ger",
       Entry("s", 0, "eng", Forced),
       false},
      {"forced only: not forced",
       {.subtitleSetting = "forced_only"},
       "ger",
       Entry("s", 0, "ger"),
       false},
      {"external", {}, "eng", Entry("s", 0, "jpn", 0, 0, "", external), true},
      {"external text",
       {.subtitleSetting = "original"},
       "eng",
       Entry("s", 0, "jpn", 0, 0, "", text),
       true},
      {"forced in the audio language", {}, "fre", Entry("s", 0, "fre", Forced), true},
      {"forced, keep original",
       {.subtitleSetting = "original"},
       "fre",
       Entry("s", 0, "jpn", Forced),
       true},
      {"forced in another language", {}, "fre", Entry("s", 0, "jpn", Forced), false},
      {"default flag", {}, "fre", Entry("s", 0, "jpn", Default), true},
      {"keep original", {.subtitleSetting = "original"}, "fre", Entry("s", 0, "eng"), false},
      {"preferred language", {}, "fre", Entry("s", 0, "en"), true},
      {"other language", {}, "fre", Entry("s", 0, "ger"), false},
      {"empty codes are one language",
       {.subtitleSetting = "forced_only"},
       "",
       Entry("s", 0, "", Forced),
       true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Apply(c.preferences);
    // Copied because the table is const. The entry does not go through a list here, so the index
    // given to Entry is the one compared with the stored number.
    SelectableStream subtitle = c.subtitle;
    subtitle.kind = Subtitle;
    EXPECT_EQ(SubtitleRelevance(c.audio)(subtitle), c.wanted);
  }
}

// Unwanted entries are not dropped but listed after the wanted ones. With forced only and German
// audio just "ger-forced" is wanted; "eng-forced" and "ger" follow it.
TEST_F(SelectionStreamsTest, SubtitleOrder)
{
  const int text = SOURCE_KIND_TEXT_SUB;
  // In the last row the audio is Japanese and the setting is "original". "jpn-forced" is forced in
  // the audio language, "ger-forced" is forced in another one, "fre-default" has just the default
  // flag, and nothing speaks for "eng", which ends up last although English is the preferred
  // language.
  const struct
  {
    const char* name;
    Preferences preferences;
    std::string audio;
    std::vector<SelectableStream> entries;
    const char* sorted;
  } cases[] = {
      {"none: the stored stream alone is wanted",
       {.subtitleSetting = "none", .storedSubtitle = 2},
       "eng",
       {Entry("a", 0, "eng", Default), Entry("b", 1, "eng"), Entry("stored", 2, "jpn")},
       "stored a b"},
      {"forced only, audio in German",
       {.subtitleSetting = "forced_only"},
       "ger",
       {Entry("eng-forced", 0, "eng", Forced), Entry("ger", 1, "ger"),
        Entry("ger-forced", 2, "ger", Forced)},
       "ger-forced eng-forced ger"},
      {"external text before an equally wanted embedded one",
       {},
       "eng",
       {Entry("embedded", 0, "eng", Default), Entry("external", 1, "eng", 0, 0, "", text)},
       "external embedded"},
      {"preferred language, then hearing impaired off",
       {},
       "fre",
       {Entry("ger", 0, "ger"), Entry("eng-hi", 1, "eng", Hearing), Entry("eng", 2, "eng")},
       "eng eng-hi ger"},
      {"hearing impaired on",
       {.subHearing = true},
       "fre",
       {Entry("eng", 0, "eng"), Entry("eng-hi", 1, "eng", Hearing)},
       "eng-hi eng"},
      {"subtitles off: forced in the audio language first",
       {.subtitlesOn = false},
       "ger",
       {Entry("eng", 0, "eng", Default), Entry("ger-forced", 1, "ger", Forced)},
       "ger-forced eng"},
      {"keep original: forced, then default, nothing else",
       {.subtitleSetting = "original"},
       "jpn",
       {Entry("eng", 0, "eng"), Entry("fre-default", 1, "fre", Default),
        Entry("ger-forced", 2, "ger", Forced), Entry("jpn-forced", 3, "jpn", Forced)},
       "jpn-forced ger-forced fre-default eng"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    Apply(c.preferences);
    EXPECT_EQ(Sorted(Subtitle, c.entries, SubtitleStreamOrder(c.audio)), c.sorted);
  }
}

TEST_F(SelectionStreamsTest, IndicesFindAndRemove)
{
  CSelectionStreams streams;
  // All three come in with index 0. Their different ids keep them from replacing each other, and
  // AddOrReplace numbers them 0, 1 and 2.
  for (int id : {10, 11, 12})
  {
    SelectableStream audio = Entry("a" + std::to_string(id), 0, "eng");
    audio.id = id;
    streams.AddOrReplace(audio);
  }
  // Numbers are counted within a kind, so the video entry does not shift the audio numbers.
  SelectableStream video = Entry("v", 0, "");
  video.kind = Video;
  streams.AddOrReplace(video);
  // It has the same id as the first audio entry but another source, so it is added as a fourth one
  // instead of replacing that entry.
  SelectableStream other = Entry("other", 0, "eng", 0, 2, "ac3", SOURCE_KIND_DEMUX + 1);
  other.id = 10;
  streams.AddOrReplace(other);

  EXPECT_EQ(streams.CountOf(Audio), 4);
  EXPECT_EQ(streams.CountOf(Video), 1);
  // StreamKind::None means every kind here, as it does in FindIndex and Remove: four audio entries
  // and one video entry make 5. Get is different and takes it literally.
  EXPECT_EQ(streams.CountOf(StreamKind::None), 5);
  EXPECT_EQ(streams.FindIndex(Audio, SOURCE_KIND_DEMUX, 12), 2);
  EXPECT_EQ(streams.FindIndex(Audio, SOURCE_KIND_DEMUX + 1, 10), 3);
  // Source 0 matches any source. Two audio entries have the id 10, and the earlier one is found.
  EXPECT_EQ(streams.FindIndex(Audio, 0, 10), 0);
  EXPECT_EQ(streams.FindIndex(StreamKind::None, 0, 12), 2);
  EXPECT_EQ(streams.FindIndex(Audio, SOURCE_KIND_DEMUX, 99), -1);
  EXPECT_EQ(streams.Get(Audio, 3).index, 3);

  // Removing keeps the stored numbers; a re-added entry gets the count.
  streams.Remove(Audio, SOURCE_KIND_DEMUX);
  ASSERT_EQ(streams.CountOf(Audio), 1);
  // Get goes by the place in the list and not by the stored number: after the removal, place 0
  // holds the entry numbered 3.
  EXPECT_EQ(streams.Get(Audio, 0).name, "other");
  EXPECT_EQ(streams.Get(Audio, 0).index, 3);
  SelectableStream again = Entry("again", 0, "eng");
  streams.AddOrReplace(again);
  EXPECT_EQ(streams.Get(Audio, 1).index, 1);

  // Replacing keeps the place and the number.
  SelectableStream replaced = Entry("renamed", 0, "fre", 0, 2, "ac3", SOURCE_KIND_DEMUX + 1);
  replaced.id = 10;
  // This number must not survive. AddOrReplace writes the kept number 3 back into the caller's
  // object, which is why the object itself is checked below.
  replaced.index = 77;
  streams.AddOrReplace(replaced);
  EXPECT_EQ(replaced.index, 3);
  EXPECT_EQ(Names(streams.List(Audio)), "renamed again");

  // With no limit on kind or source everything goes, the video entry included.
  streams.Remove(StreamKind::None, 0);
  EXPECT_EQ(streams.CountOf(StreamKind::None), 0);
}

// A place past the end is answered with an entry that has id -1, kind None and source 0, and with
// a log line. Callers have to check the id before they use the result.
TEST_F(SelectionStreamsTest, GetOutOfRangeIsTheInvalidEntry)
{
  testsupport::CLogCapture log;
  CSelectionStreams streams;
  for (int i = 0; i < 3; ++i)
  {
    SelectableStream audio = Entry("a", 0, "eng");
    audio.id = i;
    streams.AddOrReplace(audio);
  }
  const SelectableStream missing = streams.Get(Audio, 5);
  EXPECT_EQ(missing.id, -1);
  EXPECT_EQ(missing.kind, StreamKind::None);
  EXPECT_EQ(missing.source, 0);
  EXPECT_TRUE(log.Has("CSelectionStreams::Get - failed to get stream"));
  // Kind 0 matches only entries of kind 0.
  EXPECT_EQ(streams.Get(StreamKind::None, 0).id, -1);
}

TEST_F(SelectionStreamsTest, GetHandsOutACopyWhileOthersChangeTheList)
{
  CSelectionStreams streams;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int round = 0; !stop; ++round)
    {
      for (int id = 0; id < 8; ++id)
      {
        // 64 characters are more than the usual string classes keep inside the object, so the name
        // lies on the heap and a read through an outdated reference would touch freed memory.
        SelectableStream audio = Entry(std::string(64, static_cast<char>('a' + id)), 0, "eng");
        audio.id = id;
        streams.AddOrReplace(audio);
      }
      // Source 0 matches each source, so this empties the audio list and the next round adds all
      // eight entries anew.
      streams.Remove(Audio, 0);
    }
  });
  size_t seen = 0;
  // The place asked for may not exist at that moment, because the writer has just emptied the
  // list; Get then answers with its invalid entry.
  for (int i = 0; i < 20000; ++i)
  {
    // Under AddressSanitizer a reference into the list would be read after
    // the writer moved it.
    const SelectableStream stream = streams.Get(Audio, i % 8);
    seen += stream.name.size();
  }
  // The lambda refers to locals, so the thread must be joined before they go out of scope, and a
  // std::thread destroyed while joinable ends the process. Nothing between the start and the join
  // may therefore return early, as a failing ASSERT would.
  stop = true;
  writer.join();
  EXPECT_GE(seen, 0u);
}

// If List counted the entries and then fetched them one by one, a removal in between would yield
// invalid entries with kind None and id -1, along with Get's log line. The test looks for both
// signs.
TEST_F(SelectionStreamsTest, AListIsOneStateOfTheListWhileOthersChangeIt)
{
  CSelectionStreams streams;
  testsupport::CLogCapture log;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    while (!stop)
    {
      for (int id = 0; id < 8; ++id)
      {
        SelectableStream audio = Entry("audio", 0, "eng");
        audio.id = id;
        streams.AddOrReplace(audio);
      }
      streams.Remove(Audio, 0);
    }
  });
  size_t foreign = 0;
  for (int i = 0; i < 5000; ++i)
  {
    for (const SelectableStream& stream : streams.List(Audio))
      foreign += stream.kind != Audio || stream.id < 0;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(0u, foreign);
  // The captured text is cut to 2000 characters, since a failure could have logged a line for many
  // of the 5000 rounds.
  EXPECT_FALSE(log.Has("failed to get stream")) << log.Text().substr(0, 2000);
}

// Both demuxers offer a subtitle with id 0, and only the source, which holds the file number,
// keeps them apart.
TEST_F(SelectionStreamsTest, SourceForNumbersFilesOfAKind)
{
  CSelectionStreams streams;
  SelectionDemuxer first{"/media/movie.eng.idx", {Demuxed(Subtitle, 0, "en")}};
  SelectionDemuxer second{"/media/movie.fre.idx", {Demuxed(Subtitle, 0, "fr")}};
  // FillFrom writes the source back into the demuxer's streams. The first subtitle file gets 0x300
  // and the second 0x301. Filling from the first one again finds its old number by the file name,
  // so the list stays at two entries.
  streams.FillFrom(nullptr, &first, "/media/movie.eng.sub");
  EXPECT_EQ(first.streams[0].source, 0x300);
  streams.FillFrom(nullptr, &second, "/media/movie.fre.sub");
  EXPECT_EQ(second.streams[0].source, 0x301);
  streams.FillFrom(nullptr, &first, "/media/movie.eng.sub");
  EXPECT_EQ(first.streams[0].source, 0x300);
  EXPECT_EQ(streams.CountOf(Subtitle), 2);
  EXPECT_EQ(streams.SourceFor(SOURCE_KIND_DEMUX_SUB, "/media/other.idx"), 0x302);
  // Each kind counts its files on its own: this is the first text file and gets number 0, although
  // three files of the other kind are known by now.
  EXPECT_EQ(streams.SourceFor(SOURCE_KIND_TEXT_SUB, "/media/other.srt"), 0x400);
  // The demuxer said "fr"; the list holds the three-letter form.
  EXPECT_EQ(streams.Get(Subtitle, 1).language, "fre");
  EXPECT_EQ(streams.Get(Subtitle, 1).fileName2, "/media/movie.fre.sub");
}

TEST_F(SelectionStreamsTest, FillFromANavigator)
{
  CSelectionStreams streams;
  // A navigator brings its own stream lists, and the ids are the places in them: "DTS" is the
  // second audio stream and gets id 1.
  SelectionInput dvd{InputTypeNavigator,
                     "/media/VIDEO_TS.IFO",
                     {{"AC3 5.1", "en", 6}, {"DTS", "fr", 6}},
                     {{"Subtitle", "de"}}};
  // If the demuxer were read as well, its Spanish stream would turn up as a third audio entry.
  SelectionDemuxer ignored{"/media/VIDEO_TS.IFO", {Demuxed(Audio, 7, "es")}};
  streams.FillFrom(&dvd, &ignored);
  ASSERT_EQ(streams.CountOf(Audio), 2);
  ASSERT_EQ(streams.CountOf(Subtitle), 1);
  const SelectableStream audio = streams.Get(Audio, 1);
  EXPECT_EQ(audio.source, SOURCE_KIND_NAV);
  EXPECT_EQ(audio.id, 1);
  EXPECT_EQ(audio.language, "fre");
  EXPECT_EQ(audio.channels, 6);
  EXPECT_EQ(audio.name, "DTS");
  EXPECT_EQ(streams.Get(Subtitle, 0).language, "ger");
  EXPECT_EQ(ignored.streams[0].source, 0) << "the demuxer is not read";
}

TEST_F(SelectionStreamsTest, FillFromNothingStillRaisesTheInfoFlag)
{
  CSelectionStreams streams;
  CGUIInfoManager manager;
  GUIInfoPlayerServices player;
  player.readAVInfo = [] { return true; };
  testsupport::CScopedServices<GUIInfoPlayerServices> scope(player);
  // Lowers the changed flag first, so that the check after FillFrom shows that FillFrom raised it.
  manager.UpdateAVInfo();
  ASSERT_FALSE(CGUIInfoManager::IsAVInfoChanged());
  streams.FillFrom(nullptr, nullptr);
  EXPECT_EQ(streams.CountOf(StreamKind::None), 0);
  EXPECT_TRUE(CGUIInfoManager::IsAVInfoChanged());
}

// A demuxer stand-in whose answers are ffprobe's for an MKV made by ffmpeg:
// English, French and German audio, stereo and 5.1, ac3/eac3/flac, with
// default, forced and hearing-impaired dispositions.
class SelectionStreamsMkvTest : public SelectionStreamsTest
{
protected:
  // Runs once for the whole suite. When a tool is not there or fails, it returns with s_probe
  // still null, and SetUp then skips the tests.
  static void SetUpTestSuite()
  {
    SelectionStreamsTest::SetUpTestSuite();
    if (!testsupport::HaveTool("ffmpeg") || !testsupport::HaveTool("ffprobe"))
      return;
    s_folder = new testsupport::CTempFolder("pemtar-selection");
    // The same one-cue file is passed to ffmpeg twice; the language and disposition options turn
    // it into two different subtitle streams.
    const std::string srt = s_folder->Write("s.srt", "1\n00:00:00,000 --> 00:00:00,500\nHallo\n");
    // The order of the maps below fixes the stream ids: 0 is the video, 1 to 4 are audio, 5 and 6
    // are subtitles. Options such as "a:3" count within a type from 0, so they mean stream 4, the
    // English commentary with six channels.
    const std::string mkv = s_folder->Path("movie.mkv");
    // clang-format off
    const std::vector<std::string> make = {
        "ffmpeg", "-y", "-v", "error",
        "-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=1",
        "-f", "lavfi", "-i", "sine=d=1", "-i", srt, "-i", srt,
        "-map", "0:v", "-map", "1:a", "-map", "1:a", "-map", "1:a", "-map", "1:a",
        "-map", "2:s", "-map", "3:s",
        "-c:v", "mpeg4", "-c:s", "srt",
        "-c:a:0", "ac3", "-ac:a:0", "2", "-c:a:1", "eac3", "-ac:a:1", "6",
        "-c:a:2", "flac", "-ac:a:2", "2", "-c:a:3", "ac3", "-ac:a:3", "6",
        "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre",
        "-metadata:s:a:2", "language=ger", "-metadata:s:a:3", "language=eng",
        "-metadata:s:a:3", "title=Commentary",
        "-metadata:s:s:0", "language=ger", "-metadata:s:s:1", "language=eng",
        "-disposition:v:0", "default", "-disposition:a:0", "default", "-disposition:a:1", "0",
        "-disposition:a:2", "0", "-disposition:a:3", "hearing_impaired",
        "-disposition:s:0", "forced", "-disposition:s:1", "default",
        mkv};
    // clang-format on
    const std::string json = s_folder->Path("streams.json");
    if (testsupport::RunTool(make) != 0 ||
        testsupport::RunTool({"ffprobe", "-v", "error", "-show_streams", "-of", "json", mkv}, "",
                             json) != 0)
      return;
    std::ifstream in(json);
    std::stringstream text;
    text << in.rdbuf();
    // Each text.str() makes a temporary string that lives until the end of the full expression, so
    // the pointer stays valid while Parse runs.
    s_probe = new CVariant(CJsonParser::Parse(text.str().data(), text.str().size()));
  }
  // Deleting null does nothing, so this also works after a set-up that gave up early. The pointers
  // are reset so that a repeated run whose set-up fails is skipped instead of reading freed data.
  static void TearDownTestSuite()
  {
    delete s_probe;
    s_probe = nullptr;
    delete s_folder;
    s_folder = nullptr;
  }

  void SetUp() override
  {
    // The base goes first because TearDown also runs for a skipped test and puts back what this
    // call has saved.
    SelectionStreamsTest::SetUp();
    if (s_probe == nullptr || !(*s_probe)["streams"].isArray())
      GTEST_SKIP() << "no ffmpeg fixture";
  }

  // What the demuxer would answer for each stream.
  static SelectionDemuxer Demuxer()
  {
    // Built anew on each call, because FillFrom writes the source into the streams it is given.
    SelectionDemuxer demuxer{s_folder->Path("movie.mkv"), {}};
    const CVariant& streams = (*s_probe)["streams"];
    for (unsigned int i = 0; i < streams.size(); ++i)
    {
      const CVariant& probed = streams[i];
      SelectionDemuxerStream stream;
      const std::string type = probed["codec_type"].asString();
      stream.type = type == "audio"      ? Audio
                    : type == "video"    ? Video
                    : type == "subtitle" ? Subtitle
                                         : 0;
      stream.id = static_cast<int>(probed["index"].asInteger());
      stream.codec = probed["codec_name"].asString();
      // ffprobe reports no channel count for subtitles; the missing key reads as 0, which the test
      // checks.
      stream.channels = static_cast<int>(probed["channels"].asInteger());
      const CVariant& tags = probed["tags"];
      stream.language = tags["language"].asString();
      stream.name = tags["title"].asString();
      const CVariant& disposition = probed["disposition"];
      // ffprobe gives each disposition as a number where 0 means not set, and these are gathered
      // into one flag word.
      const struct
      {
        const char* key;
        int flag;
      } flags[] = {{"default", Default},
                   {"forced", Forced},
                   {"hearing_impaired", Hearing},
                   {"visual_impaired", Visual}};
      for (const auto& f : flags)
      {
        if (disposition[f.key].asInteger() != 0)
          stream.flags |= f.flag;
      }
      if (stream.type == Audio)
      {
        // Stream 4 becomes "AC3 5.1", which the list shows behind its title as "Commentary - AC3
        // 5.1". Stream 3 is flac, gets no prefix and is listed as "Stereo".
        const std::string prefix = stream.codec == "ac3" ? "AC3 " : "";
        stream.description = prefix + (stream.channels == 2   ? "Stereo"
                                       : stream.channels == 6 ? "5.1"
                                                              : "");
      }
      demuxer.streams.push_back(stream);
    }
    // A stream of no kind the player plays is never listed.
    demuxer.streams.push_back(Demuxed(StreamKind::None, 99));
    return demuxer;
  }

  // Both belong to the suite and not to a single test. The tests only read them, so their order
  // does not matter.
  static testsupport::CTempFolder* s_folder;
  static CVariant* s_probe;
};

testsupport::CTempFolder* SelectionStreamsMkvTest::s_folder = nullptr;
CVariant* SelectionStreamsMkvTest::s_probe = nullptr;

TEST_F(SelectionStreamsMkvTest, FillFromTheDemuxerAndOrder)
{
  CSelectionStreams streams;
  // This input is not a navigator, so the streams are read from the demuxer.
  SelectionInput file;
  file.type = 1;
  file.fileName = "movie.mkv";
  SelectionDemuxer demuxer = Demuxer();
  streams.FillFrom(&file, &demuxer);

  EXPECT_EQ(streams.CountOf(Video), 1);
  ASSERT_EQ(streams.CountOf(Audio), 4);
  ASSERT_EQ(streams.CountOf(Subtitle), 2);
  // One video, four audio and two subtitle streams make 7. The eighth stream, of kind None, is
  // left out, and its source stays 0.
  EXPECT_EQ(streams.CountOf(StreamKind::None), 7);
  for (const SelectionDemuxerStream& stream : demuxer.streams)
    EXPECT_EQ(stream.source, stream.type == 0 ? 0 : SOURCE_KIND_DEMUX);

  const SelectableStream commentary = streams.Get(Audio, 3);
  EXPECT_EQ(commentary.name, "Commentary - AC3 5.1");
  EXPECT_EQ(commentary.codec, "ac3");
  EXPECT_EQ(commentary.channels, 6);
  EXPECT_EQ(commentary.flags, Hearing);
  // The id is the demuxer's stream number, while the place among the audio streams is 3.
  EXPECT_EQ(commentary.id, 4);
  EXPECT_EQ(streams.Get(Audio, 0).name, "AC3 Stereo");
  EXPECT_EQ(streams.Get(Audio, 2).codec, "flac");
  EXPECT_EQ(streams.Get(Audio, 2).name, "Stereo");
  EXPECT_EQ(streams.Get(Subtitle, 0).channels, 0);

  // The expected strings list demuxer ids. Under "original" the six-channel streams 2 (eac3) and 4
  // (ac3) come first, then the stereo streams 3 (flac) and 1 (ac3), so the codec also outranks the
  // default flag of stream 1. In the last row storedAudio 2 is a place among the audio streams and
  // means id 3.
  const struct
  {
    const char* name;
    Preferences preferences;
    const char* audio;
  } audioCases[] = {
      {"English first, the plain one before the commentary", {}, "1 4 2 3"},
      {"hearing impaired wanted", {.audioHearing = true}, "4 1 2 3"},
      {"original: channels, then codec", {.audioSetting = "original"}, "2 4 3 1"},
      {"stored German", {.storedAudio = 2}, "3 1 4 2"},
  };
  for (const auto& c : audioCases)
  {
    SCOPED_TRACE(c.name);
    Apply(c.preferences);
    std::string ids;
    for (const SelectableStream& stream : streams.ListSorted(Audio, AudioStreamOrder()))
      ids += (ids.empty() ? "" : " ") + std::to_string(stream.id);
    EXPECT_EQ(ids, c.audio);
  }

  Apply({});
  EXPECT_EQ(Names(streams.ListSorted(Subtitle, SubtitleStreamOrder("eng"))), "");
  // With German audio both subtitles are wanted: 5 is forced in that language, 6 is in the
  // preferred language and has the default flag. Which of them leads depends on whether subtitles
  // are switched on.
  std::string ids;
  for (const SelectableStream& stream : streams.ListSorted(Subtitle, SubtitleStreamOrder("ger")))
    ids += std::to_string(stream.id);
  EXPECT_EQ(ids, "65") << "both wanted: the preferred language first";
  Apply({.subtitlesOn = false});
  ids.clear();
  for (const SelectableStream& stream : streams.ListSorted(Subtitle, SubtitleStreamOrder("ger")))
    ids += std::to_string(stream.id);
  EXPECT_EQ(ids, "56") << "subtitles off: the forced one in the audio language";

  // Read again: replaced in place, same numbers, no duplicates.
  SelectionDemuxer again = Demuxer();
  // streams[1] is the first audio stream, since the video comes before it. The changed language
  // shows that the content is replaced while the number stays.
  again.streams[1].language = "spa";
  streams.FillFrom(&file, &again);
  EXPECT_EQ(streams.CountOf(StreamKind::None), 7);
  EXPECT_EQ(streams.Get(Audio, 0).language, "spa");
  EXPECT_EQ(streams.Get(Audio, 0).index, 0);
  EXPECT_EQ(streams.Get(Audio, 3).index, 3);
}

} // namespace
