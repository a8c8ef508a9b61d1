/*
 * Exercises the audio DSP add-on wrapper against a small test library, from layout and creation to
 * streams, failures and menu hooks. Environment variables tell that library which version, status
 * or result to report and which entry shall throw, so the order matters: a variable is set before
 * the call that should meet it. The fixture holds the add-on record, the path mapping, the loader
 * and the log capture that the tests share. What a call did is judged by its return value, by the
 * add-on's ready state and by the captured log text.
 */
#include "audio/dsp/ActiveAEDSPAddon.h"
#include "audio/dsp/test/DSPTestAddon.h"
#include "core/Exception.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedPathServices.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using ActiveAE::CActiveAEDSPAddon;
using dsptest::CScopedEnv;

namespace
{

// Both texts end at the opening quote of the add-on's own version, so one constant serves each
// refused version, whether it is 0.1.7 or missing.
constexpr const char* kApiRefused = "is using an incompatible API version. MIVO minimum API "
                                    "version = '0.1.8', add-on API version '";
constexpr const char* kGuiRefused = "is using an incompatible GUI API version. MIVO minimum GUI "
                                    "API version = '5.10.0', add-on GUI API version '";

// Runs the program named by PEMTAR_DSP_LAYOUT_C and returns what it printed. A pipe that can't be
// opened gives an empty text, which the layout test rejects before it compares anything.
std::string CLayout()
{
  std::string text;
  FILE* pipe = popen(PEMTAR_DSP_LAYOUT_C, "r");
  if (pipe == nullptr)
    return text;
  char buffer[256];
  // fgets takes at most 255 characters a pass and keeps the newline, so appending the pieces
  // restores lines of any length unchanged.
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr)
    text += buffer;
  pclose(pipe);
  return text;
}

// Builds the C++ side of the comparison from the shared list: the two macros turn each entry of
// the included file into one line of text. They have to be defined before the include and are
// undefined after it.
std::string CxxLayout()
{
  std::ostringstream out;
// The spelling here is part of the comparison, since the texts are matched as a whole. With a
// four-byte int, SIZE(int) would write "sizeof(int) 4".
#define SIZE(type) out << "sizeof(" #type ") " << sizeof(type) << "\n"
// Writes the type and field as spelled in the list, then the byte offset, so a field moved by
// different padding changes its line even where the total size stays the same.
#define OFFSET(type, field) out << #type "." #field " " << offsetof(type, field) << "\n"
#include "audio/dsp/test/DSPLayoutList.inc"
#undef SIZE
#undef OFFSET
  return out.str();
}

// Gives each test its own record, path mapping and log. Add-ons are locals of the test bodies, so
// they are gone before these members are torn down.
class ActiveAEDSPAddonTest : public ::testing::Test
{
protected:
  ActiveAEDSPAddonTest()
  {
    m_paths->specialRoots["special://profile/"] = "/real/profile/";
    m_record->profile = "special://profile/addon_data/adsp.test";
  }

  std::unique_ptr<CActiveAEDSPAddon> MakeAddon()
  {
    // The add-on shares the fixture's record, so a test can change the record first and then build
    // an add-on that sees the change.
    return std::make_unique<CActiveAEDSPAddon>(m_record);
  }

  // A created add-on with one open stream on master mode 1.
  std::unique_ptr<CActiveAEDSPAddon> Streaming(AEDSPStreamHandle& handle)
  {
    auto addon = MakeAddon();
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a pointer can't do.
    EXPECT_EQ(0, addon->Create(7));
    AEDSPStreamSetup setup{};
    setup.streamId = 3;
    AEDSPStreamInfo info{};
    info.name = "Unknown";
    EXPECT_EQ(0, addon->StreamCreate(&setup, &info, &handle));
    // The stream has to exist first: StreamCreate fills the handle that this call passes on.
    EXPECT_EQ(0, addon->MasterProcessSetMode(&handle, AE_DSP_ASTREAM_MUSIC, 1, 11));
    return addon;
  }

  ScopedPathServices m_paths;
  dsptest::CScopedLoader m_loader;
  testsupport::CLogCapture m_log;
  std::shared_ptr<dsptest::CRecord> m_record = std::make_shared<dsptest::CRecord>();
};

} // namespace

TEST(AudioDSPTypesTest, CBuildLaysOutTheRecordsAsTheProgram)
{
  const std::string c = CLayout();
  // An empty text means the C program gave no output. Stopping here tells that apart from a real
  // difference in layout.
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(CxxLayout(), c);
}

TEST(AudioDSPTypesTest, ResultTexts)
{
  // The table includes codes next to the known ones: -1, -2, -10 and the positive 1 all fall back
  // to "unknown error".
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "no error"},
      {-1, "unknown error"},
      {-2, "unknown error"},
      {-3, "not implemented"},
      {-4, "rejected by the backend"},
      {-5, "invalid parameters for this method"},
      {-6, "invalid samplerate for this method"},
      {-7, "invalid input channel layout for this method"},
      {-8, "invalid output channel layout for this method"},
      {-9, "the command failed"},
      {-10, "unknown error"},
      {1, "unknown error"},
  };
  for (const auto& [code, text] : cases)
    EXPECT_EQ(text, CActiveAEDSPAddon::ToString(code)) << code;
}

TEST_F(ActiveAEDSPAddonTest, CreateReadsTheAddonAndHandsItsPaths)
{
  // Before Create the getters answer with placeholders: id -1, name "unknown" and version "0.0.0".
  // Destroy has to bring the id and the name back to these values.
  auto addon = MakeAddon();
  EXPECT_FALSE(addon->IsReady());
  EXPECT_EQ(-1, addon->GetID());
  EXPECT_EQ("unknown", addon->GetFriendlyName());
  EXPECT_EQ("0.0.0", addon->GetDSPAPIVersion());

  // ASSERT, because the checks that follow read values which are filled in by a successful
  // creation.
  ASSERT_EQ(0, addon->Create(7));
  EXPECT_TRUE(addon->IsReady());
  EXPECT_TRUE(addon->DllLoaded());
  EXPECT_EQ(7, addon->GetID());
  EXPECT_EQ("Test DSP", addon->GetAudioDSPName());
  EXPECT_EQ("Test DSP", addon->GetFriendlyName());
  EXPECT_EQ("1.2.3", addon->GetAudioDSPVersion());
  EXPECT_EQ("0.1.8", addon->GetDSPAPIVersion());
  EXPECT_EQ("/real/profile/addon_data/adsp.test", addon->GetUserPath());
  const AEDSPAddonFeatures& features = addon->GetAddonCapabilities();
  EXPECT_TRUE(features.masterProcess && features.preProcess && features.inputResample);
  EXPECT_FALSE(features.postProcess || features.outputResample || features.inputProcess);

  // A negative id changes nothing of the running add-on.
  EXPECT_EQ(4, addon->Create(-1));
  EXPECT_TRUE(addon->IsReady());
  EXPECT_EQ(7, addon->GetID());

  addon->Destroy();
  EXPECT_FALSE(addon->IsReady());
  EXPECT_FALSE(addon->DllLoaded());
  EXPECT_EQ(-1, addon->GetID());
  EXPECT_EQ("unknown", addon->GetAudioDSPName());
  // A second Destroy on an add-on already destroyed must do no harm, and must leave it fit for the
  // Create below.
  addon->Destroy();

  // And it can be created again.
  EXPECT_EQ(0, addon->Create(8));
  EXPECT_TRUE(addon->IsReady());
}

TEST_F(ActiveAEDSPAddonTest, InterfaceVersionsAreCheckedNumerically)
{
  struct Case
  {
    const char* api;
    const char* gui;
    int status;
    const char* line;
  };
  // The rows are picked so that comparing text would go wrong. As text "0.1.10" sorts before
  // "0.1.8", yet it must be accepted; "5.9.0" sorts after "5.10.0", yet it must be refused. The
  // minimum itself passes, and "1.0" passes with only two parts.
  const Case cases[] = {
      {"0.1.7", "5.10.0", 6, kApiRefused},
      {"0.1.8", "5.10.0", 0, nullptr},
      {"0.1.9", "5.10.0", 0, nullptr},
      {"1.0", "5.10.0", 0, nullptr},
      {"0.1.10", "5.10.0", 0, nullptr},
      {"0.1.8", "5.9.0", 6, kGuiRefused},
      {"0.1.8", "5.10.1", 0, nullptr},
      // A null text is no version.
      {"null", "5.10.0", 6, kApiRefused},
      {"0.1.8", "null", 6, kGuiRefused},
  };
  for (const Case& c : cases)
  {
    // Both variables are set before the add-on is created, as the versions are read during Create.
    CScopedEnv api("PEMTAR_TEST_DSP_API", c.api);
    CScopedEnv gui("PEMTAR_TEST_GUI_API", c.gui);
    auto addon = MakeAddon();
    // Empties the log, so the text taken after Create belongs to this row alone. Otherwise an
    // earlier refusal would spoil the rows that expect none.
    m_log.TakeText();
    EXPECT_EQ(c.status, addon->Create(1)) << c.api << " " << c.gui;
    EXPECT_EQ(c.status == 0, addon->IsReady()) << c.api << " " << c.gui;
    const std::string log = m_log.TakeText();
    if (c.line != nullptr)
      EXPECT_NE(std::string::npos,
                log.find("ActiveAE DSP - Add-on 'Test add-on' " + std::string(c.line)))
          << log;
    else
      EXPECT_EQ(std::string::npos, log.find("incompatible")) << log;
  }
}

TEST_F(ActiveAEDSPAddonTest, FailedCapabilitiesLeaveItCreatedButNotReady)
{
  // A failure here doesn't change the status: Create still returns 0, so a caller has to ask
  // IsReady as well. The name stays "unknown", which is why the log line shows it in place of
  // "Test DSP".
  CScopedEnv caps("PEMTAR_TEST_DSP_NO_CAPS", "1");
  auto addon = MakeAddon();
  EXPECT_EQ(0, addon->Create(2));
  EXPECT_FALSE(addon->IsReady());
  EXPECT_EQ("unknown", addon->GetAudioDSPName());
  EXPECT_TRUE(m_log.Has("ActiveAE DSP - couldn't get the capabilities for add-on 'unknown'. "
                        "Please contact the developer of this add-on: Test Author"));
}

TEST_F(ActiveAEDSPAddonTest, LoaderFailuresAndStatuses)
{
  {
    m_record->libPath = "/no/such/library.so";
    auto addon = MakeAddon();
    EXPECT_EQ(6, addon->Create(1));
    EXPECT_FALSE(addon->IsReady());
    // The record is shared with the blocks below, so the working library path must be put back
    // before they build their add-ons.
    m_record->libPath = PEMTAR_TEST_DSP_ADDON;
  }
  {
    // Status 1 from the library is passed through and leaves the add-on unusable, while status 3
    // in the next block counts as success: Create returns 0 and the add-on is ready.
    CScopedEnv status("PEMTAR_TEST_DSP_STATUS", "1");
    auto addon = MakeAddon();
    EXPECT_EQ(1, addon->Create(1));
    EXPECT_FALSE(addon->IsReady());
    EXPECT_TRUE(m_log.Has("ADDON: Dll Test add-on - Client returned bad status (1) from Create "
                          "and is not usable"));
  }
  {
    CScopedEnv status("PEMTAR_TEST_DSP_STATUS", "3");
    auto addon = MakeAddon();
    EXPECT_EQ(0, addon->Create(1));
    EXPECT_TRUE(addon->IsReady());
  }
}

TEST_F(ActiveAEDSPAddonTest, StreamMethodsForwardToTheTable)
{
  AEDSPStreamHandle handle{};
  auto addon = Streaming(handle);
  EXPECT_TRUE(addon->IsInUse());

  EXPECT_TRUE(addon->StreamIsModeSupported(&handle, AE_DSP_MODE_TYPE_MASTER_PROCESS, 2, 12));
  EXPECT_TRUE(addon->StreamIsModeSupported(&handle, AE_DSP_MODE_TYPE_PRE_PROCESS, 10, 13));
  EXPECT_FALSE(addon->StreamIsModeSupported(&handle, AE_DSP_MODE_TYPE_POST_PROCESS, 10, 13));
  AEDSPStreamSetup setup{};
  EXPECT_EQ(0, addon->StreamInitialize(&handle, &setup));

  std::array<float, 4> left{1, 2, 3, 4};
  // The right plane is the left one negated, so the two channels can't be mistaken for each other
  // in the results.
  std::array<float, 4> right{-1, -2, -3, -4};
  std::array<float, 4> outLeft{};
  std::array<float, 4> outRight{};
  // One pointer for each possible channel; the initialiser leaves those past the first two null.
  float* in[AE_DSP_CH_MAX] = {left.data(), right.data()};
  float* out[AE_DSP_CH_MAX] = {outLeft.data(), outRight.data()};

  // InputProcess takes pointers to const samples, and C++ has no implicit conversion from float**
  // to const float**, so it needs an array of its own.
  const float* readOnly[AE_DSP_CH_MAX] = {left.data(), right.data()};
  EXPECT_TRUE(addon->InputProcess(&handle, readOnly, 4));
  EXPECT_EQ(4u, addon->InputResampleProcess(&handle, in, out, 4));
  EXPECT_EQ(outLeft, left);
  EXPECT_EQ(48000, addon->InputResampleSampleRate(&handle));

  EXPECT_EQ(4u, addon->PreProcess(&handle, 10, in, out, 4));
  // Pre-process mode 10 turns 1, 2, 3, 4 into 0, 1, 2, 3. That differs from the plain copy the
  // resample call left in outLeft, so stale output would be noticed.
  EXPECT_EQ((std::array<float, 4>{0, 1, 2, 3}), outLeft);
  EXPECT_FLOAT_EQ(0.001f, addon->PreProcessGetDelay(&handle, 10));

  EXPECT_EQ(4u, addon->MasterProcess(&handle, in, out, 4));
  // Master mode 1, chosen when the stream was opened, halves the samples: 1, 2, 3, 4 become 0.5,
  // 1, 1.5, 2.
  EXPECT_EQ((std::array<float, 4>{0.5f, 1, 1.5f, 2}), outLeft);
  EXPECT_EQ(0, addon->MasterProcessSetMode(&handle, AE_DSP_ASTREAM_MUSIC, 2, 12));
  EXPECT_EQ(4u, addon->MasterProcess(&handle, in, out, 4));
  // After the switch to mode 2 each output channel holds the other input channel, which shows that
  // the new mode reached the library and works on both planes.
  EXPECT_EQ(right, outLeft);
  EXPECT_EQ(left, outRight);
  uint32_t flags = 0;
  // The flags come back through a reference: two channels are reported and the two lowest bits are
  // set, 0x3.
  EXPECT_EQ(2, addon->MasterProcessGetOutChannels(&handle, flags));
  EXPECT_EQ(0x3u, flags);
  // The text holds both the mode set above and the translated user path, so it also proves that
  // Create handed that path to the library.
  EXPECT_EQ("mode 2 in /real/profile/addon_data/adsp.test",
            addon->MasterProcessGetStreamInfoString(&handle));

  // The capabilities in the creation test list neither postProcess nor outputResample, yet both
  // calls deliver all 4 samples. The wrapper forwards them without looking at those flags.
  EXPECT_EQ(4u, addon->PostProcess(&handle, 30, in, out, 4));
  EXPECT_EQ(4u, addon->OutputResampleProcess(&handle, in, out, 4));
  EXPECT_EQ(44100, addon->OutputResampleSampleRate(&handle));

  // The five values differ from one another, so a method forwarded to the wrong stage's entry
  // gives a wrong number. The delays below work the same way.
  const std::vector<std::pair<unsigned int, unsigned int>> sizes = {
      {1001u, addon->InputResampleProcessNeededSamplesize(&handle)},
      {1002u, addon->PreProcessNeededSamplesize(&handle, 10)},
      {1003u, addon->MasterProcessNeededSamplesize(&handle)},
      {1004u, addon->PostProcessNeededSamplesize(&handle, 30)},
      {1005u, addon->OutputResampleProcessNeededSamplesize(&handle)},
  };
  for (const auto& [wanted, got] : sizes)
    EXPECT_EQ(wanted, got);
  const std::vector<std::pair<float, float>> delays = {
      {0.25f, addon->InputResampleGetDelay(&handle)},
      {0.5f, addon->MasterProcessGetDelay(&handle)},
      {0.125f, addon->PostProcessGetDelay(&handle, 30)},
      {0.0625f, addon->OutputResampleGetDelay(&handle)},
  };
  for (const auto& [wanted, got] : delays)
    EXPECT_FLOAT_EQ(wanted, got);

  addon->StreamDestroy(&handle);
  EXPECT_FALSE(addon->IsInUse());
  // The add-on forgot the stream.
  EXPECT_EQ(0u, addon->MasterProcess(&handle, in, out, 4));
}

TEST_F(ActiveAEDSPAddonTest, ResultsAreLoggedExceptTheSilentOne)
{
  struct Case
  {
    const char* result;
    const char* text;
  };
  // A null text marks the silent result -2. The others must be logged, including codes with no
  // text of their own, such as -42 and the positive 17.
  const Case cases[] = {
      {"-2", nullptr},         {"-3", "not implemented"}, {"-4", "rejected by the backend"},
      {"-1", "unknown error"}, {"-42", "unknown error"},  {"17", "unknown error"},
  };
  AEDSPStreamHandle handle{};
  auto addon = Streaming(handle);
  for (const Case& c : cases)
  {
    // Set after the stream is open, so the forced result doesn't disturb creation or the setting
    // of the mode.
    CScopedEnv result("PEMTAR_TEST_DSP_RESULT", c.result);
    m_log.TakeText();
    EXPECT_FALSE(addon->StreamIsModeSupported(&handle, AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, 11));
    // StreamInitialize hands the library's number back unchanged, even for -2 and 17, whereas the
    // mode query above turns anything but success into false.
    EXPECT_EQ(std::atoi(c.result), addon->StreamInitialize(&handle, nullptr));
    const std::string log = m_log.TakeText();
    if (c.text == nullptr)
    {
      EXPECT_EQ(std::string::npos, log.find("returned an error")) << log;
      continue;
    }
    EXPECT_NE(std::string::npos,
              log.find("ActiveAE DSP - ActiveAE::CActiveAEDSPAddon::StreamIsModeSupported - addon "
                       "'Test DSP' returned an error: " +
                       std::string(c.text)))
        << c.result << log;
    EXPECT_NE(std::string::npos,
              log.find("ActiveAE::CActiveAEDSPAddon::StreamInitialize - addon 'Test DSP' "
                       "returned an error: " +
                       std::string(c.text)))
        << c.result;
  }
  EXPECT_TRUE(addon->IsReady());
}

TEST_F(ActiveAEDSPAddonTest, AThrowingEntryDestroysTheAddon)
{
  float plane[4] = {};
  float* in[AE_DSP_CH_MAX] = {plane};
  float* out[AE_DSP_CH_MAX] = {plane};
  struct Case
  {
    const char* entry;
    // Makes the call and tells whether it gave its failure value: -1 for rates, modes and channel
    // counts, 0 for sample counts and delays, empty or false for the rest. It runs twice for each
    // case, so it has to hold after destruction too.
    std::function<bool(CActiveAEDSPAddon&, AEDSPStreamHandle&)> failed;
  };
  const std::vector<Case> cases = {
      {"InputResampleSampleRate",
       [](auto& addon, auto& handle) { return addon.InputResampleSampleRate(&handle) == -1; }},
      {"MasterProcess",
       [&](auto& addon, auto& handle) { return addon.MasterProcess(&handle, in, out, 4) == 0; }},
      {"MasterProcessGetDelay",
       [](auto& addon, auto& handle) { return addon.MasterProcessGetDelay(&handle) == 0.0f; }},
      {"PostProcessNeededSamplesize",
       [](auto& addon, auto& handle) {
         return addon.PostProcessNeededSamplesize(&handle, 30) == 0;
       }},
      {"MasterProcessGetOutChannels",
       [](auto& addon, auto& handle) {
         uint32_t flags = 0;
         return addon.MasterProcessGetOutChannels(&handle, flags) == -1;
       }},
      {"MasterProcessGetStreamInfoString",
       [](auto& addon, auto& handle) {
         return addon.MasterProcessGetStreamInfoString(&handle).empty();
       }},
      {"MasterProcessSetMode",
       [](auto& addon, auto& handle) {
         return addon.MasterProcessSetMode(&handle, 0, 1, 11) == -1;
       }},
      {"StreamIsModeSupported",
       [](auto& addon, auto& handle) {
         return !addon.StreamIsModeSupported(&handle, AE_DSP_MODE_TYPE_MASTER_PROCESS, 1, 11);
       }},
      {"InputProcess",
       [&](auto& addon, auto& handle) {
         return !addon.InputProcess(&handle, const_cast<const float**>(in), 4);
       }},
  };
  for (const Case& c : cases)
  {
    AEDSPStreamHandle handle{};
    // A fresh add-on for each case, because the exception destroys the one it hits.
    auto addon = Streaming(handle);
    m_log.TakeText();
    {
      // Must follow Streaming, which itself calls MasterProcessSetMode; set earlier, that case
      // would fail while the stream is being opened. The inner block ends the throwing before the
      // second call of the check.
      CScopedEnv thrower("PEMTAR_TEST_DSP_THROW", c.entry);
      EXPECT_TRUE(c.failed(*addon, handle)) << c.entry;
    }
    EXPECT_FALSE(addon->IsReady()) << c.entry;
    EXPECT_FALSE(addon->DllLoaded()) << c.entry;
    EXPECT_EQ(-1, addon->GetID());
    EXPECT_TRUE(m_log.Has("ActiveAE DSP - Unhandled exception caught while trying to call "
                          "'ActiveAE::CActiveAEDSPAddon::" +
                          std::string(c.entry) +
                          "' on add-on 'Test DSP', becomes diabled. Please contact the developer "
                          "of this add-on: Test Author"))
        << c.entry;
    // Destroyed: nothing reaches the library any more, though the entry
    // would answer now.
    EXPECT_TRUE(c.failed(*addon, handle)) << c.entry;
  }
}

TEST_F(ActiveAEDSPAddonTest, AThrowingStreamCreateFailsAndDestroys)
{
  auto addon = MakeAddon();
  ASSERT_EQ(0, addon->Create(1));
  // Set after Create, so that the creation succeeds and the exception comes from StreamCreate
  // alone.
  CScopedEnv thrower("PEMTAR_TEST_DSP_THROW", "StreamCreate");
  AEDSPStreamSetup setup{};
  AEDSPStreamInfo info{};
  AEDSPStreamHandle handle{};
  EXPECT_EQ(-1, addon->StreamCreate(&setup, &info, &handle));
  EXPECT_FALSE(addon->IsInUse());
  EXPECT_FALSE(addon->IsReady());
}

TEST_F(ActiveAEDSPAddonTest, ThrowsDuringCreationAreCaught)
{
  const char* entries[] = {"GetAudioDSPAPIVersion", "GetGUIAPIVersion", "GetAddonCapabilities",
                           "GetDSPName", "GetDSPVersion"};
  for (const char* entry : entries)
  {
    // Here the variable goes before Create, since these entries are called during it. A throw in
    // any of the five must leave the add-on not ready.
    CScopedEnv thrower("PEMTAR_TEST_DSP_THROW", entry);
    auto addon = MakeAddon();
    const int status = addon->Create(1);
    EXPECT_FALSE(addon->IsReady()) << entry;
    // Refused versions end the creation with the permanent failure.
    if (std::string(entry).find("API") != std::string::npos)
    {
      // The search is case-sensitive, so it picks the two version entries and not
      // "GetAddonCapabilities". For the other entries the status is left unchecked.
      EXPECT_EQ(6, status) << entry;
    }
    EXPECT_TRUE(m_log.Has("trying to call '" + std::string(entry) + "()'")) << entry;
  }
}

TEST_F(ActiveAEDSPAddonTest, OnlyOtherFailuresStopAtTheGuard)
{
  auto addon = MakeAddon();
  {
    // Replaces the loader for this block, so Create fails before a library exists. The next block
    // does the same with another kind of exception.
    testsupport::CScopedServices<AudioDSPAddonServices> loader;
    loader.Update([](AudioDSPAddonServices& services) {
      services.loadLibrary =
          [](const ActiveAE::IAudioDSPAddonRecord&) -> std::unique_ptr<ActiveAE::IAudioDSPLibrary> {
        throw VrinCommons::UncheckedException("loader broke");
      };
    });
    // An UncheckedException passes through Create to the caller. A std::runtime_error, as below,
    // is caught instead: it is logged and becomes status 4.
    EXPECT_THROW(addon->Create(1), VrinCommons::UncheckedException);
  }
  {
    testsupport::CScopedServices<AudioDSPAddonServices> loader;
    loader.Update([](AudioDSPAddonServices& services) {
      services.loadLibrary =
          [](const ActiveAE::IAudioDSPAddonRecord&) -> std::unique_ptr<ActiveAE::IAudioDSPLibrary> {
        throw std::runtime_error("loader broke");
      };
    });
    EXPECT_EQ(4, addon->Create(1));
    EXPECT_FALSE(addon->IsReady());
    EXPECT_TRUE(m_log.Has("trying to call 'ActiveAE::CActiveAEDSPAddon::Create'"));
  }
}

TEST_F(ActiveAEDSPAddonTest, MenuEntriesByCategory)
{
  auto addon = MakeAddon();
  AEDSPMenuHook master{};
  master.hookId = 1;
  master.category = 2;
  addon->AddMenuHook(master);
  // Not ready: no entries are offered.
  EXPECT_FALSE(addon->HasMenuEntries(2));

  ASSERT_EQ(0, addon->Create(1));
  // Create starts with an empty list, so the hook added before it is gone and has to be added
  // again.
  EXPECT_TRUE(addon->GetMenuHooks().empty());
  EXPECT_FALSE(addon->HasMenuEntries(2));
  addon->AddMenuHook(master);
  EXPECT_TRUE(addon->HasMenuEntries(2));
  EXPECT_FALSE(addon->HasMenuEntries(1));
  AEDSPMenuHook all{};
  all.hookId = 2;
  // Category 0 matches whatever category is asked for: with this hook 1 and 7 have entries, and
  // without it 7 has none.
  all.category = 0;
  addon->AddMenuHook(all);
  EXPECT_TRUE(addon->HasMenuEntries(1));
  EXPECT_TRUE(addon->HasMenuEntries(7));
  addon->RemoveMenuHook(all);
  EXPECT_FALSE(addon->HasMenuEntries(7));

  // A throwing menu entry shows whether the call reached the add-on.
  CScopedEnv thrower("PEMTAR_TEST_DSP_THROW", "CallMenuHook");
  // With -1 as its first value the call is dropped before it reaches the library, so the armed
  // exception doesn't fire and the add-on stays ready.
  AEDSPMenuCallData none{-1, 0};
  addon->CallMenuHook(master, none);
  EXPECT_TRUE(addon->IsReady());
  AEDSPMenuCallData item{2, 3};
  addon->CallMenuHook(master, item);
  EXPECT_FALSE(addon->IsReady());
  // Destroying the add-on also drops its hooks, although the master hook was not removed by hand.
  // The call after this must simply return.
  EXPECT_TRUE(addon->GetMenuHooks().empty());
  addon->CallMenuHook(master, item);
}
