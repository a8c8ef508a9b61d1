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

// The content of a code from the item's music tag, else from its own
// fields. The codes that read the video and picture tags have none until
// items carry those tags.
std::string ContentOf(char code, const CFileItem& item, const MusicTagServices& tags)
{
  if (item.HasMusicInfoTag())
  {
    std::string content = tags.labelContent(*item.GetMusicInfoTag(), code);
    if (!content.empty())
      return content;
  }
  switch (code)
  {
    case 'F':
      return TitleFromPath(item);
    case 'L':
      if (item.GetLabel() == PathUtils::GetFileName(item.GetPath()))
        return TitleFromPath(item);
      return item.GetLabel();
    case 'D':
      // The tags' duration comes first; the size stands in for it.
      if (item.m_dwSize > 0)
        return TextUtils::SizeToString(item.m_dwSize);
      return "";
    case 'I':
      if ((item.m_bIsFolder && item.m_dwSize != 0) || item.m_dwSize >= 0)
        return TextUtils::SizeToString(item.m_dwSize);
      return "";
    case 'J':
      return item.m_dateTime.IsValid() ? item.m_dateTime.GetAsLocalizedDate() : "";
    case 'C':
      return TextUtils::Format("%i", item.m_iprogramCount);
    case 'K':
      return item.m_strTitle;
    case 'Q':
      return item.m_dateTime.IsValid() ? item.m_dateTime.GetAsLocalizedTime("", false) : "";
    case 'X':
      // Streams keep their bit rate in the size.
      if (!item.m_bIsFolder && item.m_dwSize != 0)
        return TextUtils::Format("%lld kbps", static_cast<long long>(item.m_dwSize));
      return "";
    case 'd':
      return item.m_dateTime.IsValid() ? item.m_dateTime.GetAsLocalizedDateTime(false, true) : "";
    default:
      return "";
  }
}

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
  const std::string label = GetContent(0, item);
  if (!label.empty())
    item->SetLabel(label);
  else if (!item->m_bIsFolder && m_hideFileExtensions)
    item->RemoveExtension();
}

std::string CItemLabelFormatter::GetContent(unsigned int index, const CFileItem* item) const
{
  if (item == nullptr || index > 1)
    return "";

  const std::vector<std::string>& texts = m_staticContent[index];
  const std::vector<CMaskPart>& parts = m_dynamicContent[index];
  // The thread's held table: a list labels thousands of items, and a
  // snapshot a label would cost more than its codes.
  const MusicTagServices& tags = CServiceStore<MusicTagServices>::HeldByThread();
  std::string label;
  bool previous = false;
  for (size_t i = 0; i < parts.size(); ++i)
  {
    const std::string content = ContentOf(parts[i].m_content, *item, tags);
    if (!content.empty())
    {
      if (i == 0 || previous)
        label += texts[i];
      label += parts[i].m_prefix;
      label += content;
      label += parts[i].m_postfix;
    }
    previous = !content.empty();
  }
  if (previous)
    label += texts[parts.size()];
  return label;
}

std::string CItemLabelFormatter::GetMaskContent(const CMaskPart& part, const CFileItem* item) const
{
  if (item == nullptr)
    return "";
  const std::string content = ContentOf(part.m_content, *item, *GetServices<MusicTagServices>());
  if (content.empty())
    return "";
  return part.m_prefix + content + part.m_postfix;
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
