/*
 * Keeps ordered speaker lists in a fixed array and adapts one list to those a device offers.
 * Entries past the count are AE_CH_NULL, and searches and comparisons stop at the count. Choosing
 * a device layout builds on the simpler operations: the candidates are merged into one set, the
 * wanted layout is fitted to it, and each candidate is scored against the outcome. Repeated
 * channels are legal, which the passthrough layouts rely on.
 */
#include "audio/streams/AEChannelInfo.h"

#include <algorithm>
#include <array>
#include <string>

namespace
{

constexpr const char* NamedChannels[] = {"RAW",  "FL",   "FR",  "FC",  "LFE", "BL",   "BR",
                                         "FLOC", "FROC", "BC",  "SL",  "SR",  "TFL",  "TFR",
                                         "TFC",  "TC",   "TBL", "TBR", "TBC", "BLOC", "BROC"};
// Equals the value of AE_CH_UNKNOWN1, 21, so ChannelName can subtract it to index the unnamed
// list: channel 21 becomes "UNKNOWN1". A new named position must be added to the enum and this
// table at the same place.
constexpr int NamedCount = static_cast<int>(std::size(NamedChannels));

// "UNKNOWN1" to "UNKNOWN64", made once so that names stay valid for the
// process.
const std::array<std::string, AE_CH_MAX - NamedCount>& UnnamedChannels()
{
  // A function-local static is initialised once even with concurrent first callers, and the
  // strings are not changed afterwards, so the c_str() pointers handed out remain usable.
  static const auto names = [] {
    std::array<std::string, AE_CH_MAX - NamedCount> list;
    for (size_t i = 0; i < list.size(); ++i)
      list[i] = "UNKNOWN" + std::to_string(i + 1);
    return list;
  }();
  return names;
}

// Rows follow the order of AEStdChLayout. The width of 9 is eight channels plus the AE_CH_NULL
// that ends the copy loop; a longer layout needs a wider table.
constexpr AEChannel StandardLayouts[AE_CH_LAYOUT_MAX][9] = {
    {AE_CH_FC, AE_CH_NULL},
    {AE_CH_FL, AE_CH_FR, AE_CH_NULL},
    {AE_CH_FL, AE_CH_FR, AE_CH_LFE, AE_CH_NULL},
    {AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_NULL},
    {AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_LFE, AE_CH_NULL},
    {AE_CH_FL, AE_CH_FR, AE_CH_BL, AE_CH_BR, AE_CH_NULL},
    {AE_CH_FL, AE_CH_FR, AE_CH_BL, AE_CH_BR, AE_CH_LFE, AE_CH_NULL},
    {AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_BL, AE_CH_BR, AE_CH_NULL},
    {AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_LFE, AE_CH_BL, AE_CH_BR, AE_CH_NULL},
    {AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_BL, AE_CH_BR, AE_CH_SL, AE_CH_SR, AE_CH_NULL},
    {AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_LFE, AE_CH_BL, AE_CH_BR, AE_CH_SL, AE_CH_SR, AE_CH_NULL},
};

} // namespace

const char* ChannelName(AEChannel channel)
{
  if (channel >= 0 && channel < NamedCount)
    return NamedChannels[channel];
  if (channel >= NamedCount && channel < AE_CH_MAX)
    return UnnamedChannels()[channel - NamedCount].c_str();
  return "NULL";
}

CAEChannelInfo::CAEChannelInfo()
{
  Clear();
}

CAEChannelInfo::CAEChannelInfo(const AEChannel* channels) : CAEChannelInfo()
{
  *this = channels;
}

CAEChannelInfo::CAEChannelInfo(AEStdChLayout layout) : CAEChannelInfo()
{
  *this = layout;
}

CAEChannelInfo& CAEChannelInfo::operator=(const AEChannel* channels)
{
  Clear();
  if (!channels)
    return *this;
  // The capacity is tested first, so a list without a terminator is not read beyond AE_CH_MAX
  // entries.
  while (m_channelCount < AE_CH_MAX && channels[m_channelCount] != AE_CH_NULL)
  {
    m_channels[m_channelCount] = channels[m_channelCount];
    ++m_channelCount;
  }
  return *this;
}

CAEChannelInfo& CAEChannelInfo::operator=(AEStdChLayout layout)
{
  if (layout < 0 || layout >= AE_CH_LAYOUT_MAX)
  {
    Clear();
    return *this;
  }
  // The row decays to a pointer, which selects the list overload rather than calling this one
  // again.
  return *this = StandardLayouts[layout];
}

bool CAEChannelInfo::operator==(const CAEChannelInfo& other) const
{
  // Order counts: FL,FR differs from FR,FL.
  return m_channelCount == other.m_channelCount &&
         std::equal(m_channels, m_channels + m_channelCount, other.m_channels);
}

AEChannel CAEChannelInfo::operator[](unsigned i) const
{
  return i < m_channelCount ? m_channels[i] : AE_CH_NULL;
}

void CAEChannelInfo::Clear()
{
  m_channelCount = 0;
  std::fill(std::begin(m_channels), std::end(m_channels), AE_CH_NULL);
}

bool CAEChannelInfo::Append(AEChannel channel)
{
  if (m_channelCount >= AE_CH_MAX)
    return false;
  m_channels[m_channelCount++] = channel;
  return true;
}

bool CAEChannelInfo::Contains(AEChannel channel) const
{
  return std::find(m_channels, m_channels + m_channelCount, channel) != m_channels + m_channelCount;
}

void CAEChannelInfo::Replace(AEChannel from, AEChannel to)
{
  // Changes the first occurrence and leaves later ones. Nothing checks whether the new channel is
  // already present.
  AEChannel* end = m_channels + m_channelCount;
  AEChannel* found = std::find(m_channels, end, from);
  if (found != end)
    *found = to;
}

void CAEChannelInfo::MergeFrom(const CAEChannelInfo& other)
{
  for (unsigned i = 0; i < other.m_channelCount; ++i)
  {
    // Existing order is kept and new channels go to the end: FL,FR merged with FR,LFE gives
    // FL,FR,LFE.
    if (!Contains(other.m_channels[i]))
      Append(other.m_channels[i]);
  }
}

std::string CAEChannelInfo::ToText() const
{
  if (m_channelCount == 0)
    return "NULL";
  std::string text;
  for (unsigned i = 0; i < m_channelCount; ++i)
  {
    if (i)
      text += ',';
    text += ChannelName(m_channels[i]);
  }
  return text;
}

void CAEChannelInfo::FitToLayout(const CAEChannelInfo& available)
{
  // A mono centre plays on both front speakers, whatever is available.
  if (m_channelCount == 1 && m_channels[0] == AE_CH_FC)
  {
    Clear();
    Append(AE_CH_FL);
    Append(AE_CH_FR);
    return;
  }

  // Built separately because the rules below still ask what the original layout contained; this
  // object is replaced at the very end.
  CAEChannelInfo result;
  for (unsigned i = 0; i < m_channelCount; ++i)
  {
    // Appends without a duplicate check, so a layout of several AE_CH_RAW keeps its count when RAW
    // is available.
    if (available.Contains(m_channels[i]))
      result.Append(m_channels[i]);
  }

  auto add = [&result](AEChannel channel) {
    if (!result.Contains(channel))
      result.Append(channel);
  };
  // True when a channel the layout has is missing from the available set but its substitute is
  // there. Side and back pairs stand in for each other: FL,FR,BL,BR against FL,FR,SL,SR becomes
  // FL,FR,SL,SR.
  auto moves = [&](AEChannel from, AEChannel to) {
    return Contains(from) && !available.Contains(from) && available.Contains(to);
  };
  if (moves(AE_CH_SL, AE_CH_BL))
    add(AE_CH_BL);
  if (moves(AE_CH_SR, AE_CH_BR))
    add(AE_CH_BR);
  if (moves(AE_CH_BL, AE_CH_SL))
    add(AE_CH_SL);
  if (moves(AE_CH_BR, AE_CH_SR))
    add(AE_CH_SR);
  // A back centre is spread over a left and a right speaker. Each side prefers the back position
  // and turns to the side position if the back one is unavailable or already in the result.
  if (Contains(AE_CH_BC) && !available.Contains(AE_CH_BC))
  {
    if (available.Contains(AE_CH_BL) && !result.Contains(AE_CH_BL))
      result.Append(AE_CH_BL);
    else if (available.Contains(AE_CH_SL) && !result.Contains(AE_CH_SL))
      result.Append(AE_CH_SL);
    if (available.Contains(AE_CH_BR) && !result.Contains(AE_CH_BR))
      result.Append(AE_CH_BR);
    else if (available.Contains(AE_CH_SR) && !result.Contains(AE_CH_SR))
      result.Append(AE_CH_SR);
  }
  *this = result;
}

int CAEChannelInfo::ClosestMatch(const std::vector<CAEChannelInfo>& candidates) const
{
  if (candidates.empty())
    return -1;

  // Fitting to the union of all candidates drops or moves just those channels that no candidate
  // has.
  CAEChannelInfo all;
  for (const CAEChannelInfo& candidate : candidates)
    all.MergeFrom(candidate);
  CAEChannelInfo wanted = *this;
  wanted.FitToLayout(all);
  // changed and extra are the same for every candidate, so they do not affect the ranking, but
  // they keep a converted layout from reaching the score of 0 that ends the search early.
  const int changed = wanted == *this ? 0 : 1;
  const int wantedCount = static_cast<int>(wanted.Count());
  const int extra = std::max(wantedCount - static_cast<int>(m_channelCount), 0);

  int best = -1;
  int bestScore = 0;
  for (size_t i = 0; i < candidates.size(); ++i)
  {
    int matched = 0;
    for (unsigned c = 0; c < wanted.Count(); ++c)
      matched += candidates[i].Contains(wanted[c]) ? 1 : 0;
    // Each missing channel costs 1000 and each unneeded one 10, so coverage outweighs a tight fit.
    // For 5.1 against 2.0 and 7.1, the first scores ((2 - 6) * 100 + 2 - 2) * 10 = -4000, the
    // second (0 + 6 - 8) * 10 = -20, and 7.1 wins.
    const int score = ((matched - wantedCount - extra) * 100 + matched -
                       static_cast<int>(candidates[i].Count())) *
                          10 -
                      changed;
    // The first candidate is taken whatever its score, as scores are usually negative and
    // bestScore starts at 0. On a tie the earlier one stays.
    if (best < 0 || score > bestScore)
    {
      best = static_cast<int>(i);
      bestScore = score;
    }
    if (score == 0)
      break;
  }
  return best;
}

CAEChannelInfo CAEChannelInfo::PassthroughLayout2()
{
  CAEChannelInfo layout;
  for (int i = 0; i < 2; ++i)
    layout.Append(AE_CH_RAW);
  return layout;
}

CAEChannelInfo CAEChannelInfo::PassthroughLayout8()
{
  CAEChannelInfo layout;
  for (int i = 0; i < 8; ++i)
    layout.Append(AE_CH_RAW);
  return layout;
}
