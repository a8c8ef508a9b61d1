#pragma once

#include "scripting/lib/AddonClass.h"

#include <memory>
#include <string>

class CVideoInfoTag;

namespace VRINAddon::vrin
{

// A script's read-only copy of a video tag, taken when it was made: later
// changes of the item or of the playing file do not show in it.
class InfoTagVideo : public AddonClass
{
public:
  InfoTagVideo();
  explicit InfoTagVideo(const CVideoInfoTag& tag);
  ~InfoTagVideo() override;

  std::string getDirector();
  std::string getWritingCredits();
  std::string getGenre();
  std::string getTagLine();
  std::string getPlotOutline();
  std::string getPlot();
  std::string getPictureURL();
  std::string getTitle();
  std::string getVotes();
  std::string getCast();
  std::string getFile();
  std::string getPath();
  std::string getIMDBNumber();
  int getYear();
  double getRating();
  int getPlayCount();
  std::string getLastPlayed();
  std::string getOriginalTitle();
  std::string getPremiered();
  std::string getFirstAired();

private:
  std::unique_ptr<CVideoInfoTag> m_tag;
};

} // namespace VRINAddon::vrin
