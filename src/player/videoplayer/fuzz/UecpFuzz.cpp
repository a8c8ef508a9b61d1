// Arbitrary bytes as the UECP stream of a radio data packet: framing,
// stuffing and every message element must stay within the frame.

#include "core/ServiceStore.h"
#include "player/videoplayer/DVDRadioRDSData.h"
#include "player/videoplayer/RadioDataServices.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace
{

class CInfoTag : public IRadioRDSInfoTag
{
public:
  void SetField(const std::string& key, const std::string& value) override
  {
    m_fields[key] = value;
  }
  std::string GetField(const std::string& key) const override
  {
    auto it = m_fields.find(key);
    return it == m_fields.end() ? "" : it->second;
  }
  void SetAlbumTrackNumber(int) override {}
  void SetComment(const std::string&) override {}
  void SetSpeechActive(bool) override {}
  void SetPlayingRadioText(bool) override {}
  void SetPlayingRadioTextPlus(bool) override {}
  void ResetSongInformation() override {}
  void AddLine(InfoList, const std::string&) override {}

private:
  std::map<std::string, std::string> m_fields;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > 1 << 16)
    return 0;
  // Frames are decoded only while an info tag exists.
  static const bool installed = [] {
    CServiceStore<RadioDataServices>::Update([](RadioDataServices& s) {
      s.createPlayingInfoTag = [] { return std::make_shared<CInfoTag>(); };
      s.playingChannelName = [] { return std::optional<std::string>("fuzz"); };
    });
    return true;
  }();
  (void)installed;

  CDVDRadioRDSData rds;
  rds.ResetRDSCache();
  rds.ProcessUECP(data, static_cast<int>(size));
  for (unsigned int line = 0; line < 8; ++line)
    rds.GetRadioText(line);
  return 0;
}
