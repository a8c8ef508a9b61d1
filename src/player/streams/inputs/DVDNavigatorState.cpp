/*
 * Converts a DVDNavigatorStateRecord to a "navstate" XML text and back. Writing builds the element
 * tree from the inside out and leaves out main registers that are zero. Reading checks size,
 * nesting and root name before it touches the record, then fills just the fields it finds, so a
 * round trip gives back the same state only in a record that starts out zeroed. Register values
 * are hexadecimal text with a "0x" prefix, positions and times are decimal.
 */
#include "player/streams/inputs/DVDNavigatorState.h"

#include "core/VRINTinyXML.h"

#include <cstdio>
#include <sstream>

namespace
{

// A full state is some 5 KB and five levels deep (navstate, registers,
// gprm, time, tv_sec); anything much beyond is not one.
constexpr size_t MaxDocumentSize = 64 * 1024;
constexpr int MaxDocumentDepth = 8;

// The format is used as it stands, so it needs exactly one conversion, and that one has to take an
// unsigned int. Text beyond 31 characters is cut off.
std::string Format(const char* format, unsigned int value)
{
  char text[32];
  snprintf(text, sizeof(text), format, value);
  return text;
}

std::string FormatInt(long value)
{
  return std::to_string(value);
}

// InsertEndChild stores a copy, so an element has to be complete before it is inserted: what is
// added to it afterwards does not reach the parent.
void AddText(TiXmlNode& parent, const char* name, const std::string& text)
{
  TiXmlElement element(name);
  element.InsertEndChild(TiXmlText(text));
  parent.InsertEndChild(element);
}

void AddRegister(TiXmlNode& parent, const char* name, int index, uint16_t value)
{
  TiXmlElement element(name);
  element.SetAttribute("index", index);
  AddText(element, "value", Format("0x%hx", value));
  parent.InsertEndChild(element);
}

// The text of the first child element of that name, or null.
const char* ChildText(const TiXmlNode* parent, const char* name)
{
  if (!parent)
    return nullptr;
  const TiXmlElement* child = parent->FirstChildElement(name);
  return child ? child->GetText() : nullptr;
}

// Leaves the field alone when the element is missing, empty or does not start with a number, which
// is how a partial document keeps the caller's values.
void ReadInt(const TiXmlNode* parent, const char* name, int32_t& field)
{
  const char* text = ChildText(parent, name);
  int value = 0;
  if (text && sscanf(text, "%d", &value) == 1)
    field = value;
}

// The "0x" prefix is required: "0x1f" sets 31, while "31" leaves the register as it was.
void ReadRegister(const TiXmlElement* element, uint16_t& field)
{
  const char* text = ChildText(element, "value");
  unsigned short value = 0;
  if (text && sscanf(text, "0x%hx", &value) == 1)
    field = value;
}

// The index attribute is shared by every register element: one without it
// writes to the register of the element before.
void UpdateIndex(const TiXmlElement* element, int& index)
{
  const char* text = element->Attribute("index");
  int value = 0;
  if (text && sscanf(text, "%d", &value) == 1)
    index = value;
}

// Counts element nesting on the raw text, so a hostile document never reaches
// the recursive parser.
bool NestsDeeperThan(const std::string& xml, int limit)
{
  int depth = 0;
  for (size_t i = 0; i < xml.size(); ++i)
  {
    if (xml[i] != '<' || i + 1 >= xml.size())
      continue;
    const char next = xml[i + 1];
    if (next == '/')
    {
      --depth;
      continue;
    }
    if (next == '?' || next == '!')
      continue;
    const size_t end = xml.find('>', i);
    if (end == std::string::npos)
      return false;
    // A tag ending in "/>" opens no level. With a limit of 8 the ninth level ends the count.
    if (xml[end - 1] != '/' && ++depth > limit)
      return true;
    i = end;
  }
  return false;
}

} // namespace

bool GetNavigatorStateXml(std::string& out, const DVDNavigatorStateRecord& state)
{
  TiXmlElement root("navstate");
  root.SetAttribute("version", 1);

  TiXmlElement registers("registers");
  for (int i = 0; i < 24; ++i)
  {
    if (state.sprm[i])
      AddRegister(registers, "sprm", i, state.sprm[i]);
  }
  for (int i = 0; i < 16; ++i)
  {
    // A register of value 0 is still written when its mode or time is set, or those would be lost.
    if (!state.gprm[i] && !state.gprmMode[i] && !state.gprmTimeSec[i] && !state.gprmTimeUsec[i])
      continue;
    TiXmlElement gprm("gprm");
    gprm.SetAttribute("index", i);
    AddText(gprm, "value", Format("0x%hx", state.gprm[i]));
    // The mode byte is written raw after "0x": stored states depend on it,
    // and mode 0 ends the text there.
    char mode[8];
    snprintf(mode, sizeof(mode), "0x%c", static_cast<char>(state.gprmMode[i]));
    AddText(gprm, "mode", mode);
    TiXmlElement time("time");
    AddText(time, "tv_sec", FormatInt(state.gprmTimeSec[i]));
    AddText(time, "tv_usec", FormatInt(state.gprmTimeUsec[i]));
    gprm.InsertEndChild(time);
    registers.InsertEndChild(gprm);
  }
  root.InsertEndChild(registers);

  AddText(root, "domain", FormatInt(state.domain));
  AddText(root, "vtsn", FormatInt(state.vtsn));
  AddText(root, "pgcn", FormatInt(state.pgcn));
  AddText(root, "pgn", FormatInt(state.pgn));
  AddText(root, "celln", FormatInt(state.celln));
  AddText(root, "cell_restart", FormatInt(state.cellRestart));
  AddText(root, "blockn", FormatInt(state.blockn));

  TiXmlElement rsm("rsm");
  AddText(rsm, "vtsn", FormatInt(state.rsmVtsn));
  AddText(rsm, "blockn", FormatInt(state.rsmBlockn));
  AddText(rsm, "pgcn", FormatInt(state.rsmPgcn));
  AddText(rsm, "celln", FormatInt(state.rsmCelln));
  TiXmlElement rsmRegisters("registers");
  for (int i = 0; i < 5; ++i)
    AddRegister(rsmRegisters, "sprm", i, state.rsmSprm[i]);
  rsm.InsertEndChild(rsmRegisters);
  root.InsertEndChild(rsm);

  TiXmlDocument document;
  document.InsertEndChild(root);
  std::stringstream stream;
  stream << document;
  out = stream.str();
  return true;
}

bool SetNavigatorStateXml(DVDNavigatorStateRecord& state, const std::string& xml)
{
  // Each refusal comes before the first write, so a false result leaves the record as it was.
  // Testing the size first also bounds the scan for nesting.
  if (xml.size() > MaxDocumentSize || NestsDeeperThan(xml, MaxDocumentDepth))
    return false;

  CVRINTinyXML document;
  if (!document.Parse(xml, TIXML_ENCODING_UNKNOWN))
    return false;
  const TiXmlElement* root = document.FirstChildElement();
  if (!root || root->ValueStr() != "navstate")
    return false;

  // One index runs through all three register loops, so an rsm sprm without the attribute takes
  // the last number read, even one from a gprm.
  int index = 0;
  if (const TiXmlElement* registers = root->FirstChildElement("registers"))
  {
    for (const TiXmlElement* sprm = registers->FirstChildElement("sprm"); sprm;
         sprm = sprm->NextSiblingElement("sprm"))
    {
      UpdateIndex(sprm, index);
      // The cast tests both ends at once: -1 becomes 4294967295 and is skipped just as 24 is.
      if (static_cast<unsigned int>(index) < 24)
        ReadRegister(sprm, state.sprm[index]);
    }
    for (const TiXmlElement* gprm = registers->FirstChildElement("gprm"); gprm;
         gprm = gprm->NextSiblingElement("gprm"))
    {
      UpdateIndex(gprm, index);
      if (static_cast<unsigned int>(index) >= 16)
        continue;
      ReadRegister(gprm, state.gprm[index]);
      char mode = 0;
      const char* modeText = ChildText(gprm, "mode");
      // For mode 0 the text ends after "0x", so nothing is read and the record keeps the mode it
      // had.
      if (modeText && sscanf(modeText, "0x%c", &mode) == 1)
        state.gprmMode[index] = static_cast<uint8_t>(mode);
      // Without a time element this is null, which ChildText accepts, and both time fields stay as
      // they are.
      const TiXmlElement* time = gprm->FirstChildElement("time");
      ReadInt(time, "tv_sec", state.gprmTimeSec[index]);
      ReadInt(time, "tv_usec", state.gprmTimeUsec[index]);
    }
  }

  ReadInt(root, "domain", state.domain);
  ReadInt(root, "vtsn", state.vtsn);
  ReadInt(root, "pgcn", state.pgcn);
  ReadInt(root, "pgn", state.pgn);
  ReadInt(root, "celln", state.celln);
  ReadInt(root, "cell_restart", state.cellRestart);
  ReadInt(root, "blockn", state.blockn);

  if (const TiXmlElement* rsm = root->FirstChildElement("rsm"))
  {
    ReadInt(rsm, "vtsn", state.rsmVtsn);
    ReadInt(rsm, "blockn", state.rsmBlockn);
    ReadInt(rsm, "pgcn", state.rsmPgcn);
    ReadInt(rsm, "celln", state.rsmCelln);
    if (const TiXmlElement* registers = rsm->FirstChildElement("registers"))
    {
      for (const TiXmlElement* sprm = registers->FirstChildElement("sprm"); sprm;
           sprm = sprm->NextSiblingElement("sprm"))
      {
        UpdateIndex(sprm, index);
        if (static_cast<unsigned int>(index) < 5)
          ReadRegister(sprm, state.rsmSprm[index]);
      }
    }
  }
  return true;
}
