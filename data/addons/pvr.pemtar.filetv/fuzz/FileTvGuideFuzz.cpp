// File TV's source files as a user's folder may hold them: the input is
// written as guide.xml (or, after a leading 'L', as lineup.xml) beside a
// fixed lineup and guide, loaded, and every channel's guide read. Nothing
// may crash, hang or read outside its buffers.
#include "FileTvSource.h"

#include "testsupport/TempFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Removed by its destructor when libFuzzer ends the process with exit().
  static const testsupport::CTempFolder scratch("pemtar-filetv-fuzz");
  if (!scratch.IsValid())
    std::abort();
  const std::string folder = scratch.Root().string();
  std::string text(reinterpret_cast<const char*>(data), size);
  const bool lineup = !text.empty() && text[0] == 'L';
  std::ofstream(folder + "/lineup.xml", std::ios::trunc)
      << (lineup ? text.substr(1)
                 : "<lineup><channel id=\"a.tv\" number=\"1\"><group>G</group></channel>"
                   "<channel id=\"r\" radio=\"true\"/></lineup>");
  std::ofstream(folder + "/guide.xml", std::ios::trunc)
      << (lineup ? "<tv><programme start=\"20270105100000 +0100\" channel=\"a.tv\"/></tv>" : text);
  filetv::CSource source([](int, const std::string&) {});
  if (!source.Load(folder))
    return 0;
  for (const filetv::Channel& channel : source.Channels())
  {
    source.Guide(channel, 0, 0);
    source.Guide(channel, 1799107200, 1799193600);
  }
  source.Groups(false);
  return 0;
}
