#include "filesystem/IDirectory.h"

#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/DirectoryPromptServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"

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
} // namespace

IDirectory::IDirectory() : m_requirements(std::make_unique<CVariant>()) {}

IDirectory::~IDirectory() = default;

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

  if (!PathUtils::HasExtension(fileName, m_strFileMask))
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
  m_strFileMask = strMask;
  TextUtils::ToLower(m_strFileMask);
  if (!m_strFileMask.empty() && m_strFileMask.back() != '|')
    m_strFileMask += '|';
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
