/*
 * Holds the text, flags and info lists decoded from a radio station's data stream, for one thread
 * to write while others read. Most text passes through Prepared, which trims, optionally converts
 * and shortens it, and then through Write, which stores it under the lock. The Keyed table ties
 * serialised names to fields and drives Serialize, SetField and GetField, whereas Archive has its
 * own fixed order. The mutex is not recursive, so a method that holds it must not call another one
 * that locks.
 */
#include "pvr/channels/PVRRadioRDSInfoTag.h"

#include "core/Archive.h"
#include "core/CharsetConverter.h"
#include "core/Variant.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace PVR
{
namespace
{

// Strips all leading white space, but at the end only spaces and line breaks. Text made up of
// white space alone becomes empty.
std::string Cleaned(const std::string& text)
{
  size_t begin = 0;
  // The cast matters: bytes of a multi-byte character can be negative as plain char, and isspace
  // is undefined for such values.
  while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])))
    ++begin;
  size_t end = text.size();
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\n' || text[end - 1] == '\r'))
    --end;
  return text.substr(begin, end - begin);
}

// Cuts before the first character past the limit; a cut before a byte that
// does not continue a sequence never splits a UTF-8 character.
void Bound(std::string& text)
{
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i)
  {
    // Bytes of the form 10xxxxxx continue a character and are not counted. With a limit of 3,
    // "añbc" (5 bytes) counts a, ñ and b, reaches 4 at byte index 4 and is cut there to "añb".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      continue;
    if (++characters > CPVRRadioRDSInfoTag::MaxTextCharacters)
    {
      text.resize(i);
      return;
    }
  }
}

// The order matters: Bound recognises characters by their UTF-8 bytes, so conversion has to come
// before the cut.
std::string Prepared(const std::string& text, bool convert)
{
  std::string result = Cleaned(text);
  if (convert)
    CCharsetConverter::UnknownToUtf8(result);
  Bound(result);
  return result;
}

// One row of the Keyed table: the serialised name, the member it stands for, and whether incoming
// text is converted to UTF-8. The convert value must agree with the one the field's own setter
// passes, or SetField and the setter would store different text.
struct KeyedField
{
  const char* key;
  std::string CPVRRadioRDSInfoTag::Fields::*field;
  bool convert;
};

} // namespace

// In the order the serialised form lists them.
static const KeyedField Keyed[] = {
    {"strLanguage", &CPVRRadioRDSInfoTag::Fields::language, false},
    {"strCountry", &CPVRRadioRDSInfoTag::Fields::country, false},
    {"strTitle", &CPVRRadioRDSInfoTag::Fields::title, false},
    {"strBand", &CPVRRadioRDSInfoTag::Fields::band, true},
    {"strArtist", &CPVRRadioRDSInfoTag::Fields::artist, false},
    {"strComposer", &CPVRRadioRDSInfoTag::Fields::composer, true},
    {"strConductor", &CPVRRadioRDSInfoTag::Fields::conductor, true},
    {"strAlbum", &CPVRRadioRDSInfoTag::Fields::album, true},
    {"strProgStation", &CPVRRadioRDSInfoTag::Fields::progStation, true},
    {"strProgStyle", &CPVRRadioRDSInfoTag::Fields::progStyle, true},
    {"strProgHost", &CPVRRadioRDSInfoTag::Fields::progHost, true},
    {"strProgWebsite", &CPVRRadioRDSInfoTag::Fields::progWebsite, true},
    {"strProgNow", &CPVRRadioRDSInfoTag::Fields::progNow, true},
    {"strProgNext", &CPVRRadioRDSInfoTag::Fields::progNext, true},
    {"strPhoneHotline", &CPVRRadioRDSInfoTag::Fields::phoneHotline, true},
    {"strEMailHotline", &CPVRRadioRDSInfoTag::Fields::emailHotline, true},
    {"strPhoneStudio", &CPVRRadioRDSInfoTag::Fields::phoneStudio, true},
    {"strEMailStudio", &CPVRRadioRDSInfoTag::Fields::emailStudio, true},
    {"strSMSStudio", &CPVRRadioRDSInfoTag::Fields::smsStudio, true},
};

std::shared_ptr<CPVRRadioRDSInfoTag> CPVRRadioRDSInfoTag::CreateDefaultTag()
{
  return std::make_shared<CPVRRadioRDSInfoTag>();
}

// Stores or loads through the same sequence of fields, so both directions stay in step. The
// archive holds no names: adding, removing or moving a field changes the layout, and data stored
// earlier would be read into the wrong fields. Loaded text goes straight into the fields without
// passing through Prepared.
void CPVRRadioRDSInfoTag::Archive(CArchive& ar)
{
  std::lock_guard<std::mutex> lock(m_lock);
  Fields& f = m_fields;
  std::string* texts[] = {&f.language, &f.country,  &f.title,     &f.band,
                          &f.artist,   &f.composer, &f.conductor, &f.album};
  std::string* programme[] = {&f.progStation, &f.progStyle, &f.progHost};
  std::string* contact[] = {&f.progWebsite,  &f.progNow,      &f.progNext,
                            &f.phoneHotline, &f.emailHotline, &f.phoneStudio,
                            &f.emailStudio,  &f.smsStudio,    &f.radioStyle};
  // The direction is asked of the archive for each field, so one list serves storing and loading.
  auto each = [&ar](std::string* const* fields, size_t count) {
    for (size_t i = 0; i < count; ++i)
    {
      if (ar.IsStoring())
        ar << *fields[i];
      else
        ar >> *fields[i];
    }
  };
  // The track number sits between the album and the programme fields, which is why the strings are
  // split into separate arrays.
  each(texts, std::size(texts));
  if (ar.IsStoring())
    ar << f.albumTrackNumber;
  else
    ar >> f.albumTrackNumber;
  each(programme, std::size(programme));
  each(contact, std::size(contact));
}

void CPVRRadioRDSInfoTag::Serialize(CVariant& value) const
{
  std::lock_guard<std::mutex> lock(m_lock);
  for (const KeyedField& keyed : Keyed)
  {
    value[keyed.key] = m_fields.*keyed.field;
    // The track number is an int and cannot be a row of the string table, so it is added when the
    // album's row comes up.
    if (keyed.field == &Fields::album)
      value["iAlbumTracknumber"] = m_fields.albumTrackNumber;
  }
  value["strRadioStyle"] = m_fields.radioStyle;
}

// Resets what belongs to one song and leaves station, programme and contact data in place. One
// lock covers all of it, so a reader never sees a half-cleared song.
void CPVRRadioRDSInfoTag::ClearSongFields()
{
  std::lock_guard<std::mutex> lock(m_lock);
  for (Field field : {&Fields::title, &Fields::band, &Fields::artist, &Fields::composer,
                      &Fields::conductor, &Fields::album})
    (m_fields.*field).clear();
  m_fields.albumTrackNumber = 0;
}

// The text is prepared before the lock is taken, so readers do not wait for the conversion.
void CPVRRadioRDSInfoTag::Write(Field field, const std::string& text, bool convert)
{
  std::string prepared = Prepared(text, convert);
  std::lock_guard<std::mutex> lock(m_lock);
  m_fields.*field = std::move(prepared);
}

// Returns a copy made under the lock; a reference could change while the caller reads it.
std::string CPVRRadioRDSInfoTag::Read(Field field) const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_fields.*field;
}

// Language, country, title and artist are stored without charset conversion, though they are still
// trimmed and shortened.
void CPVRRadioRDSInfoTag::SetLanguage(const std::string& text)
{
  Write(&Fields::language, text, false);
}
void CPVRRadioRDSInfoTag::SetCountry(const std::string& text)
{
  Write(&Fields::country, text, false);
}
void CPVRRadioRDSInfoTag::SetTitle(const std::string& text)
{
  Write(&Fields::title, text, false);
}
void CPVRRadioRDSInfoTag::SetArtist(const std::string& text)
{
  Write(&Fields::artist, text, false);
}
// From here on the setters have the text converted to UTF-8, except for SetRadioStyle.
void CPVRRadioRDSInfoTag::SetBand(const std::string& text)
{
  Write(&Fields::band, text, true);
}
void CPVRRadioRDSInfoTag::SetComposer(const std::string& text)
{
  Write(&Fields::composer, text, true);
}
void CPVRRadioRDSInfoTag::SetConductor(const std::string& text)
{
  Write(&Fields::conductor, text, true);
}
void CPVRRadioRDSInfoTag::SetAlbum(const std::string& text)
{
  Write(&Fields::album, text, true);
}
// The comment has no row in Keyed and no place in Archive, so the serialised form, the archive and
// SetField do not carry it.
void CPVRRadioRDSInfoTag::SetComment(const std::string& text)
{
  Write(&Fields::comment, text, true);
}
void CPVRRadioRDSInfoTag::SetProgStation(const std::string& text)
{
  Write(&Fields::progStation, text, true);
}
void CPVRRadioRDSInfoTag::SetProgHost(const std::string& text)
{
  Write(&Fields::progHost, text, true);
}
void CPVRRadioRDSInfoTag::SetProgStyle(const std::string& text)
{
  Write(&Fields::progStyle, text, true);
}
void CPVRRadioRDSInfoTag::SetProgWebsite(const std::string& text)
{
  Write(&Fields::progWebsite, text, true);
}
void CPVRRadioRDSInfoTag::SetProgNow(const std::string& text)
{
  Write(&Fields::progNow, text, true);
}
void CPVRRadioRDSInfoTag::SetProgNext(const std::string& text)
{
  Write(&Fields::progNext, text, true);
}
void CPVRRadioRDSInfoTag::SetPhoneHotline(const std::string& text)
{
  Write(&Fields::phoneHotline, text, true);
}
void CPVRRadioRDSInfoTag::SetEMailHotline(const std::string& text)
{
  Write(&Fields::emailHotline, text, true);
}
void CPVRRadioRDSInfoTag::SetPhoneStudio(const std::string& text)
{
  Write(&Fields::phoneStudio, text, true);
}
void CPVRRadioRDSInfoTag::SetEMailStudio(const std::string& text)
{
  Write(&Fields::emailStudio, text, true);
}
void CPVRRadioRDSInfoTag::SetSMSStudio(const std::string& text)
{
  Write(&Fields::smsStudio, text, true);
}

// Only the length is limited: the style is neither trimmed nor converted, which is why it bypasses
// Write.
void CPVRRadioRDSInfoTag::SetRadioStyle(const std::string& style)
{
  std::string bounded = style;
  Bound(bounded);
  std::lock_guard<std::mutex> lock(m_lock);
  m_fields.radioStyle = std::move(bounded);
}

void CPVRRadioRDSInfoTag::SetAlbumTrackNumber(int number)
{
  std::lock_guard<std::mutex> lock(m_lock);
  m_fields.albumTrackNumber = number;
}

// This flag and the two radio text flags below are live state; Archive and Serialize leave them
// out.
void CPVRRadioRDSInfoTag::SetSpeechActive(bool speech)
{
  std::lock_guard<std::mutex> lock(m_lock);
  m_fields.speech = speech;
}

void CPVRRadioRDSInfoTag::SetPlayingRadioText(bool present)
{
  std::lock_guard<std::mutex> lock(m_lock);
  m_fields.radioText = present;
}

void CPVRRadioRDSInfoTag::SetPlayingRadioTextPlus(bool present)
{
  std::lock_guard<std::mutex> lock(m_lock);
  m_fields.radioTextPlus = present;
}

int CPVRRadioRDSInfoTag::GetAlbumTrackNumber() const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_fields.albumTrackNumber;
}

bool CPVRRadioRDSInfoTag::IsSpeechActive() const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_fields.speech;
}

bool CPVRRadioRDSInfoTag::IsPlayingRadioText() const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_fields.radioText;
}

bool CPVRRadioRDSInfoTag::IsPlayingRadioTextPlus() const
{
  std::lock_guard<std::mutex> lock(m_lock);
  return m_fields.radioTextPlus;
}

// Sets a text field by its serialised name, with the same preparation as its own setter. Unknown
// keys are ignored, and so is "iAlbumTracknumber", which is not a text field.
void CPVRRadioRDSInfoTag::SetField(const std::string& key, const std::string& value)
{
  // The style has no row in Keyed because it is stored without trimming or conversion.
  // SetRadioStyle takes the lock itself, so none may be held here.
  if (key == "strRadioStyle")
  {
    SetRadioStyle(value);
    return;
  }
  for (const KeyedField& keyed : Keyed)
  {
    if (key == keyed.key)
    {
      Write(keyed.field, value, keyed.convert);
      return;
    }
  }
}

// An unknown key gives the same empty string as a field that is not set.
std::string CPVRRadioRDSInfoTag::GetField(const std::string& key) const
{
  if (key == "strRadioStyle")
    return GetRadioStyle();
  for (const KeyedField& keyed : Keyed)
  {
    if (key == keyed.key)
      return Read(keyed.field);
  }
  return "";
}

// Adds an entry to one of the info lists and announces the change. A list holds at most
// MaxListEntries; when it is full, the oldest entry makes room. With a limit of 3, news a, b, c
// plus d becomes b, c, d, while another list c, b, a becomes d, c, b.
void CPVRRadioRDSInfoTag::Add(InfoList list, const std::string& text)
{
  std::string entry = Prepared(text, true);
  {
    // The lock ends with this block, before the notification goes out, so a receiver that reads
    // the tag cannot block on it.
    std::lock_guard<std::mutex> lock(m_lock);
    std::deque<std::string>& entries = m_lists[static_cast<size_t>(list)];
    // Stored entries are already prepared, so the prepared text is what must be compared. A
    // repeated entry keeps its old place and causes no notification.
    if (std::find(entries.begin(), entries.end(), entry) != entries.end())
      return;
    // News reads oldest first, every other list newest first.
    const bool news = list == InfoList::News;
    if (entries.size() >= MaxListEntries)
    {
      if (news)
        entries.pop_front();
      else
        entries.pop_back();
    }
    if (news)
      entries.push_back(std::move(entry));
    else
      entries.push_front(std::move(entry));
  }
  // Queued for the GUI thread: the decoder never waits for a window.
  GetServices<RadioDataServices>()->notifyRadioDataChanged();
}

// Puts each entry on its own line in list order, with a line break after the last one too. An
// empty list gives an empty string.
std::string CPVRRadioRDSInfoTag::Joined(InfoList list) const
{
  std::lock_guard<std::mutex> lock(m_lock);
  std::string joined;
  for (const std::string& entry : m_lists[static_cast<size_t>(list)])
    joined += entry + "\n";
  return joined;
}

} // namespace PVR
