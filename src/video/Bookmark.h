#pragma once

#include <string>

// A remembered position in a video file: a resume point, a user's mark or
// the start of one episode inside a file holding several. A plain value.
class CBookmark
{
public:
  enum Type : int
  {
    STANDARD = 0,
    RESUME = 1,
    EPISODE = 2,
  };

  // The texts stay: a reset position keeps its picture and player state.
  void Reset()
  {
    timeInSeconds = 0.0;
    totalTimeInSeconds = 0.0;
    part = 0;
    season = 0;
    episode = 0;
    type = STANDARD;
  }
  bool IsSet() const { return totalTimeInSeconds > 0.0; }

  double timeInSeconds = 0.0;
  double totalTimeInSeconds = 0.0;
  // Member of a stack, from 1; 0 for a single file.
  int part = 0;
  std::string thumbNailImage;
  std::string playerState;
  std::string player;
  int season = 0;
  int episode = 0;
  int type = STANDARD;
};
