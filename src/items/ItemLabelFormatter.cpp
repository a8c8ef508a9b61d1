#include "items/ItemLabelFormatter.h"

#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "items/FileItem.h"
#include "items/ItemLabelFormatterServices.h"
#include "items/MusicTagServices.h"
#include "paths/PathUtils.h"

namespace
{

#define MASK_CHARS "NSATBGYFLDIJRCKMEPHZOQUVXWadprt"

// Inside a bracket group "%%", "%]" and "%[" are text.
constexpr const char* BracketPattern = "(^|[^%])\\[(([^%]|%%|%\\]|%\\[)*)%([" MASK_CHARS
                                       "])(([^%]|%%|%\\]|%\\[)*)\\]";
constexpr const char* CodePattern = "%([" MASK_CHARS "])";

#undef MASK_CHARS

std::string TitleFromPath(const CFileItem& item)
{
  // Archives and playlists listed as folders are taken as folders here: the
  // item cannot tell them apart yet.
  return GetServices<ItemLabelFormatterServices>()->getTitleFromPath(item.GetPath(),
                                                                     item.m_bIsFolder);
}

// Appends the content of a code from the item's music tag, else from its
// own fields. The codes that read the video and picture tags have none
// until items carry those tags.
void AppendContentOf(char code, const CFileItem& item, const MusicTagServices& tags,
                     std::string& text)
{
  if (item.HasMusicInfoTag())
  {
    const size_t before = text.size();
    tags.labelContent(*item.GetMusicInfoTag(), code, text);
    if (text.size() > before)
      return;
  }
  switch (code)
  {
    case 'F':
      text += TitleFromPath(item);
      break;
    case 'L':
      if (item.GetLabel() == PathUtils::GetFileName(item.GetPath()))
        text += TitleFromPath(item);
      else
        text += item.GetLabel();
      break;
    case 'D':
      // The tags' duration comes first; the size stands in for it.
      if (item.m_dwSize > 0)
        text += TextUtils::SizeToString(item.m_dwSize);
      break;
    case 'I':
      if ((item.m_bIsFolder && item.m_dwSize != 0) || item.m_dwSize >= 0)
        text += TextUtils::SizeToString(item.m_dwSize);
      break;
    case 'J':
      if (item.m_dateTime.IsValid())
        text += item.m_dateTime.GetAsLocalizedDate();
      break;
    case 'C':
      text += std::to_string(item.m_iprogramCount);
      break;
    case 'K':
      text += item.GetTitle();
      break;
    case 'Q':
      if (item.m_dateTime.IsValid())
        text += item.m_dateTime.GetAsLocalizedTime("", false);
      break;
    case 'X':
      // Streams keep their bit rate in the size.
      if (!item.m_bIsFolder && item.m_dwSize != 0)
      {
        text += std::to_string(item.m_dwSize);
        text += " kbps";
      }
      break;
    case 'd':
      if (item.m_dateTime.IsValid())
        text += item.m_dateTime.GetAsLocalizedDateTime(false, true);
      break;
    default:
      break;
  }
}

// The text a listing's labels are composed in: one buffer a thread, so a
// label costs no temporary texts. A label made while another is being made
// (a code's content that labels an item) gets a buffer of its own.
class CLabelBuffer
{
public:
  CLabelBuffer() : m_held(!t_inUse), m_text(m_held ? t_buffer : m_own)
  {
    t_inUse = true;
    m_text.clear();
  }
  ~CLabelBuffer()
  {
    if (m_held)
      t_inUse = false;
  }
  CLabelBuffer(const CLabelBuffer&) = delete;
  CLabelBuffer& operator=(const CLabelBuffer&) = delete;

  std::string& Text() { return m_text; }

private:
  static thread_local std::string t_buffer;
  static thread_local bool t_inUse;
  const bool m_held;
  std::string m_own;
  std::string& m_text;
};

thread_local std::string CLabelBuffer::t_buffer;
thread_local bool CLabelBuffer::t_inUse = false;

const std::vector<std::string> NoTexts;
const std::vector<CMaskPart> NoParts;

} // namespace

CItemLabelFormatter::CItemLabelFormatter(const std::string& mask, const std::string& mask2)
{
  AssembleMask(0, mask);
  AssembleMask(1, mask2);
  m_hideFileExtensions = !GetServices<ItemLabelFormatterServices>()->showFileExtensions();
}

void CItemLabelFormatter::FormatLabel(CFileItem* item) const
{
  CLabelBuffer buffer;
  std::string& label = buffer.Text();
  Compose(0, *item, label);
  SetLabel(*item, label);
}

void CItemLabelFormatter::FormatLabels(CFileItem& item) const
{
  CLabelBuffer buffer;
  std::string& label = buffer.Text();
  Compose(0, item, label);
  SetLabel(item, label);
  label.clear();
  Compose(1, item, label);
  item.SetLabel2(label);
}

void CItemLabelFormatter::SetLabel(CFileItem& item, const std::string& label) const
{
  if (!label.empty())
    item.SetLabel(label);
  else if (!item.m_bIsFolder && m_hideFileExtensions)
    item.RemoveExtension();
}

std::string CItemLabelFormatter::GetContent(unsigned int index, const CFileItem* item) const
{
  std::string label;
  if (item != nullptr && index <= 1)
    Compose(index, *item, label);
  return label;
}

void CItemLabelFormatter::Compose(unsigned int index, const CFileItem& item,
                                  std::string& label) const
{
  const std::vector<std::string>& texts = m_staticContent[index];
  const std::vector<CMaskPart>& parts = m_dynamicContent[index];
  // The thread's held table: a list labels thousands of items, and a
  // snapshot a label would cost more than its codes.
  const MusicTagServices& tags = CServiceStore<MusicTagServices>::HeldByThread();
  bool previous = false;
  for (size_t i = 0; i < parts.size(); ++i)
  {
    // Each code is written in place and taken back with its texts when it
    // has no content.
    const CMaskPart& part = parts[i];
    const size_t mark = label.size();
    if ((i == 0 || previous) && !texts[i].empty())
      label += texts[i];
    if (!part.m_prefix.empty())
      label += part.m_prefix;
    const size_t content = label.size();
    AppendContentOf(part.m_content, item, tags, label);
    previous = label.size() > content;
    if (!previous)
      label.resize(mark);
    else if (!part.m_postfix.empty())
      label += part.m_postfix;
  }
  if (previous)
    label += texts[parts.size()];
}

std::string CItemLabelFormatter::GetMaskContent(const CMaskPart& part, const CFileItem* item) const
{
  std::string text;
  if (item == nullptr)
    return text;
  text = part.m_prefix;
  const size_t content = text.size();
  AppendContentOf(part.m_content, *item, *GetServices<MusicTagServices>(), text);
  if (text.size() == content)
    return std::string();
  text += part.m_postfix;
  return text;
}

void CItemLabelFormatter::AssembleMask(unsigned int index, const std::string& mask)
{
  if (index > 1)
    return;
  m_staticContent[index].clear();
  m_dynamicContent[index].clear();
  if (mask.empty())
    return;

  CRegExp bracket;
  bracket.RegComp(BracketPattern);
  std::string rest = mask;
  int found;
  while ((found = bracket.RegFind(rest)) >= 0)
  {
    SplitMask(index, rest.substr(0, static_cast<size_t>(found)) + bracket.GetMatch(1));
    m_dynamicContent[index].emplace_back(bracket.GetMatch(2), bracket.GetMatch(4)[0],
                                         bracket.GetMatch(5));
    rest = rest.substr(static_cast<size_t>(found + bracket.GetGroupLength(0)));
  }
  SplitMask(index, rest);
}

void CItemLabelFormatter::SplitMask(unsigned int index, const std::string& mask)
{
  if (index > 1)
    return;
  CRegExp code;
  code.RegComp(CodePattern);
  std::string rest = mask;
  int found;
  while ((found = code.RegFind(rest)) >= 0)
  {
    m_staticContent[index].push_back(rest.substr(0, static_cast<size_t>(found)));
    m_dynamicContent[index].emplace_back("", code.GetMatch(1)[0], "");
    rest = rest.substr(static_cast<size_t>(found + code.GetGroupLength(0)));
  }
  m_staticContent[index].push_back(rest);
}

const std::vector<std::string>& CItemLabelFormatter::GetStaticContent(unsigned int index) const
{
  return index <= 1 ? m_staticContent[index] : NoTexts;
}

const std::vector<CMaskPart>& CItemLabelFormatter::GetDynamicContent(unsigned int index) const
{
  return index <= 1 ? m_dynamicContent[index] : NoParts;
}
