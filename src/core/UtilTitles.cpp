#include "core/Util.h"

#include "core/StringSimilarity.h"
#include "core/TextUtils.h"

#include <climits>
#include <cstdint>

double CUtil::AlbumMatchScore(const std::string& albumFound, const std::string& albumWanted,
                              const std::string& artistFound, const std::string& artistWanted)
{
  std::string foundAlbum = albumFound;
  std::string wantedAlbum = albumWanted;
  std::string foundArtist = artistFound;
  std::string wantedArtist = artistWanted;
  TextUtils::ToLower(foundAlbum);
  TextUtils::ToLower(wantedAlbum);
  TextUtils::ToLower(foundArtist);
  TextUtils::ToLower(wantedArtist);

  const double albumScore = fstrcmp(foundAlbum.c_str(), wantedAlbum.c_str());
  const double artistScore = wantedArtist.empty()
                                 ? 0.0
                                 : fstrcmp(foundArtist.c_str(), wantedArtist.c_str());
  return 0.5 * albumScore + 0.5 * artistScore;
}

int CUtil::RomanDigitValue(char digit)
{
  switch (digit)
  {
    case 'I':
    case 'i':
      return 1;
    case 'V':
    case 'v':
      return 5;
    case 'X':
    case 'x':
      return 10;
    case 'L':
    case 'l':
      return 50;
    case 'C':
    case 'c':
      return 100;
    case 'D':
    case 'd':
      return 500;
    case 'M':
    case 'm':
      return 1000;
    default:
      return 0;
  }
}

// Letters are read in groups: a run of equal letters, possibly closed by one
// larger letter that subtracts the run (IX, XC). Each group is settled when a
// smaller letter starts the next one.
int CUtil::RomanNumeralToInt(const char* text)
{
  if (text == nullptr || *text == '\0')
    return -1;

  // Titles come from file names: a long run of groups must not overflow.
  int64_t total = 0;
  int64_t run = 0;
  int previous = 0;
  int repeats = 0;
  bool rising = false;
  int value = 0;
  for (const char* p = text; *p != '\0'; ++p)
  {
    value = RomanDigitValue(*p);
    if (value == 0)
      return -1;

    const bool powerOfTen = previous == 1 || previous == 10 || previous == 100 || previous == 1000;
    const bool five = previous == 5 || previous == 50 || previous == 500;
    if (powerOfTen && value > 10 * previous)
      return -1;
    if (five && value >= previous)
      return -1;

    if (previous < value)
    {
      if (repeats != 0)
        return -1;
      run += value;
      rising = true;
    }
    else if (previous == value)
    {
      ++repeats;
      run += value;
      rising = false;
      if (repeats == 3)
        return -1;
    }
    else
    {
      total += repeats == 0 ? 2 * static_cast<int64_t>(previous) - run : run;
      run = value;
      repeats = 0;
      rising = false;
    }
    if (total > INT_MAX)
      return -1;
    previous = value;
  }

  total += rising ? 2 * static_cast<int64_t>(value) - run : run;
  if (total > INT_MAX || total < INT_MIN)
    return -1;
  return static_cast<int>(total);
}
