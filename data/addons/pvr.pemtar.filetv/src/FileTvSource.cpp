/*
 * Reads a folder of media files as a TV source: channels from lineup.xml or from the .ts files
 * themselves, programmes from guide.xml, recordings from sidecars below recordings/. Load sets the
 * folder and channels that the other methods work on, so it comes first. The guide is parsed
 * lazily: Guide goes through ProgrammesOf, which reads the file again only when its stamp changed.
 * Lineup edits rewrite the file and then call Load, so memory follows the disk. Recordings are not
 * cached; each call reads or changes the files directly.
 */
#include "FileTvSource.h"

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <dirent.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

namespace filetv
{

namespace
{

// Outside text never expands entities, loads a DTD or reaches the network.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// The most of one element's text that is kept.
constexpr size_t MaxText = 64 * 1024;

struct DocFree
{
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

struct ReaderFree
{
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};
using Reader = std::unique_ptr<xmlTextReader, ReaderFree>;

// A document type that declares entities: their text would reach the guide
// through attributes, which the parser expands whatever the options, so
// such a file is not read at all.
bool DeclaresEntities(xmlTextReader* reader)
{
  if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_DOCUMENT_TYPE)
    return false;
  // The current node, not the current document: taking the document would
  // leave it to us to free.
  const xmlNode* node = xmlTextReaderCurrentNode(reader);
  // Declarations sit in the document's internal subset, general and parameter entities in separate
  // tables; one entry in either is enough.
  const xmlDtd* dtd = node != nullptr && node->doc != nullptr ? node->doc->intSubset : nullptr;
  return dtd != nullptr && ((dtd->entities != nullptr &&
                             xmlHashSize(static_cast<xmlHashTablePtr>(dtd->entities)) > 0) ||
                            (dtd->pentities != nullptr &&
                             xmlHashSize(static_cast<xmlHashTablePtr>(dtd->pentities)) > 0));
}

// Accepts null, so callers can pass a root or child without testing it first.
bool Is(const xmlNode* node, const char* name)
{
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string Attribute(const xmlNode* node, const char* name)
{
  // xmlGetProp hands over a copy that has to be freed here. An absent attribute and an empty one
  // both come back as "".
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr)
    return "";
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  if (text.size() > MaxText)
    text.resize(MaxText);
  return text;
}

std::string Text(const xmlNode* node)
{
  // Gathers the text of the whole subtree, nested elements included, as a copy to be freed.
  xmlChar* value = xmlNodeGetContent(node);
  if (value == nullptr)
    return "";
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  if (text.size() > MaxText)
    text.resize(MaxText);
  return text;
}

// The whole text must be a number: "12a", "" and values that overflow fail, and value is then left
// untouched, so callers can preset a default.
bool Number(const std::string& text, int64_t& value)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0')
    return false;
  value = parsed;
  return true;
}

// Both "-1" and "4294967296" give the fallback, as they do not fit 32 unsigned bits.
uint32_t UnsignedOr(const std::string& text, uint32_t fallback)
{
  int64_t value = 0;
  return Number(text, value) && value >= 0 && value <= 0xFFFFFFFFLL ? static_cast<uint32_t>(value)
                                                                    : fallback;
}

// Days since 1970-01-01 in the Gregorian calendar. The year is counted from March, so a leap day
// falls at its end, and split into eras of 400 years. For 1970-01-01, y becomes 1969, era 4, yoe
// 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

std::string Trim(const std::string& text)
{
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos)
    return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Join(const std::vector<std::string>& parts, const char* separator)
{
  std::string text;
  for (const std::string& part : parts)
  {
    if (!text.empty())
      text += separator;
    text += part;
  }
  return text;
}

// xmltv_ns: "season.episode.part", each zero-based, each may carry "/total".
void EpisodeNumbers(const std::string& text, PVR_BROADCAST_INFO& info)
{
  // "1.4/10.0/2" gives season 2, episode 5, part 1. A part that is empty or not a number leaves
  // its field as it was, so ".4." sets only the episode.
  int32_t* fields[] = {&info.iSeriesNumber, &info.iEpisodeNumber, &info.iEpisodePartNumber};
  size_t start = 0;
  for (int32_t* field : fields)
  {
    const size_t dot = text.find('.', start);
    std::string part = text.substr(start, dot == std::string::npos ? dot : dot - start);
    part = Trim(part.substr(0, part.find('/')));
    int64_t value = 0;
    if (Number(part, value) && value >= 0 && value < 100000)
      *field = static_cast<int32_t>(value + 1);
    if (dot == std::string::npos)
      break;
    start = dot + 1;
  }
}

} // namespace

// Accepts 12 or 14 digits and an optional numeric offset, and gives Unix seconds. The result is
// written only on success; without an offset the time is taken as UTC.
bool ParseXmltvTime(const std::string& text, int64_t& seconds)
{
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
    ++digits;
  if (digits != 12 && digits != 14)
    return false;
  // stoi cannot throw here: the fields lie within the digits counted above and are at most four
  // long.
  const auto field = [&](size_t at, size_t length) { return std::stoi(text.substr(at, length)); };
  const int year = field(0, 4), month = field(4, 2), day = field(6, 2);
  const int hour = field(8, 2), minute = field(10, 2), second = digits == 14 ? field(12, 2) : 0;
  static constexpr int daysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested before it indexes daysIn. February passes with 29 here and the leap year
  // is checked after; second 60 is let through for leap seconds.
  if (month < 1 || month > 12 || day < 1 || day > daysIn[month - 1] || hour > 23 || minute > 59 ||
      second > 60)
    return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap)
    return false;
  int64_t offset = 0;
  const std::string rest = Trim(text.substr(digits));
  if (!rest.empty())
  {
    // Only a sign and four digits will do, so a zone name such as "CET" makes the whole time
    // invalid.
    if (rest.size() != 5 || (rest[0] != '+' && rest[0] != '-') ||
        rest.find_first_not_of("0123456789", 1) != std::string::npos)
      return false;
    // "+0130" is (1 * 60 + 30) * 60 = 5400 seconds. It is subtracted below, so 12:00 +0130 becomes
    // 10:30 UTC.
    offset = (std::stoi(rest.substr(1, 2)) * 60 + std::stoi(rest.substr(3, 2))) * 60;
    if (rest[0] == '-')
      offset = -offset;
  }
  seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
            hour * 3600 + minute * 60 + second - offset;
  return true;
}

// FNV-1a over the id. The uid depends on nothing but the id, so it survives reloads and
// reordering; a change here would cut timers off from their channels. The top bit is cleared so
// that it fits the signed iClientChannelUid, and 0 becomes 1 because rules take 0 to mean no
// particular channel.
uint32_t ChannelUid(const std::string& xmltvId)
{
  uint32_t hash = 2166136261u;
  for (unsigned char c : xmltvId)
    hash = (hash ^ c) * 16777619u;
  hash &= 0x7FFFFFFFu;
  return hash == 0 ? 1 : hash;
}

// True for a name that stays inside its folder: "a.ts" passes, while "..", "a/b" and "" do not.
bool PlainName(const std::string& name)
{
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

bool WriteAtomically(const std::string& path, const std::string& text)
{
  // The temporary file lies beside the target, so the rename stays on one file system and readers
  // see either the old text or the new one whole.
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Buffered write errors show only once the data goes out, so the flush must come before the
    // test.
    out.flush();
    if (!out)
    {
      ::unlink(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0)
  {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// A lineup.xml that exists decides alone: if it cannot be read, the load fails with no channels
// and does not fall back to the .ts files.
bool CSource::Load(const std::string& folder)
{
  std::vector<Channel> channels;
  const std::string lineup = folder + "/lineup.xml";
  const bool read = ::access(lineup.c_str(), F_OK) == 0 ? ReadLineup(lineup, channels)
                                                        : ReadFolder(folder, channels);
  if (folder != m_folder)
  {
    // Another source: its guide is not the last one's.
    m_programmes.clear();
    m_guideStamp.clear();
  }
  if (!read)
  {
    m_folder = folder;
    m_channels.clear();
    return false;
  }
  // Must precede ReadGuideChannels, which builds its path from m_folder. Names come from the
  // lineup or the probe first, then the guide, and last from the id.
  m_folder = folder;
  ReadGuideChannels(channels);
  for (Channel& channel : channels)
    if (channel.name.empty())
      channel.name = channel.xmltvId;
  m_channels = std::move(channels);
  return true;
}

bool CSource::ReadLineup(const std::string& path, std::vector<Channel>& channels) const
{
  Doc doc(xmlReadFile(path.c_str(), nullptr, ParseOptions));
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!Is(root, "lineup"))
  {
    Log(LogError, "cannot read the lineup " + path);
    return false;
  }
  // Keyed by uid, not by id, so two ids that hash alike are caught too; the first one listed wins.
  std::map<uint32_t, std::string> seen;
  for (const xmlNode* node = root->children; node != nullptr; node = node->next)
  {
    if (!Is(node, "channel"))
      continue;
    Channel channel;
    channel.xmltvId = Attribute(node, "id");
    if (channel.xmltvId.empty())
    {
      Log(LogError, "a lineup channel without an id is skipped");
      continue;
    }
    channel.uid = ChannelUid(channel.xmltvId);
    if (!seen.emplace(channel.uid, channel.xmltvId).second)
    {
      Log(LogError, "lineup channel '" + channel.xmltvId + "' is listed twice; skipped");
      continue;
    }
    channel.number = UnsignedOr(Attribute(node, "number"), 0);
    channel.subNumber = UnsignedOr(Attribute(node, "subnumber"), 0);
    channel.radio = Attribute(node, "radio") == "true";
    channel.hidden = Attribute(node, "hidden") == "true";
    channel.name = Attribute(node, "name");
    const std::string file = Attribute(node, "file");
    const std::string url = Attribute(node, "url");
    // A file takes precedence over a url, and a refused file name does not fall back to the url. A
    // url with another scheme leaves streamUrl unset.
    if (!file.empty())
    {
      // The name is taken relative to the lineup: "/tv/lineup.xml" and "one.ts" give "/tv/one.ts".
      if (PlainName(file))
        channel.file = path.substr(0, path.rfind('/') + 1) + file;
      else
        Log(LogError, "lineup channel '" + channel.xmltvId + "' names a file outside the source");
    }
    else if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ||
             url.rfind("udp://", 0) == 0)
    {
      channel.streamUrl = url;
    }
    for (const xmlNode* group = node->children; group != nullptr; group = group->next)
      if (Is(group, "group"))
      {
        const std::string name = Trim(Text(group));
        if (!name.empty())
          channel.groups.push_back(name);
      }
    channels.push_back(std::move(channel));
  }
  return true;
}

bool CSource::ReadFolder(const std::string& folder, std::vector<Channel>& channels) const
{
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr)
  {
    Log(LogError, "cannot read the source folder " + folder);
    return false;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
  {
    const std::string name = entry->d_name;
    struct stat info
    {};
    // Takes visible regular files ending in .ts in either case; the length test keeps out a bare
    // ".ts". stat follows links, so a link to a regular file counts.
    if (name.size() > 3 && name[0] != '.' &&
        ::strcasecmp(name.c_str() + name.size() - 3, ".ts") == 0 &&
        ::stat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
      names.push_back(name);
  }
  ::closedir(dir);
  if (names.empty())
  {
    Log(LogError, "the source " + folder + " has neither a lineup.xml nor .ts files");
    return false;
  }
  // readdir has no fixed order; sorting keeps the channel numbers the same from load to load while
  // the files do not change.
  std::sort(names.begin(), names.end());
  uint32_t numbers[2] = {0, 0};
  for (const std::string& name : names)
  {
    Channel channel;
    // "One.ts" gets the id "One", which is what guide.xml has to use for this channel.
    channel.xmltvId = name.substr(0, name.size() - 3);
    channel.uid = ChannelUid(channel.xmltvId);
    channel.file = folder + "/" + name;
    if (m_probe)
    {
      const FileFacts facts = m_probe(channel.file);
      channel.name = Trim(facts.service);
      channel.radio = !facts.video;
    }
    // Television and radio count separately: two TV files and a radio file get 1, 2 and 1.
    channel.number = ++numbers[channel.radio ? 1 : 0];
    channels.push_back(std::move(channel));
  }
  return true;
}

// The <channel> elements come before the programmes: read until the first.
void CSource::ReadGuideChannels(std::vector<Channel>& channels) const
{
  const std::string path = m_folder + "/guide.xml";
  Reader reader(xmlReaderForFile(path.c_str(), nullptr, ParseOptions));
  if (!reader)
    return;
  // Points into channels, so the vector must not grow or shrink while this map is in use.
  std::map<std::string, Channel*> byId;
  for (Channel& channel : channels)
    byId[channel.xmltvId] = &channel;
  int status = xmlTextReaderRead(reader.get());
  while (status == 1)
  {
    if (DeclaresEntities(reader.get()))
      break;
    const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get()));
    if (xmlTextReaderNodeType(reader.get()) == XML_READER_TYPE_ELEMENT && name != nullptr)
    {
      if (std::strcmp(name, "programme") == 0)
        break;
      if (std::strcmp(name, "channel") == 0)
      {
        // The expanded node belongs to the reader and lasts only until it moves on: it is not
        // freed here and is used before xmlTextReaderNext.
        const xmlNode* node = xmlTextReaderExpand(reader.get());
        const auto found = node != nullptr ? byId.find(Attribute(node, "id")) : byId.end();
        if (found != byId.end())
        {
          for (const xmlNode* child = node->children; child != nullptr; child = child->next)
          {
            // Fills only what is still empty, so a name from the lineup stands and the first
            // display-name beats later ones.
            if (Is(child, "display-name") && found->second->name.empty())
              found->second->name = Trim(Text(child));
            else if (Is(child, "icon") && found->second->icon.empty())
              found->second->icon = Attribute(child, "src");
          }
        }
        status = xmlTextReaderNext(reader.get());
        continue;
      }
    }
    status = xmlTextReaderRead(reader.get());
  }
}

// The pointer is good only until the next Load, which replaces m_channels.
const Channel* CSource::Find(uint32_t uid) const
{
  for (const Channel& channel : m_channels)
    if (channel.uid == uid)
      return &channel;
  return nullptr;
}

// Texts too long for the record's fixed arrays are cut, and snprintf still terminates them.
void CSource::Fill(const Channel& channel, PVR_CHANNEL_INFO& record)
{
  std::memset(&record, 0, sizeof(record));
  record.iUniqueId = channel.uid;
  record.bIsRadio = channel.radio;
  record.iChannelNumber = channel.number;
  record.iSubChannelNumber = channel.subNumber;
  std::snprintf(record.strChannelName, sizeof(record.strChannelName), "%s", channel.name.c_str());
  std::snprintf(record.strStreamURL, sizeof(record.strStreamURL), "%s", channel.streamUrl.c_str());
  std::snprintf(record.strIconPath, sizeof(record.strIconPath), "%s", channel.icon.c_str());
  record.bIsHidden = channel.hidden;
}

// Groups come in the order they first appear, each once, and only from channels of the asked kind.
std::vector<std::string> CSource::Groups(bool radio) const
{
  std::vector<std::string> groups;
  for (const Channel& channel : m_channels)
    if (channel.radio == radio)
      for (const std::string& group : channel.groups)
        if (std::find(groups.begin(), groups.end(), group) == groups.end())
          groups.push_back(group);
  return groups;
}

void CSource::ReadProgrammes(const std::string& path) const
{
  // Built aside: a file that does not read to its end changes nothing, so
  // the last good guide stays whole.
  std::map<std::string, std::vector<Programme>> programmes;
  Reader reader(xmlReaderForFile(path.c_str(), nullptr, ParseOptions));
  if (!reader)
  {
    Log(LogWarning, "cannot read the guide " + path + "; the last good guide is kept");
    return;
  }
  int status = xmlTextReaderRead(reader.get());
  while (status == 1)
  {
    if (DeclaresEntities(reader.get()))
    {
      Log(LogWarning, "the guide " + path +
                          " declares entities, which are not read; the last good guide is kept");
      return;
    }
    const char* name = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader.get()));
    if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT || name == nullptr ||
        std::strcmp(name, "programme") != 0)
    {
      // Read steps into an element, which is how programmes below the root are reached; Next, used
      // further down, passes over a whole subtree.
      status = xmlTextReaderRead(reader.get());
      continue;
    }
    xmlChar* of = xmlTextReaderGetAttribute(reader.get(), BAD_CAST "channel");
    if (of == nullptr)
    {
      status = xmlTextReaderNext(reader.get());
      continue;
    }
    Channel channel;
    channel.xmltvId = reinterpret_cast<const char*>(of);
    xmlFree(of);
    // Only this programme's subtree is built, never the whole file.
    const xmlNode* node = xmlTextReaderExpand(reader.get());
    Programme programme;
    const std::string startText = node != nullptr ? Attribute(node, "start") : "";
    const std::string stopText = node != nullptr ? Attribute(node, "stop") : "";
    // The subtree could not be built. status is still 1 here, so the check after the loop treats
    // the file as broken and keeps the old guide.
    if (node == nullptr)
      break;
    // Logs why a programme is left out and moves the reader past it, so the caller only has to
    // continue. The log line comes first because node is gone after the move.
    const auto skip = [&](const std::string& why) {
      std::string title;
      for (const xmlNode* child = node->children; child != nullptr && title.empty();
           child = child->next)
        if (Is(child, "title"))
          title = Trim(Text(child));
      Log(LogWarning, "the programme '" + title + "' of '" + channel.xmltvId + "' at line " +
                          std::to_string(xmlGetLineNo(node)) + " of " + path + " " + why +
                          "; skipped");
      status = xmlTextReaderNext(reader.get());
    };
    // A stop may be absent, and Guide then works it out from the next programme; one that is
    // present but malformed drops the programme.
    if (!ParseXmltvTime(startText, programme.start) ||
        (!stopText.empty() && !ParseXmltvTime(stopText, programme.stop)))
    {
      skip("with start '" + startText + "' and stop '" + stopText + "' has no valid times");
      continue;
    }
    // The record holds times as int32_t, so 2147483647, in January 2038, is the last second that
    // fits.
    if (programme.start > std::numeric_limits<int32_t>::max() ||
        programme.stop > std::numeric_limits<int32_t>::max() || programme.start < 0)
    {
      skip("at '" + startText + "' lies past what a guide time holds");
      continue;
    }
    std::vector<std::string> categories, actors, directors, writers;
    PVR_BROADCAST_INFO& info = programme.info;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
    {
      // Of several titles, as in a guide with many languages, the first non-empty one is kept;
      // sub-title and desc work the same way.
      if (Is(child, "title") && programme.title.empty())
        programme.title = Trim(Text(child));
      else if (Is(child, "sub-title") && programme.subTitle.empty())
        programme.subTitle = Trim(Text(child));
      else if (Is(child, "desc") && programme.plot.empty())
        programme.plot = Trim(Text(child));
      else if (Is(child, "category"))
        categories.push_back(Trim(Text(child)));
      else if (Is(child, "date"))
      {
        const std::string date = Trim(Text(child));
        int64_t year = 0;
        // Only the leading year is used: "19991231" gives 1999.
        if (date.size() >= 4 && Number(date.substr(0, 4), year))
          info.iYear = static_cast<int32_t>(year);
      }
      else if (Is(child, "episode-num") && Attribute(child, "system") == "xmltv_ns")
        EpisodeNumbers(Text(child), info);
      else if (Is(child, "icon") && programme.icon.empty())
        programme.icon = Attribute(child, "src");
      else if (Is(child, "previously-shown"))
      {
        int64_t aired = 0;
        std::string when = Attribute(child, "start");
        // A bare date is taken as midnight: "20240131" becomes "20240131000000", which
        // ParseXmltvTime accepts.
        if (when.size() == 8)
          when += "000000";
        if (ParseXmltvTime(when, aired) && aired > 0 &&
            aired <= std::numeric_limits<int32_t>::max())
          info.firstAired = static_cast<int32_t>(aired);
      }
      else if (Is(child, "credits"))
      {
        for (const xmlNode* credit = child->children; credit != nullptr; credit = credit->next)
        {
          if (Is(credit, "actor"))
            actors.push_back(Trim(Text(credit)));
          else if (Is(credit, "director"))
            directors.push_back(Trim(Text(credit)));
          else if (Is(credit, "writer"))
            writers.push_back(Trim(Text(credit)));
        }
      }
      else if (Is(child, "star-rating") || Is(child, "rating"))
      {
        for (const xmlNode* value = child->children; value != nullptr; value = value->next)
          if (Is(value, "value"))
          {
            const std::string text = Trim(Text(value));
            int64_t number = 0, scale = 0;
            const size_t slash = text.find('/');
            // Scaled to ten with whole-number division: "3/5" gives 6 and "2/3" gives 20 / 3 = 6.
            // A rating above its scale, or a scale of 0, is ignored.
            if (Is(child, "star-rating") && slash != std::string::npos &&
                Number(text.substr(0, slash), number) && Number(text.substr(slash + 1), scale) &&
                scale > 0 && number >= 0 && number <= scale)
              info.iStarRating = static_cast<int32_t>(number * 10 / scale);
            else if (Is(child, "rating") && Number(text, number) && number >= 0 && number < 100)
              info.iParentalRating = static_cast<int32_t>(number);
          }
      }
    }
    programme.genre = Join(categories, " / ");
    programme.cast = Join(actors, ", ");
    programme.director = Join(directors, ", ");
    programme.writer = Join(writers, ", ");
    programmes[channel.xmltvId].push_back(std::move(programme));
    status = xmlTextReaderNext(reader.get());
  }
  // The reader gives 0 at a proper end and -1 on an error; a break above leaves 1. Only 0 lets the
  // new guide replace the old one.
  if (status != 0)
  {
    Log(LogWarning, "the guide " + path + " does not read to its end (line " +
                        std::to_string(xmlTextReaderGetParserLineNumber(reader.get())) +
                        "); the last good guide is kept");
    return;
  }
  m_programmes = std::move(programmes);
}

// Refreshes the cache although it is const. The returned reference lasts until the next refresh,
// which is why Guide copies the list.
const std::vector<Programme>& CSource::ProgrammesOf(const std::string& xmltvId) const
{
  static const std::vector<Programme> none;
  const std::string path = m_folder + "/guide.xml";
  struct stat info
  {};
  // Size, time to the nanosecond and inode together make the stamp, so a file replaced by a rename
  // is noticed even at the same size.
  const std::string stamp = ::stat(path.c_str(), &info) == 0
                                ? path + ":" + std::to_string(info.st_size) + ":" +
                                      std::to_string(info.st_mtim.tv_sec) + "." +
                                      std::to_string(info.st_mtim.tv_nsec) + ":" +
                                      std::to_string(info.st_ino)
                                : std::string();
  if (stamp.empty())
    // No guide file: no guide.
    m_programmes.clear();
  else if (stamp != m_guideStamp)
    ReadProgrammes(path);
  // Stored even when the read failed, so a broken guide is not parsed again on each query, only
  // after it changes.
  m_guideStamp = stamp;
  const auto found = m_programmes.find(xmltvId);
  return found != m_programmes.end() ? found->second : none;
}

// Gives the channel's programmes that overlap start to end, in order of start; 0 for either leaves
// that side open.
std::vector<Programme> CSource::Guide(const Channel& channel, int64_t start, int64_t end) const
{
  std::vector<Programme> programmes = ProgrammesOf(channel.xmltvId);
  // Sorted before the loop, because a programme without a stop ends where the next one in the list
  // begins. Equal starts keep the file's order.
  std::stable_sort(programmes.begin(), programmes.end(),
                   [](const Programme& a, const Programme& b) { return a.start < b.start; });
  std::vector<Programme> window;
  for (size_t i = 0; i < programmes.size(); ++i)
  {
    Programme& programme = programmes[i];
    if (programme.stop == 0)
    {
      if (i + 1 == programmes.size())
        continue; // no stop and nothing after it: its end is unknown
      // With starts at 1000 and 1600 and no stop on the first, the first ends at 1600. The next
      // entry has not been moved out yet, so its start can still be read.
      programme.stop = programmes[i + 1].start;
    }
    if (programme.stop <= programme.start)
      continue;
    // The window is half open: a programme stopping exactly at start or beginning exactly at end
    // is left out.
    if ((end != 0 && programme.start >= end) || (start != 0 && programme.stop <= start))
      continue;
    PVR_BROADCAST_INFO& info = programme.info;
    // Taken from the start time, so the id stays the same when the guide is read again, as long as
    // the programme does not move.
    info.iUniqueBroadcastId = static_cast<uint32_t>(programme.start);
    info.iChannelNumber = channel.number;
    info.startTime = static_cast<int32_t>(programme.start);
    info.endTime = static_cast<int32_t>(programme.stop);
    info.iGenreType = programme.genre.empty() ? 0 : 256;
    window.push_back(std::move(programme));
  }
  // The record's texts point into the programme, which moved: set them last.
  for (Programme& programme : window)
  {
    PVR_BROADCAST_INFO& info = programme.info;
    info.strTitle = programme.title.c_str();
    info.strEpisodeName = programme.subTitle.c_str();
    info.strPlot = programme.plot.c_str();
    info.strCast = programme.cast.c_str();
    info.strDirector = programme.director.c_str();
    info.strWriter = programme.writer.c_str();
    info.strGenreDescription = programme.genre.c_str();
    info.strIconPath = programme.icon.c_str();
  }
  // Returning the vector leaves its elements where they are, so the text pointers set above stay
  // valid in the caller's result.
  return window;
}

// Reads lineup.xml anew, lets change edit the tree, writes it back and reloads. When change
// returns false the file is not touched. A source without a lineup.xml cannot be edited, so this
// fails there.
bool CSource::SaveLineup(const std::function<bool(void* root)>& change)
{
  const std::string path = m_folder + "/lineup.xml";
  Doc doc(xmlReadFile(path.c_str(), nullptr, ParseOptions));
  xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!Is(root, "lineup") || !change(root))
    return false;
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
  if (text == nullptr)
    return false;
  const bool written = WriteAtomically(path, std::string(reinterpret_cast<char*>(text), size));
  xmlFree(text);
  // The reload brings m_channels in line with the file; pointers obtained from Find are no longer
  // valid afterwards.
  return written && Load(m_folder);
}

namespace
{

xmlNode* LineupChannel(void* root, uint32_t uid)
{
  // The file holds ids, not uids, so each id is hashed again to find the channel.
  for (xmlNode* node = static_cast<xmlNode*>(root)->children; node != nullptr; node = node->next)
    if (Is(node, "channel") && ChannelUid(Attribute(node, "id")) == uid)
      return node;
  return nullptr;
}

} // namespace

bool CSource::Rename(uint32_t uid, const std::string& name)
{
  return SaveLineup([&](void* root) {
    xmlNode* node = LineupChannel(root, uid);
    if (node == nullptr)
      return false;
    // Replaces the attribute or adds it when the channel had none; a load then prefers it over the
    // guide's name.
    xmlSetProp(node, BAD_CAST "name", BAD_CAST name.c_str());
    return true;
  });
}

bool CSource::Remove(uint32_t uid)
{
  return SaveLineup([&](void* root) {
    xmlNode* node = LineupChannel(root, uid);
    if (node == nullptr)
      return false;
    // Unlinked first, because xmlFreeNode does not take the node out of its parent. Only the
    // lineup entry goes; the media file stays.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    return true;
  });
}

// ---- recordings ----

std::string CSource::RecordingsFolder(bool deleted) const
{
  // The trash sits inside recordings/ under a name with a leading dot, which the listing of live
  // recordings skips.
  return m_folder + (deleted ? "/recordings/.trash" : "/recordings");
}

bool CSource::ReadRecording(const std::string& path, Recording& recording) const
{
  Doc doc(xmlReadFile(path.c_str(), nullptr, ParseOptions));
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!Is(root, "recording"))
  {
    Log(LogError, "cannot read the recording " + path);
    return false;
  }
  // Elements that are absent or hold no number leave the field as it was. UpdateRecording writes
  // back only the fields read here, so a new element has to be added both here and in
  // WriteRecording.
  for (const xmlNode* child = root->children; child != nullptr; child = child->next)
  {
    int64_t number = 0;
    const std::string text = Trim(Text(child));
    if (Is(child, "title"))
      recording.title = text;
    else if (Is(child, "channel"))
      recording.channel = text;
    else if (Is(child, "plot"))
      recording.plot = text;
    else if (Is(child, "genre"))
      recording.genre = text;
    else if (Is(child, "start"))
      ParseXmltvTime(text, recording.start);
    else if (Is(child, "duration") && Number(text, number))
      recording.duration = static_cast<int>(number);
    else if (Is(child, "playcount") && Number(text, number))
      recording.playCount = static_cast<int>(number);
    else if (Is(child, "lastposition") && Number(text, number))
      recording.lastPosition = static_cast<int>(number);
  }
  return true;
}

namespace
{

std::string Escaped(const std::string& text)
{
  std::string out;
  // One pass over the input, so the ampersand of an inserted "&lt;" is not escaped again: "a<b&c"
  // becomes "a&lt;b&amp;c".
  for (char c : text)
  {
    switch (c)
    {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Always UTC, in the form ParseXmltvTime reads back: 86400 gives "19700102000000 +0000".
std::string XmltvTime(int64_t seconds)
{
  const time_t value = static_cast<time_t>(seconds);
  struct tm parts
  {};
  gmtime_r(&value, &parts);
  char text[32];
  std::strftime(text, sizeof(text), "%Y%m%d%H%M%S +0000", &parts);
  return text;
}

} // namespace

bool CSource::WriteRecording(const std::string& path, const Recording& recording) const
{
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<recording>\n"
      << "  <title>" << Escaped(recording.title) << "</title>\n"
      << "  <channel>" << Escaped(recording.channel) << "</channel>\n"
      << "  <start>" << XmltvTime(recording.start) << "</start>\n"
      << "  <duration>" << recording.duration << "</duration>\n"
      << "  <plot>" << Escaped(recording.plot) << "</plot>\n"
      << "  <genre>" << Escaped(recording.genre) << "</genre>\n"
      << "  <playcount>" << recording.playCount << "</playcount>\n"
      << "  <lastposition>" << recording.lastPosition << "</lastposition>\n"
      << "</recording>\n";
  return WriteAtomically(path, out.str());
}

// The sidecars make the list: a .ts without one is not shown. A folder that cannot be opened, as
// before the first recording, gives an empty list.
std::vector<CSource::Recording> CSource::Recordings(bool deleted) const
{
  std::vector<Recording> recordings;
  const std::string folder = RecordingsFolder(deleted);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr)
    return recordings;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
  {
    const std::string name = entry->d_name;
    // Temporary names such as "x.xml.new" end differently and are passed over, and a bare ".xml"
    // is too short to count.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0 && name[0] != '.')
      names.push_back(name.substr(0, name.size() - 4));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& id : names)
  {
    Recording recording;
    recording.id = id;
    recording.deleted = deleted;
    if (ReadRecording(folder + "/" + id + ".xml", recording))
      recordings.push_back(std::move(recording));
  }
  return recordings;
}

void CSource::Fill(const Recording& recording, PVR_RECORDING_INFO& record)
{
  std::memset(&record, 0, sizeof(record));
  std::snprintf(record.strRecordingId, sizeof(record.strRecordingId), "%s", recording.id.c_str());
  std::snprintf(record.strTitle, sizeof(record.strTitle), "%s", recording.title.c_str());
  std::snprintf(record.strChannelName, sizeof(record.strChannelName), "%s",
                recording.channel.c_str());
  std::snprintf(record.strPlot, sizeof(record.strPlot), "%s", recording.plot.c_str());
  // Brings the start into what the record holds: a negative one becomes 0 and a larger one
  // 2147483647.
  const int64_t start = std::clamp<int64_t>(recording.start, 0,
                                            std::numeric_limits<int32_t>::max());
  record.recordingTime = static_cast<int32_t>(start);
  record.iDuration = recording.duration;
  record.iPlayCount = recording.playCount;
  record.iLastPlayedPosition = recording.lastPosition;
  record.iGenreType = recording.genre.empty() ? 0 : 256;
  record.bIsDeleted = recording.deleted;
}

namespace
{
// A link in a folder's place leads out of the source: nothing is moved or
// deleted through it.
bool IsLink(const std::string& path)
{
  struct stat info;
  // lstat looks at the link itself, where stat would follow it. A path that does not exist is no
  // link, so the first move to the trash goes through.
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}
} // namespace

// Moves a recording to the trash or back; the id is the file name without its ending.
bool CSource::MoveRecording(const std::string& id, bool toTrash)
{
  if (!PlainName(id))
    return false;
  const std::string from = RecordingsFolder(!toTrash), to = RecordingsFolder(toTrash);
  if (IsLink(from) || IsLink(to))
    return false;
  if (toTrash)
    ::mkdir(to.c_str(), 0755);
  // The sidecar goes first and decides the result, as the listing follows it; when this fails,
  // neither file has moved.
  if (std::rename((from + "/" + id + ".xml").c_str(), (to + "/" + id + ".xml").c_str()) != 0)
    return false;
  std::rename((from + "/" + id + ".ts").c_str(), (to + "/" + id + ".ts").c_str());
  return true;
}

bool CSource::EmptyTrash()
{
  const std::string folder = RecordingsFolder(true);
  // Both levels are checked: the trash lies below recordings/, so a link at either one would send
  // the deletes elsewhere.
  if (IsLink(folder) || IsLink(RecordingsFolder(false)))
    return false;
  for (const Recording& recording : Recordings(true))
  {
    ::unlink((folder + "/" + recording.id + ".xml").c_str());
    ::unlink((folder + "/" + recording.id + ".ts").c_str());
  }
  return true;
}

// Reads the sidecar, lets change edit the fields and writes it back whole. Live recordings are
// tried before the trash, and the first readable sidecar with that id is the one changed; false
// when there is none or the write fails.
bool CSource::UpdateRecording(const std::string& id, const std::function<void(Recording&)>& change)
{
  if (!PlainName(id))
    return false;
  for (bool deleted : {false, true})
  {
    const std::string path = RecordingsFolder(deleted) + "/" + id + ".xml";
    Recording recording;
    if (::access(path.c_str(), F_OK) != 0 || !ReadRecording(path, recording))
      continue;
    change(recording);
    return WriteRecording(path, recording);
  }
  return false;
}

} // namespace filetv
