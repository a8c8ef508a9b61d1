/*
 * Keeps two UUIDs, two ports and a page cap in memory behind one recursive mutex and moves them to
 * and from an XML file whose root is upnpserver. Load empties the fields before it reads, so a
 * failed load leaves empty strings and zeros rather than the values of an earlier one. Save writes
 * the same five elements that Load reads; the two lists of names must stay equal, or a value is
 * lost between runs. The string getters return copies made under the lock, so a caller holds no
 * reference into state that another thread may change.
 */
#include "network/upnp/UPnPSettings.h"

#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "filesystem/File.h"
#include "settings/Settings.h"

CUPnPSettings& CUPnPSettings::GetInstance()
{
  static CUPnPSettings instance;
  return instance;
}

void CUPnPSettings::AddToComponents(SettingsComponents& components)
{
  components.upnpSettings = &GetInstance();
}

// True means that the root element was found. The results of the single reads are not checked, so
// a file that lacks one of the elements still loads.
bool CUPnPSettings::Load(const std::string& file)
{
  // Clear locks m_lock again on this thread, which is why the mutex has to be recursive.
  std::lock_guard lock(m_lock);
  Clear();
  // A file that does not exist is no damage: nothing is logged and no copy is made.
  if (!XFILE::CFile::Exists(file))
    return false;

  CVRINTinyXML doc;
  bool damaged = false;
  if (!doc.LoadFile(file))
  {
    CLog::Log(LOGERROR, "CUPnPSettings: error loading %s, Line %d\n%s", file.c_str(),
              doc.ErrorRow(), doc.ErrorDesc());
    damaged = true;
  }
  else
  {
    const TiXmlElement* root = doc.RootElement();
    if (!root || root->ValueStr() != "upnpserver")
    {
      CLog::Log(LOGERROR, "CUPnPSettings: error loading %s, no <upnpserver> node", file.c_str());
      damaged = true;
    }
    else
    {
      XmlHelpers::GetString(root, "UUID", m_serverUUID);
      XmlHelpers::GetInt(root, "Port", m_serverPort);
      XmlHelpers::GetInt(root, "MaxReturnedItems", m_maxReturnedItems);
      XmlHelpers::GetString(root, "UUIDRenderer", m_rendererUUID);
      XmlHelpers::GetInt(root, "PortRenderer", m_rendererPort);
      return true;
    }
  }
  // The defaults bring new UUIDs: the old identity is kept beside the file
  // first, so that it is not lost without a trace when the file is rewritten.
  if (damaged)
    XFILE::CFile::Copy(file, file + ".bad");
  return false;
}

bool CUPnPSettings::Save(const std::string& file) const
{
  // Held over the whole save, so that the five values written belong together.
  std::lock_guard lock(m_lock);
  CVRINTinyXML doc;
  TiXmlElement element("upnpserver");
  TiXmlNode* root = doc.InsertEndChild(element);
  if (!root)
    return false;
  XmlHelpers::SetString(root, "UUID", m_serverUUID);
  XmlHelpers::SetInt(root, "Port", m_serverPort);
  XmlHelpers::SetInt(root, "MaxReturnedItems", m_maxReturnedItems);
  XmlHelpers::SetString(root, "UUIDRenderer", m_rendererUUID);
  XmlHelpers::SetInt(root, "PortRenderer", m_rendererPort);
  // The document's save replaces the file whole (a temporary file renamed over it).
  return doc.SaveFile(file);
}

void CUPnPSettings::Clear()
{
  std::lock_guard lock(m_lock);
  m_serverUUID.clear();
  m_serverPort = 0;
  m_maxReturnedItems = 0;
  m_rendererUUID.clear();
  m_rendererPort = 0;
}

std::string CUPnPSettings::GetServerUUID() const
{
  std::lock_guard lock(m_lock);
  return m_serverUUID;
}

void CUPnPSettings::SetServerUUID(const std::string& uuid)
{
  std::lock_guard lock(m_lock);
  m_serverUUID = uuid;
}

int CUPnPSettings::GetServerPort() const
{
  std::lock_guard lock(m_lock);
  return m_serverPort;
}

void CUPnPSettings::SetServerPort(int port)
{
  std::lock_guard lock(m_lock);
  m_serverPort = port;
}

int CUPnPSettings::GetMaximumReturnedItems() const
{
  std::lock_guard lock(m_lock);
  return m_maxReturnedItems;
}

void CUPnPSettings::SetMaximumReturnedItems(int maximum)
{
  std::lock_guard lock(m_lock);
  m_maxReturnedItems = maximum;
}

std::string CUPnPSettings::GetRendererUUID() const
{
  std::lock_guard lock(m_lock);
  return m_rendererUUID;
}

void CUPnPSettings::SetRendererUUID(const std::string& uuid)
{
  std::lock_guard lock(m_lock);
  m_rendererUUID = uuid;
}

int CUPnPSettings::GetRendererPort() const
{
  std::lock_guard lock(m_lock);
  return m_rendererPort;
}

void CUPnPSettings::SetRendererPort(int port)
{
  std::lock_guard lock(m_lock);
  m_rendererPort = port;
}
