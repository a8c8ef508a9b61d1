// Album and artist details as XML: scraper results, album.nfo and
// artist.nfo files and the library export all use this one vocabulary.
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "music/database/Album.h"
#include "music/database/Artist.h"
#include "settings/AdvancedSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const std::string& Separator()
{
  return CAdvancedSettings::GetInstance().musicItemSeparator;
}

std::string Printed(const TiXmlNode& node)
{
  TiXmlPrinter printer;
  printer.SetStreamPrinting();
  node.Accept(&printer);
  return printer.Str();
}

// An element without text leaves the value.
void ReadInt(const TiXmlNode* parent, const char* tag, int& value)
{
  const TiXmlElement* element = parent->FirstChildElement(tag);
  if (element != nullptr && element->FirstChild() != nullptr)
    value = std::atoi(element->FirstChild()->Value());
}

// The value scaled to 0..5 by the "max" attribute; a maximum below 1 (or
// none that reads) keeps the scale of 5, so nothing divides by zero.
int ReadRating(const TiXmlElement& rating)
{
  double value = 0.0;
  if (rating.FirstChild() != nullptr)
    value = std::atof(rating.FirstChild()->Value());
  if (std::isnan(value))
    value = 0.0;
  const char* maxText = rating.Attribute("max");
  if (maxText != nullptr)
  {
    const double max = std::atof(maxText);
    if (max >= 1.0)
      value *= 5.0 / max;
  }
  value = std::min(value, 5.0);
  return static_cast<int>(std::floor(value + 0.5));
}

// Thumbs read on top of the record's; prioritised, the new ones (entries
// and raw XML) go before those the record held.
void ReadThumbs(const TiXmlElement& element, CScraperUrl& thumbs, bool prioritise)
{
  const size_t before = thumbs.m_url.size();
  std::string prioritised = thumbs.m_xml;
  for (const TiXmlElement* thumb = element.FirstChildElement("thumb"); thumb != nullptr;
       thumb = thumb->NextSiblingElement("thumb"))
  {
    if (thumbs.ParseElement(thumb) && prioritise)
      prioritised = Printed(*thumb) + prioritised;
  }
  if (prioritise && before > 0 && thumbs.m_url.size() != before)
  {
    std::rotate(thumbs.m_url.begin(), thumbs.m_url.begin() + static_cast<std::ptrdiff_t>(before),
                thumbs.m_url.end());
    thumbs.m_xml = prioritised;
  }
}

// Each credit element with content, in order.
void ReadCredits(const TiXmlElement& parent, const char* tag, VECARTISTCREDITS& credits)
{
  for (const TiXmlElement* element = parent.FirstChildElement(tag); element != nullptr;
       element = element->NextSiblingElement(tag))
  {
    if (element->FirstChild() == nullptr)
      continue;
    std::string name;
    std::string id;
    std::string join;
    bool featured = false;
    XmlHelpers::GetString(element, "artist", name);
    XmlHelpers::GetString(element, "musicBrainzArtistID", id);
    XmlHelpers::GetString(element, "joinphrase", join);
    XmlHelpers::GetBoolean(element, "featuring", featured);
    CArtistCredit credit(name, id, join);
    credit.SetFeatured(featured);
    credits.push_back(std::move(credit));
  }
}

// TinyXML trims the blanks around a text when it reads it back, and those
// of a join phrase (" & ") are what separate the names; such a phrase is
// written URL-encoded, which every reader of the element decodes.
void SaveJoinPhrase(TiXmlNode* parent, const std::string& phrase)
{
  const bool padded = !phrase.empty() &&
                      (std::isspace(static_cast<unsigned char>(phrase.front())) ||
                       std::isspace(static_cast<unsigned char>(phrase.back())));
  if (!padded)
  {
    XmlHelpers::SetString(parent, "joinphrase", phrase);
    return;
  }
  std::string encoded;
  for (const char c : phrase)
  {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("-_.!~*'()", c) != nullptr)
      encoded += c;
    else
      encoded += TextUtils::Format("%%%02X", byte);
  }
  if (TiXmlNode* node = XmlHelpers::SetString(parent, "joinphrase", encoded); node != nullptr)
    node->ToElement()->SetAttribute("urlencoded", "yes");
}

void SaveCredit(TiXmlNode* parent, const char* tag, const CArtistCredit& credit)
{
  TiXmlElement element(tag);
  TiXmlNode* node = parent->InsertEndChild(element);
  if (node == nullptr)
    return;
  XmlHelpers::SetString(node, "artist", credit.GetArtist());
  XmlHelpers::SetString(node, "musicBrainzArtistID", credit.GetMusicBrainzArtistID());
  SaveJoinPhrase(node, credit.GetJoinPhrase());
  XmlHelpers::SetBoolean(node, "featuring", credit.GetFeatured());
}

// The top-level elements of a stored XML text, copied in order.
void CopyTopLevel(TiXmlNode* parent, const std::string& xml, const char* onlyTag)
{
  if (xml.empty())
    return;
  CVRINTinyXML document;
  document.Parse(xml, TIXML_ENCODING_UTF8);
  for (const TiXmlElement* element = document.FirstChildElement(); element != nullptr;
       element = element->NextSiblingElement())
  {
    if (onlyTag == nullptr || element->ValueStr() == onlyTag)
      parent->InsertEndChild(*element);
    if (onlyTag == nullptr)
      break;
  }
}

TiXmlNode* NewElement(TiXmlNode* parent, const std::string& tag)
{
  if (parent == nullptr)
    return nullptr;
  TiXmlElement element(tag.c_str());
  return parent->InsertEndChild(element);
}

} // namespace

bool CAlbum::Load(const TiXmlElement* album, bool append, bool prioritise)
{
  if (album == nullptr)
    return false;
  if (!append)
    Reset();

  const std::string& separator = Separator();
  XmlHelpers::GetString(album, "title", strAlbum);
  XmlHelpers::GetString(album, "musicBrainzAlbumID", strMusicBrainzAlbumID);
  std::vector<std::string> legacyArtists;
  XmlHelpers::GetStringArray(album, "artist", legacyArtists, prioritise, separator);
  XmlHelpers::GetStringArray(album, "genre", genre, prioritise, separator);
  XmlHelpers::GetStringArray(album, "style", styles, prioritise, separator);
  XmlHelpers::GetStringArray(album, "mood", moods, prioritise, separator);
  XmlHelpers::GetStringArray(album, "theme", themes, prioritise, separator);
  XmlHelpers::GetBoolean(album, "compilation", bCompilation);
  XmlHelpers::GetString(album, "review", strReview);
  XmlHelpers::GetString(album, "releasedate", strDateOfRelease);
  XmlHelpers::GetString(album, "label", strLabel);
  XmlHelpers::GetString(album, "type", strType);

  ReadInt(album, "year", iYear);
  if (const TiXmlElement* rating = album->FirstChildElement("rating"); rating != nullptr)
    iRating = ReadRating(*rating);

  ReadThumbs(*album, thumbURL, prioritise);

  if (album->FirstChildElement("albumArtistCredits") != nullptr)
  {
    artistCredits.clear();
    ReadCredits(*album, "albumArtistCredits", artistCredits);
  }
  if (artistCredits.empty())
  {
    for (size_t i = 0; i < legacyArtists.size(); ++i)
      artistCredits.emplace_back(legacyArtists[i], "",
                                 i + 1 < legacyArtists.size() ? separator : "");
  }

  if (album->FirstChildElement("track") != nullptr)
  {
    infoSongs.clear();
    bool fromZero = false;
    for (const TiXmlElement* track = album->FirstChildElement("track"); track != nullptr;
         track = track->NextSiblingElement("track"))
    {
      if (track->FirstChild() == nullptr)
        continue;
      CSong song;
      ReadCredits(*track, "songArtistCredits", song.artistCredits);
      XmlHelpers::GetString(track, "musicBrainzTrackID", song.strMusicBrainzTrackID);
      song.iTrack = 0;
      ReadInt(track, "position", song.iTrack);
      XmlHelpers::GetString(track, "title", song.strTitle);
      std::string duration;
      if (XmlHelpers::GetString(track, "duration", duration))
        song.iDuration = TextUtils::TimeStringToSeconds(duration);
      // Positions counted from 0 become counted from 1.
      if (song.iTrack == 0)
        fromZero = true;
      if (fromZero)
        ++song.iTrack;
      infoSongs.push_back(std::move(song));
    }
  }

  std::string releaseTypeText;
  releaseType = XmlHelpers::GetString(album, "releasetype", releaseTypeText)
                    ? ReleaseTypeFromString(releaseTypeText)
                    : Album;
  return true;
}

bool CAlbum::Save(TiXmlNode* parent, const std::string& tag, const std::string& path) const
{
  TiXmlNode* album = NewElement(parent, tag);
  if (album == nullptr)
    return false;

  XmlHelpers::SetString(album, "title", strAlbum);
  XmlHelpers::SetString(album, "musicBrainzAlbumID", strMusicBrainzAlbumID);
  for (const CArtistCredit& credit : artistCredits)
    XmlHelpers::SetString(album, "artist", credit.GetArtist());
  XmlHelpers::SetStringArray(album, "genre", genre);
  XmlHelpers::SetStringArray(album, "style", styles);
  XmlHelpers::SetStringArray(album, "mood", moods);
  XmlHelpers::SetStringArray(album, "theme", themes);
  XmlHelpers::SetBoolean(album, "compilation", bCompilation);
  XmlHelpers::SetString(album, "review", strReview);
  XmlHelpers::SetString(album, "type", strType);
  XmlHelpers::SetString(album, "releasedate", strDateOfRelease);
  XmlHelpers::SetString(album, "label", strLabel);
  CopyTopLevel(album, thumbURL.m_xml, "thumb");
  XmlHelpers::SetString(album, "path", path);
  XmlHelpers::SetInt(album, "rating", iRating);
  XmlHelpers::SetInt(album, "year", iYear);
  for (const CArtistCredit& credit : artistCredits)
    SaveCredit(album, "albumArtistCredits", credit);
  for (const CSong& song : infoSongs)
  {
    TiXmlNode* track = NewElement(album, "track");
    if (track == nullptr)
      continue;
    for (const CArtistCredit& credit : song.artistCredits)
      SaveCredit(track, "songArtistCredits", credit);
    XmlHelpers::SetString(track, "musicBrainzTrackID", song.strMusicBrainzTrackID);
    XmlHelpers::SetString(track, "title", song.strTitle);
    XmlHelpers::SetInt(track, "position", song.iTrack);
    XmlHelpers::SetString(track, "duration",
                          TextUtils::SecondsToTimeString(song.iDuration, TimeFormat::Automatic));
  }
  XmlHelpers::SetString(album, "releasetype", GetReleaseType());
  return true;
}

bool CArtist::Load(const TiXmlElement* artist, bool append, bool prioritise)
{
  if (artist == nullptr)
    return false;
  if (!append)
    Reset();

  const std::string& separator = Separator();
  XmlHelpers::GetString(artist, "name", strArtist);
  XmlHelpers::GetString(artist, "musicBrainzArtistID", strMusicBrainzArtistID);
  XmlHelpers::GetStringArray(artist, "genre", genre, prioritise, separator);
  XmlHelpers::GetStringArray(artist, "style", styles, prioritise, separator);
  XmlHelpers::GetStringArray(artist, "mood", moods, prioritise, separator);
  XmlHelpers::GetStringArray(artist, "yearsactive", yearsActive, prioritise, separator);
  XmlHelpers::GetStringArray(artist, "instruments", instruments, prioritise, separator);
  XmlHelpers::GetString(artist, "born", strBorn);
  XmlHelpers::GetString(artist, "formed", strFormed);
  XmlHelpers::GetString(artist, "biography", strBiography);
  XmlHelpers::GetString(artist, "died", strDied);
  XmlHelpers::GetString(artist, "disbanded", strDisbanded);

  ReadThumbs(*artist, thumbURL, prioritise);

  for (const TiXmlElement* album = artist->FirstChildElement("album"); album != nullptr;
       album = album->NextSiblingElement("album"))
  {
    const TiXmlElement* title = album->FirstChildElement("title");
    if (title == nullptr || title->FirstChild() == nullptr)
      continue;
    std::string year;
    if (const TiXmlElement* yearElement = album->FirstChildElement("year");
        yearElement != nullptr && yearElement->FirstChild() != nullptr)
      year = yearElement->FirstChild()->ValueStr();
    discography.emplace_back(title->FirstChild()->ValueStr(), year);
  }

  if (const TiXmlElement* fanartElement = artist->FirstChildElement("fanart");
      fanartElement != nullptr)
  {
    const std::string printed = Printed(*fanartElement);
    fanart.m_xml = prioritise ? printed + fanart.m_xml : fanart.m_xml + printed;
    fanart.Unpack();
  }
  return true;
}

bool CArtist::Save(TiXmlNode* parent, const std::string& tag, const std::string& path) const
{
  TiXmlNode* artist = NewElement(parent, tag);
  if (artist == nullptr)
    return false;

  XmlHelpers::SetString(artist, "name", strArtist);
  XmlHelpers::SetString(artist, "musicBrainzArtistID", strMusicBrainzArtistID);
  XmlHelpers::SetStringArray(artist, "genre", genre);
  XmlHelpers::SetStringArray(artist, "style", styles);
  XmlHelpers::SetStringArray(artist, "mood", moods);
  XmlHelpers::SetStringArray(artist, "yearsactive", yearsActive);
  XmlHelpers::SetStringArray(artist, "instruments", instruments);
  XmlHelpers::SetString(artist, "born", strBorn);
  XmlHelpers::SetString(artist, "formed", strFormed);
  XmlHelpers::SetString(artist, "biography", strBiography);
  XmlHelpers::SetString(artist, "died", strDied);
  XmlHelpers::SetString(artist, "disbanded", strDisbanded);
  CopyTopLevel(artist, thumbURL.m_xml, "thumb");
  XmlHelpers::SetString(artist, "path", path);
  CopyTopLevel(artist, fanart.m_xml, nullptr);
  for (const auto& [title, year] : discography)
  {
    TiXmlNode* album = NewElement(artist, "album");
    if (album == nullptr)
      continue;
    XmlHelpers::SetString(album, "title", title);
    XmlHelpers::SetString(album, "year", year);
  }
  return true;
}
