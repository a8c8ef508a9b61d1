#include "filesystem/IDirectory.h"

#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/DirectoryEntry.h"
#include "filesystem/DirectoryPromptServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

#include <array>
#include <memory>
#include <unordered_set>

namespace XFILE
{

namespace
{
// DVD and video-CD folders hold many files of these types; only the ones a
// player starts from are listed.
bool IsPlayableIfo(const std::string& name)
{
  if (TextUtils::EqualsNoCase(name, "video_ts.ifo"))
    return true;
  return name.size() == 12 && TextUtils::StartsWithNoCase(name, "vts_") &&
         TextUtils::EndsWithNoCase(name, "_0.ifo");
}

bool IsVideoCDData(const std::string& name)
{
  if (name.size() != 11 && name.size() != 12)
    return false;
  return TextUtils::StartsWithNoCase(name, "AVSEQ") || TextUtils::StartsWithNoCase(name, "MUSIC") ||
         TextUtils::StartsWithNoCase(name, "ITEM");
}
char LowerAscii(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

// A mask as the listings test it: its lower-cased text, and every ending of
// its entries that starts at a dot (".tar.gz" allows ".gz" too).
struct IDirectory::MaskEndings
{
  std::string given;
  std::string lowered;
  std::unordered_set<std::string> endings;
};

namespace
{
// The scanners hand every listing the settings' long mask as a new text:
// each thread keeps its last few masks ready, so that a listing neither
// lower-cases nor splits its mask, and a file costs one look-up.
template<typename Endings>
std::shared_ptr<const Endings> EndingsOf(const std::string& mask)
{
  thread_local std::array<std::shared_ptr<const Endings>, 4> recent;
  thread_local size_t next = 0;
  for (const std::shared_ptr<const Endings>& known : recent)
    if (known != nullptr && known->given == mask)
      return known;

  auto made = std::make_shared<Endings>();
  made->given = mask;
  made->lowered = mask;
  TextUtils::ToLower(made->lowered);
  if (!made->lowered.empty() && made->lowered.back() != '|')
    made->lowered += '|';
  const std::string& list = made->lowered;
  for (size_t start = 0; start < list.size();)
  {
    size_t end = list.find('|', start);
    if (end == std::string::npos)
      end = list.size();
    for (size_t dot = list.find('.', start); dot < end; dot = list.find('.', dot + 1))
      made->endings.emplace(list, dot, end - dot);
    start = end + 1;
  }
  recent[next] = made;
  next = (next + 1) % recent.size();
  return made;
}
} // namespace

IDirectory::IDirectory() : m_requirements(std::make_unique<CVariant>()) {}

IDirectory::~IDirectory() = default;

bool IDirectory::GetEntries(const CURL&, std::vector<CDirectoryEntry>& entries)
{
  entries.clear();
  return false;
}

bool IDirectory::Create(const CURL& /*url*/)
{
  return false;
}

bool IDirectory::Exists(const CURL& /*url*/)
{
  return false;
}

bool IDirectory::Remove(const CURL& /*url*/)
{
  return false;
}

bool IDirectory::IsAllowed(const CURL& url) const
{
  return IsAllowedName(url.GetFileName());
}

bool IDirectory::IsAllowedPath(const std::string& path) const
{
  if (m_strFileMask.empty())
    return true;
  // As CURL parses it: a path without a scheme is all file name.
  const size_t scheme = path.find("://");
  if (scheme != std::string::npos && scheme != 0)
    return IsAllowed(CURL(path));
  return IsAllowedName(path);
}

bool IDirectory::IsAllowedName(const std::string& fileName) const
{
  if (m_strFileMask.empty())
    return true;

  // A name without a scheme is tested on the text from its last dot: most
  // pass or fail right there.
  if (m_maskEndings != nullptr && fileName.find("://") == std::string::npos)
  {
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos)
      return false;
    std::string ending(fileName, dot);
    for (char& c : ending)
    {
      if (c == '|')
        return false;
      c = LowerAscii(c);
    }
    if (!m_maskEndings->endings.contains(ending))
      return false;
    if (ending != ".ifo" && ending != ".dat")
      return true;
  }
  else if (!PathUtils::HasExtension(fileName, m_strFileMask))
    return false;

  std::string extension = PathUtils::GetExtension(fileName);
  TextUtils::ToLower(extension);
  const std::string name = PathUtils::GetFileName(fileName);
  if (extension == ".ifo")
    return IsPlayableIfo(name);
  if (extension == ".dat")
    return IsVideoCDData(name);
  return true;
}

int IDirectory::GetCacheType(const CURL& /*url*/) const
{
  return LISTING_CACHE_ON_REQUEST;
}

void IDirectory::SetMask(const std::string& strMask)
{
  if (strMask.empty())
  {
    m_maskEndings.reset();
    m_strFileMask.clear();
    return;
  }
  if (m_maskEndings == nullptr || m_maskEndings->given != strMask)
    m_maskEndings = EndingsOf<MaskEndings>(strMask);
  m_strFileMask = m_maskEndings->lowered;
}

bool IDirectory::ProcessRequirements()
{
  const auto prompts = ::GetServices<DirectoryPromptServices>();
  const CVariant& requirement = *m_requirements;
  const std::string type = requirement["type"].asString();
  if (type == "keyboard")
  {
    std::string input;
    if (prompts->showKeyboard(requirement["heading"], input))
    {
      // The record stays, so that the next listing finds the text.
      (*m_requirements)["input"] = input;
      return true;
    }
  }
  else if (type == "authenticate")
  {
    const CURL url(requirement["url"].asString());
    if (prompts->promptForAuthentication(url))
    {
      *m_requirements = CVariant();
      return true;
    }
  }
  else if (type == "error")
  {
    prompts->showOK(requirement["heading"], requirement["line1"], requirement["line2"],
                    requirement["line3"]);
  }
  *m_requirements = CVariant();
  return false;
}

bool IDirectory::GetKeyboardInput(const CVariant& heading, std::string& input)
{
  if (m_requirements->isMember("input"))
  {
    const CVariant& typed = static_cast<const CVariant&>(*m_requirements)["input"];
    if (typed.isString() && !typed.empty())
    {
      input = typed.asString();
      return true;
    }
  }
  *m_requirements = CVariant(CVariant::VariantTypeObject);
  (*m_requirements)["type"] = "keyboard";
  (*m_requirements)["heading"] = heading;
  return false;
}

void IDirectory::RequireAuthentication(const CURL& url)
{
  *m_requirements = CVariant(CVariant::VariantTypeObject);
  (*m_requirements)["type"] = "authenticate";
  (*m_requirements)["url"] = url.Get();
}

} // namespace XFILE
