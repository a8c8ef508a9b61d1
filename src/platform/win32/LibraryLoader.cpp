/*
 * Holds what loaders have in common: the constructor derives the folder once from the file name,
 * and the accessors answer from the stored strings.
 */
#include "platform/win32/LibraryLoader.h"

#include "core/Log.h"

LibraryLoader::LibraryLoader(const std::string& libraryFile) : m_fileName(libraryFile)
{
  const size_t separator = m_fileName.find_last_of("\\/");
  if (separator != std::string::npos)
    m_path = m_fileName.substr(0, separator);
}

LibraryLoader::~LibraryLoader() = default;

std::string LibraryLoader::GetName() const
{
  const size_t slash = m_fileName.rfind('/');
  if (slash == std::string::npos)
    return m_fileName;
  return m_fileName.substr(slash);
}

int LibraryLoader::ResolveOrdinal(uint32_t ordinal, void** /*function*/)
{
  CLog::Log(LOGWARNING, "%s - Unable to resolve %lu in dll %s", "LibraryLoader::ResolveOrdinal",
            static_cast<unsigned long>(ordinal), GetName().c_str());
  return 0;
}
