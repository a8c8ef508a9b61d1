#pragma once

#include <string>

// The track and album gain of a song as its tags or cue sheet give them.
class ReplayGain
{
public:
  enum Type
  {
    Album = 1,
    Track = 2,
  };

  struct Info
  {
    float gain = -1000.0f; // dB
    float peak = -1.0f;
    bool Valid() const { return peak != -1.0f && gain != -1000.0f; }
    void SetGain(const std::string& text);
    void SetPeak(const std::string& text);
  };

  // Another kind answers a record with both values unset.
  const Info& Get(int type) const;
  void Set(int type, const Info& info);
  // The text's leading decimal number; kinds other than album and track are
  // ignored.
  void ParseGain(int type, const std::string& text);
  void ParsePeak(int type, const std::string& text);

private:
  Info m_data[2];
};
