// A file that ffmpeg makes from a lavfi source once per run, with the VFS,
// the settings and FFmpeg set up as the program has them.
#pragma once

#include "player/streams/demuxers/FFmpegRegistration.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace bench
{

struct SampleFile
{
  std::unique_ptr<testsupport::CTempFolder> folder;
  std::string path;
  bool ok = false;
};

// source and encoding are what ffmpeg takes after "-f lavfi -i".
inline SampleFile MakeSampleFile(const std::string& prefix, const std::string& name,
                                 const std::vector<std::string>& sourceAndEncoding)
{
  SampleFile f;
  testsupport::WireVfs();
  WireSettings();
  CAdvancedSettings::GetInstance().Initialize();
  CFFmpegRegistration::Register();
  f.folder = std::make_unique<testsupport::CTempFolder>(prefix);
  f.path = f.folder->Path(name);
  std::vector<std::string> command = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i"};
  command.insert(command.end(), sourceAndEncoding.begin(), sourceAndEncoding.end());
  command.push_back(f.path);
  f.ok = testsupport::RunTool(command, "", "", false, std::chrono::minutes(10)) == 0;
  return f;
}

} // namespace bench
