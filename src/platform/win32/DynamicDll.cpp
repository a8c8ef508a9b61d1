/*
 * Holds one library from Load until Unload or destruction, by way of the shared section loader. A
 * Load whose exports do not resolve gives the library back, so a wrapper does not stay loaded half
 * resolved.
 */
#include "platform/win32/DynamicDll.h"

#include "core/Log.h"
#include "platform/win32/LibraryLoader.h"
#include "platform/win32/SectionLoader.h"

DllDynamic::DllDynamic(const std::string& strDllName, bool delayUnload)
    : m_DelayUnload(delayUnload), m_strDllName(strDllName),
      m_sectionLoader(CSectionLoader::GetSharedInstance())
{}

DllDynamic::~DllDynamic()
{
  // Named with its class because virtual calls no longer reach a derived Unload from here.
  DllDynamic::Unload();
}

bool DllDynamic::Load()
{
  if (m_dll)
    return true;
  m_dll = m_sectionLoader->LoadDLL(m_strDllName, m_DelayUnload, LoadSymbols());
  if (!m_dll)
    return false;
  // m_dll must be set before this call, since ResolveRaw looks names up in it.
  if (ResolveExports())
    return true;
  CLog::Log(LOGERROR, "Unable to resolve exports from dll %s", m_strDllName.c_str());
  Unload();
  return false;
}

void DllDynamic::Unload()
{
  if (m_dll)
    m_sectionLoader->UnloadDLL(m_strDllName);
  m_dll = nullptr;
}

bool DllDynamic::EnableDelayedUnload(bool bOnOff)
{
  if (m_dll)
    return false;
  m_DelayUnload = bOnOff;
  return true;
}

bool DllDynamic::ResolveRaw(const char* name, void** address)
{
  return m_dll && m_dll->ResolveExport(name, address) == 1;
}
