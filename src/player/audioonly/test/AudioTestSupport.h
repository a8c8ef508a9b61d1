/*
 * Shared support for the audio tests: a folder object that has ffmpeg make and decode media files,
 * and a fixture that prepares settings and FFmpeg. A suite makes its files once, and its tests
 * then use ffmpeg's float output as the reference for their own results. The fixture skips a test
 * when ffmpeg is absent and prints the captured log when one fails.
 */
#pragma once

#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace audioonlytest
{

// Makes media files with ffmpeg into one folder for the whole suite.
class CMediaFolder
{
public:
  CMediaFolder() : m_folder("pemtar-audioonly") {}

  // Joined without a separator, so the folder's name must already end in one.
  std::string Path(const std::string& name) const { return m_folder.Folder() + name; }

  // ffmpeg's arguments between "-y" and the output file.
  bool Make(const std::string& name, std::vector<std::string> args) const
  {
    // With -y ffmpeg overwrites an existing file instead of asking, which would block an
    // unattended run.
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y"};
    command.insert(command.end(), args.begin(), args.end());
    command.push_back(Path(name));
    return testsupport::RunTool(command, "", "", false, std::chrono::seconds(120)) == 0;
  }

  // The file decoded by ffmpeg to interleaved float at its own rate.
  std::vector<float> Decode(const std::string& name, const std::vector<std::string>& extra = {})
  {
    const std::string out = Path(name + ".f32");
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-i", Path(name)};
    command.insert(command.end(), extra.begin(), extra.end());
    command.insert(command.end(), {"-f", "f32le", out});
    // A failed run gives an empty vector, so callers should check the size before comparing
    // samples.
    if (testsupport::RunTool(command) != 0)
      return {};
    return ReadFloats(out);
  }

  static std::vector<float> ReadFloats(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    // The size is taken from the end position, so the file must exist. The division below drops a
    // trailing partial sample.
    in.seekg(0, std::ios::end);
    const auto bytes = static_cast<size_t>(in.tellg());
    in.seekg(0);
    std::vector<float> samples(bytes / sizeof(float));
    in.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return samples;
  }

private:
  testsupport::CTempFolder m_folder;
};

// Settings loaded from the project's definitions and FFmpeg's formats known.
class AudioOnlyTest : public testsupport::LoadedSettingsTest
{
protected:
  void SetUp() override
  {
    LoadedSettingsTest::SetUp();
    // A fatal failure in the base only leaves that function, so it has to be checked here before
    // going on.
    if (HasFatalFailure())
      return;
    CAdvancedSettings::GetInstance().Initialize();
    CFFmpegRegistration::Register();
    if (!testsupport::HaveTool("ffmpeg"))
      GTEST_SKIP() << "ffmpeg is not installed";
  }

  void TearDown() override
  {
    // The log is printed for failed tests alone and cut at 20000 characters, before the base class
    // tears down.
    if (HasFailure())
      std::cerr << m_log.Text().substr(0, 20000);
    LoadedSettingsTest::TearDown();
  }

  testsupport::CLogCapture m_log;
};

} // namespace audioonlytest
