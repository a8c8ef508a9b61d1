/*
 * Drives the visualisation wrapper against libraries built for the tests and checks the wrapper's
 * own answers as well as what arrived at the library. A test hands switches to Started, which
 * installs the add-on, stores the switches and creates it; the test then feeds audio, actions or
 * preset calls and reads the library's record in got.txt through Got. The add-on id is the same
 * throughout, so a second start within a test adds to the same record unless the test removes it.
 */
#include "addons/binary/kinds/Visualisation.h"

#include "addons/binary/kinds/test/KindsFixture.h"
#include "core/Util.h"
#include "music/MusicInfoTag.h"
#include "settings/AdvancedSettings.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using ADDON::CVisualisation;

class VisualisationTest : public kindstest::KindsTest
{
protected:
  // Null comes back when the add-on can't be built, so callers assert on the result first. A
  // failed Create is recorded as an expectation and the object is still returned. The props test
  // looks for the position and size given here.
  std::shared_ptr<CVisualisation> Started(const std::string& switches,
                                          const std::string& library = PEMTAR_TEST_VISUALISATION)
  {
    InstallKind("visualization.test", library, "vrin.player.musicviz");
    Switches("visualization.test", switches);
    auto vis = Copy<CVisualisation>("visualization.test");
    if (vis)
    {
      EXPECT_TRUE(vis->Create(10, 20, 300, 200, nullptr));
    }
    return vis;
  }

  std::vector<std::string> Got(const std::string& prefix) const
  {
    std::vector<std::string> found;
    for (const std::string& line : Lines(UserFolder("visualization.test") / "got.txt"))
    {
      if (line.rfind(prefix, 0) == 0)
        found.push_back(line);
    }
    return found;
  }
};

// The first sample is exactly the given value, which marks the block in the library's record; the
// rest add a small ramp of 0 to 0.006 that repeats every seven samples.
std::vector<float> Block(int count, float first)
{
  std::vector<float> block(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    block[static_cast<size_t>(i)] = first + 0.001f * static_cast<float>(i % 7);
  return block;
}

TEST_F(VisualisationTest, DelayQueueHoldsTheBlocksTheLibraryAsksFor)
{
  struct Case
  {
    const char* switches;
    int buffers;
    bool spectrum;
  };
  // The buffer count is the delay plus one, held between 1 and 16: a delay of 3 gives 4, 40 is cut
  // to 16 and -5 counts as 0.
  const Case cases[] = {{"delay 0", 1, false},
                        {"delay 3\nfreq", 4, true},
                        {"delay 40", 16, false},
                        {"delay -5", 1, false}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.switches);
    // The library appends to its record, so lines of the previous case would spoil the count of
    // three below.
    std::filesystem::remove(UserFolder("visualization.test") / "got.txt");
    auto vis = Started(c.switches);
    ASSERT_NE(nullptr, vis);
    EXPECT_EQ(c.buffers, vis->BufferCount());
    // Blocks of differing sizes: each reaches the library with its own.
    const int blocks = c.buffers + 2;
    // A block comes out once the queue is full. With 4 buffers, 6 blocks go in, and blocks 1, 2
    // and 3 come out on the fourth, fifth and sixth call; with 1 buffer each of the 3 goes
    // straight through.
    for (int b = 0; b < blocks; ++b)
    {
      const std::vector<float> block = Block(256 + 64 * b, static_cast<float>(b + 1));
      vis->OnAudioData(block.data(), static_cast<unsigned>(block.size()));
    }
    const std::vector<std::string> data = Got("data ");
    ASSERT_EQ(3u, data.size());
    for (int k = 0; k < 3; ++k)
    {
      const std::string expected = "data " + std::to_string(256 + 64 * k) + " " +
                                   std::to_string(k + 1) + " " + (c.spectrum ? "256" : "0");
      EXPECT_EQ(expected, data[static_cast<size_t>(k)]);
    }
    vis->Stop();
  }
}

// The spectrum of the delayed block is that of numpy's real FFT of its
// first 256 frames (zero past a short block), 2/N times each magnitude.
TEST_F(VisualisationTest, SpectrumMatchesNumpyOfTheDelayedBlock)
{
  for (const int size : {512, 300})
  {
    SCOPED_TRACE(size);
    auto vis = Started("delay 1\nfreq");
    ASSERT_NE(nullptr, vis);
    std::vector<float> block(static_cast<size_t>(size));
    for (int i = 0; i < size / 2; ++i)
    {
      // Whole cycles per 256 frames put each tone in a single bin. For the full block the left
      // channel gives 1.0 in bin 7, the right 0.5 in bin 31 and, from its offset of 0.1, 0.2 in
      // bin 0. Different tones per channel reveal swapped channels.
      block[static_cast<size_t>(2 * i)] = static_cast<float>(std::sin(2 * M_PI * 7.0 * i / 256));
      block[static_cast<size_t>(2 * i + 1)] =
          0.5f * static_cast<float>(std::cos(2 * M_PI * 31.0 * i / 256)) + 0.1f;
    }
    const std::filesystem::path input = Temp() / "block.bin";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()),
               static_cast<std::streamsize>(block.size() * sizeof(float)));
    vis->OnAudioData(block.data(), static_cast<unsigned>(block.size()));
    // A delay of 1 means two buffers, so this second block is what pushes the first one out to the
    // library.
    const std::vector<float> next = Block(512, 9.0f);
    vis->OnAudioData(next.data(), 512);

    const std::filesystem::path expected = Temp() / "expected.bin";
    // rfft of 256 real samples yields 129 bins, of which the last is dropped. The channels are
    // interleaved into the first 256 values; the other 256 stay zero and make the file as long as
    // the library's.
    const std::string script =
        "import numpy, sys\n"
        "b = numpy.fromfile(sys.argv[1], dtype=numpy.float32).astype(numpy.float64)\n"
        "b = numpy.concatenate([b, numpy.zeros(max(0, 512 - len(b)))])[:512]\n"
        "out = numpy.zeros(512)\n"
        "for ch in (0, 1):\n"
        "    m = numpy.abs(numpy.fft.rfft(b[ch::2]))[:128] * 2 / 256\n"
        "    out[ch:256:2] = m\n"
        "out.astype(numpy.float32).tofile(sys.argv[2])\n";
    const std::filesystem::path scriptFile = Temp() / "spectrum.py";
    std::ofstream(scriptFile) << script;
    ASSERT_EQ(0, std::system(("/usr/bin/python3 " + scriptFile.string() + " " + input.string() +
                              " " + expected.string())
                                 .c_str()));
    const std::string want = binarytest::ReadText(expected);
    const std::string got = binarytest::ReadText(UserFolder("visualization.test") / "freq.bin");
    ASSERT_EQ(want.size(), got.size());
    const auto* w = reinterpret_cast<const float*>(want.data());
    const auto* g = reinterpret_cast<const float*>(got.data());
    for (size_t i = 0; i < 256; ++i)
      EXPECT_NEAR(w[i], g[i], 1e-4) << "bin " << i;
    vis->Stop();
  }
}

TEST_F(VisualisationTest, PropsNameTheRealFoldersAndAreFreedWithTheLibrary)
{
  auto vis = Started("modules special://home/modules/one");
  ASSERT_NE(nullptr, vis);
  const std::vector<std::string> props = Got("props ");
  ASSERT_EQ(1u, props.size());
  const std::string path = CSpecialPaths::TranslatePath(vis->Path());
  const std::string profile = CSpecialPaths::TranslatePath(vis->Profile());
  EXPECT_EQ(0u, props[0].find("props 10 20 300 200 "));
  EXPECT_NE(std::string::npos,
            props[0].find(" visualization.test|" + path + "|" + profile + "|(null)"))
      << props[0];
  // The sub-module is known only after the start.
  ASSERT_NE(nullptr, vis->Props());
  // The library's props line was written during creation and shows (null) for the sub-module, so
  // the later value is read from the program's own structure.
  EXPECT_EQ(CSpecialPaths::TranslatePath("special://home/modules/one"), vis->Props()->submodule);
  vis->Stop();
  EXPECT_TRUE(m_log.Has("ADDON: Dll Stopped - visualization.test"));
}

TEST_F(VisualisationTest, PresetNamesComeFromTheListInRange)
{
  struct Case
  {
    const char* switches;
    std::vector<std::string> presets;
    std::string name;
    bool locked;
  };
  // The current index counts within the resulting list: with the entry "-" left out, index 1 names
  // c. An index of 7 in a list of three gives an empty name, a count of 2 cuts three presets to
  // two, and a count of -1 gives no presets at all.
  const Case cases[] = {
      {"presets a b c\ncurrent 1\nlocked", {"a", "b", "c"}, "b", true},
      {"presets a b c\ncurrent 7", {"a", "b", "c"}, "", false},
      {"presets a - c\ncurrent 1", {"a", "c"}, "c", false},
      {"presets a b\ncount -1\nlocked", {}, "", false},
      {"presets a b c\ncount 2\ncurrent 1", {"a", "b"}, "b", false},
      {"current 2\nlocked", {}, "", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.switches);
    auto vis = Started(c.switches);
    ASSERT_NE(nullptr, vis);
    EXPECT_EQ(c.presets, vis->Presets());
    EXPECT_EQ(!c.presets.empty(), vis->HasPresets());
    EXPECT_EQ(c.name, vis->GetPresetName());
    // The lock is asked only of a library with presets.
    EXPECT_EQ(c.locked, vis->IsLocked());
    vis->Stop();
  }
}

// What the preset list asks of a running visualisation: its name, presets
// and current one, and loading another by its index.
TEST_F(VisualisationTest, ThePresetListLoadsAPresetByIndex)
{
  auto vis = Started("presets Calm Storm Waves\ncurrent 1");
  ASSERT_NE(nullptr, vis);
  IVisualisation& asList = *vis;
  EXPECT_EQ("visualization.test", asList.GetName());
  EXPECT_EQ((std::vector<std::string>{"Calm", "Storm", "Waves"}), asList.GetPresetList());
  EXPECT_EQ(1, asList.GetActivePreset());
  EXPECT_TRUE(asList.LoadPreset(2));
  EXPECT_EQ(std::vector<std::string>{"action 3 2"}, Got("action 3"));
  EXPECT_EQ(2, asList.GetActivePreset());
  vis->Stop();
}

TEST_F(VisualisationTest, ActionsReachTheLibraryAndATagBecomesATrackRecord)
{
  auto vis = Started("");
  ASSERT_NE(nullptr, vis);
  CAdvancedSettings::GetInstance().musicItemSeparator = " / ";
  MUSIC_INFO::CMusicInfoTag tag;
  tag.SetTitle("Sweep");
  tag.SetArtist(std::string("Oscillator"));
  tag.SetAlbum("Tones");
  tag.SetGenre(std::vector<std::string>{"Test", "Noise"});
  tag.SetTrackNumber(3);
  tag.SetDuration(10);
  EXPECT_TRUE(vis->OnAction(CVisualisation::ActionUpdateTrack, &tag));
  EXPECT_TRUE(vis->OnAction(IVisualisation::ActionNextPreset));
  const std::vector<std::string> actions = Got("action ");
  ASSERT_EQ(2u, actions.size());
  // The genres are joined with the separator set above. Just the start of the line is compared,
  // which leaves the fields after the track number open.
  EXPECT_EQ(0u, actions[0].find("action 9 Sweep|Oscillator|Tones||Test / Noise|||3|"))
      << actions[0];
  EXPECT_EQ("action 1", actions[1]);
  vis->Stop();

  auto silent = Started("noaction");
  ASSERT_NE(nullptr, silent);
  EXPECT_FALSE(silent->OnAction(IVisualisation::ActionNextPreset));
  EXPECT_FALSE(silent->UpdateTrack());
  silent->Stop();
}

// The engine's format announcement sends the (here absent) album art, and
// the next start of the library carries the announced format.
TEST_F(VisualisationTest, TheAnnouncedFormatReachesTheNextStart)
{
  auto vis = Started("");
  ASSERT_NE(nullptr, vis);
  vis->OnInitialize(2, 44100, 32);
  EXPECT_EQ(std::vector<std::string>{"action 8 "}, Got("action "));
  EXPECT_EQ("", vis->AlbumArt());
  vis->Stop();
  ASSERT_TRUE(vis->Create(0, 0, 100, 100, nullptr));
  const std::vector<std::string> starts = Got("start ");
  ASSERT_EQ(2u, starts.size());
  // Nothing had been announced at the first start, hence the zeros. The object keeps the format
  // across Stop, and the second Create passes it on.
  EXPECT_EQ(0u, starts[0].find("start 0 0 0 "));
  EXPECT_EQ(0u, starts[1].find("start 2 44100 32 "));
  vis->Stop();
}

TEST_F(VisualisationTest, ARenderThatThrowsUnloadsTheLibraryOnce)
{
  auto vis = Started("", PEMTAR_TEST_THROWING);
  ASSERT_NE(nullptr, vis);
  vis->Render();
  EXPECT_FALSE(vis->IsInitialized());
  EXPECT_FALSE(vis->IsDllLoaded());
  // Neither this call nor the audio block may reach the library, which is gone by now; a second
  // attempt to render would raise the count of logged exceptions above one.
  vis->Render();
  const std::vector<float> block = Block(512, 1.0f);
  vis->OnAudioData(block.data(), 512);
  EXPECT_EQ(1u, m_log.Count("throws an exception 'render failed' during m_pStruct->Render "
                            "(CVisualisation::Render)"));
  vis->Stop();
}

} // namespace
