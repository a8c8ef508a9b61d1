#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class POEntryType : int
{
  NumericId = 0, // msgctxt "#<number>": a string id of the program
  Msgid = 1, // an ordinary entry
  MsgidPlural = 2, // an entry with a msgid_plural line
};

// One string of an entry: where its first line starts in the entry's content,
// and its unescaped text once parsed.
struct POString
{
  size_t Pos = 0;
  std::string Str;
};

// A reader of the PO files the program ships: the whole file is held as one
// text, entries (blocks ended by an empty line) are found and typed by
// substring searches, and an entry's strings are parsed only when asked for.
// Not a full gettext parser.
//
// Usage: LoadFile, then GetNextEntry in a loop, calling ParseEntry for the
// entries kept.
class CPODocument
{
public:
  CPODocument();

  // False without a log line when the file does not exist.
  bool LoadFile(const std::string& pofilename);
  // To the next entry with a msgid line; false at the end.
  bool GetNextEntry();
  // isSourceLanguage: only the msgid of a numeric entry is read. Strings not
  // read are empty; so is the msgctxt of a numeric entry, whose id stands for it.
  void ParseEntry(bool isSourceLanguage);

  POEntryType GetEntryType() const { return m_Entry.Type; }
  int GetEntryID() const { return m_Entry.xID; }
  const std::string& GetMsgctxt() const { return m_Entry.msgCtxt.Str; }
  const std::string& GetMsgid() const { return m_Entry.msgID.Str; }
  const std::string& GetMsgstr() const { return m_Entry.msgStr.Str; }
  // "" beyond the forms read.
  const std::string& GetPlurMsgstr(size_t plural) const;

private:
  bool FindLineStart(const std::string& strToFind, size_t& FoundPos) const;
  bool ReadStringLine(POString& line) const;
  void ParseNumericId();
  void UnescapeString(const std::string& source, std::string& target) const;
  void ConvertLineEnds(const std::string& filename);

  std::string m_strBuffer;
  size_t m_POfilelength = 0;
  size_t m_nextEntryPos = 0;
  size_t m_CursorPos = 0;

  struct CPOEntry
  {
    POEntryType Type = POEntryType::Msgid;
    int xID = 0;
    size_t xIDPos = 0;
    std::string Content;
    POString msgCtxt;
    POString msgID;
    POString msgStr;
    std::vector<POString> msgStrPlural;
  };

  CPOEntry m_Entry;
};
