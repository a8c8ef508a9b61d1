#pragma once

#include "scripting/lib/AddonClass.h"

#include <string>

namespace VRINAddon::vrin
{

// The radio text of the playing radio channel as a script reads it. The
// live record it shares comes with the radio data of live TV; until then
// every object holds none and answers empty texts and 0.
// (The radio data record belongs to the PVR manager, not built yet.)
class InfoTagRadioRDS : public AddonClass
{
public:
  std::string getTitle() { return ""; }
  std::string getBand() { return ""; }
  std::string getArtist() { return ""; }
  std::string getComposer() { return ""; }
  std::string getConductor() { return ""; }
  std::string getAlbum() { return ""; }
  std::string getComment() { return ""; }
  int getAlbumTrackNumber() { return 0; }
  std::string getInfoNews() { return ""; }
  std::string getInfoNewsLocal() { return ""; }
  std::string getInfoSport() { return ""; }
  std::string getInfoStock() { return ""; }
  std::string getInfoWeather() { return ""; }
  std::string getInfoHoroscope() { return ""; }
  std::string getInfoCinema() { return ""; }
  std::string getInfoLottery() { return ""; }
  std::string getInfoOther() { return ""; }
  std::string getEditorialStaff() { return ""; }
  std::string getProgStation() { return ""; }
  std::string getProgStyle() { return ""; }
  std::string getProgHost() { return ""; }
  std::string getProgWebsite() { return ""; }
  std::string getProgNow() { return ""; }
  std::string getProgNext() { return ""; }
  std::string getPhoneHotline() { return ""; }
  std::string getEMailHotline() { return ""; }
  std::string getPhoneStudio() { return ""; }
  std::string getEMailStudio() { return ""; }
  std::string getSMSStudio() { return ""; }
};

} // namespace VRINAddon::vrin
