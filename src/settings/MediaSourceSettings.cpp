#include "settings/MediaSourceSettings.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/File.h"
#include "filesystem/util/Util.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/MediaSourceSettingsServices.h"

#include <cstdlib>

#include <tinyxml.h>

namespace
{

const std::string kEmpty;

bool IsPrograms(const std::string& type)
{
  return type == "programs" || type == "myprograms";
}

// A multi-path program source may only gather local folders and plugins.
bool IsAllowedProgramPath(const std::string& path)
{
  const CURL url(path);
  return url.GetHostName().empty() || url.IsLocal() || url.IsProtocol("plugin");
}

} // namespace

CMediaSourceSettings& CMediaSourceSettings::Get()
{
  static CMediaSourceSettings instance;
  return instance;
}

std::string CMediaSourceSettings::GetSourcesFile()
{
  const bool own = GetServices<MediaSourceSettingsServices>()->currentProfileHasOwnSources();
  return PathUtils::AddFileToFolder(own ? "special://profile/" : "special://masterprofile/",
                                    "sources.xml");
}

CMediaSourceSettings::~CMediaSourceSettings() = default;

void CMediaSourceSettings::OnSettingsLoaded()
{
  Load();
}

void CMediaSourceSettings::OnSettingsUnloaded()
{
  Clear();
}

bool CMediaSourceSettings::Load()
{
  return Load(GetSourcesFile());
}

bool CMediaSourceSettings::Load(const std::string& file)
{
  Clear();
  m_unreadableFile.clear();

  if (!XFILE::CFile::Exists(file))
    return false;

  CLog::Log(LOGNOTICE, "CMediaSourceSettings: loading media sources from %s", file.c_str());

  CVRINTinyXML document;
  if (!document.LoadFile(file))
  {
    CLog::Log(LOGERROR, "CMediaSourceSettings: error loading %s: Line %d, %s", file.c_str(),
              document.ErrorRow(), document.ErrorDesc());
    m_unreadableFile = file;
    return false;
  }

  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || !TextUtils::EqualsNoCase(root->ValueStr(), "sources"))
  {
    CLog::Log(LOGERROR, "CMediaSourceSettings: sources.xml file does not contain <sources>");
    m_unreadableFile = file;
  }
  if (root == nullptr)
    return true;

  std::string discardedVideoDefault;
  GetSources(root, "video", m_videoSources, discardedVideoDefault);
  GetSources(root, "programs", m_programSources, m_defaultProgramSource);
  GetSources(root, "pictures", m_pictureSources, m_defaultPictureSource);
  GetSources(root, "files", m_fileSources, m_defaultFileSource);
  GetSources(root, "music", m_musicSources, m_defaultMusicSource);
  return true;
}

bool CMediaSourceSettings::Save()
{
  return Save(GetSourcesFile());
}

bool CMediaSourceSettings::Save(const std::string& file) const
{
  CVRINTinyXML document;
  TiXmlElement rootElement("sources");
  TiXmlNode* root = document.InsertEndChild(rootElement);
  if (root == nullptr)
    return false;

  if (!SetSources(root, "programs", m_programSources, m_defaultProgramSource) ||
      !SetSources(root, "video", m_videoSources, kEmpty) ||
      !SetSources(root, "music", m_musicSources, m_defaultMusicSource) ||
      !SetSources(root, "pictures", m_pictureSources, m_defaultPictureSource) ||
      !SetSources(root, "files", m_fileSources, m_defaultFileSource))
    return false;

  GetServices<MediaSourceSettingsServices>()->queueMACDiscoveryForAllRemotes();

  // The sources of a file that did not read would be lost with it.
  if (!m_unreadableFile.empty() && m_unreadableFile == file)
  {
    if (!XFILE::CAtomicFileWriter::KeepUnreadable(file, "CMediaSourceSettings", "sources"))
      return false;
    m_unreadableFile.clear();
  }

  return document.SaveFile(file);
}

void CMediaSourceSettings::Clear()
{
  m_programSources.clear();
  m_pictureSources.clear();
  m_fileSources.clear();
  m_musicSources.clear();
  m_videoSources.clear();
}

MediaSourceList* CMediaSourceSettings::GetSources(const std::string& type)
{
  if (IsPrograms(type))
    return &m_programSources;
  if (type == "files")
    return &m_fileSources;
  if (type == "music")
    return &m_musicSources;
  if (type == "video" || type == "videos")
    return &m_videoSources;
  if (type == "pictures")
    return &m_pictureSources;
  return nullptr;
}

const std::string& CMediaSourceSettings::GetDefaultSource(const std::string& type) const
{
  if (IsPrograms(type))
    return m_defaultProgramSource;
  if (type == "files")
    return m_defaultFileSource;
  if (type == "music")
    return m_defaultMusicSource;
  if (type == "pictures")
    return m_defaultPictureSource;
  return kEmpty;
}

void CMediaSourceSettings::SetDefaultSource(const std::string& type, const std::string& source)
{
  if (IsPrograms(type))
    m_defaultProgramSource = source;
  else if (type == "files")
    m_defaultFileSource = source;
  else if (type == "music")
    m_defaultMusicSource = source;
  else if (type == "pictures")
    m_defaultPictureSource = source;
}

bool CMediaSourceSettings::UpdateSource(const std::string& strType, const std::string& strOldName,
                                        const std::string& strUpdateChild,
                                        const std::string& strUpdateValue)
{
  MediaSourceList* sources = GetSources(strType);
  if (sources == nullptr)
    return false;

  for (CMediaSource& source : *sources)
  {
    if (source.name != strOldName)
      continue;

    if (strUpdateChild == "name")
      source.name = strUpdateValue;
    else if (strUpdateChild == "lockmode")
      source.lockMode = std::atoi(strUpdateValue.c_str());
    else if (strUpdateChild == "lockcode")
      source.lockCode = strUpdateValue;
    else if (strUpdateChild == "badpwdcount")
      source.badPasswordCount = std::atoi(strUpdateValue.c_str());
    else if (strUpdateChild == "thumbnail")
      source.thumbnail = strUpdateValue;
    else if (strUpdateChild == "path")
    {
      source.paths = {strUpdateValue};
      source.path = strUpdateValue;
    }
    else
      return false;
    return true;
  }
  return false;
}

bool CMediaSourceSettings::DeleteSource(const std::string& strType, const std::string& strName,
                                        const std::string& strPath, bool virtualSource)
{
  MediaSourceList* sources = GetSources(strType);
  if (sources == nullptr)
    return false;

  bool found = false;
  for (auto it = sources->begin(); it != sources->end(); ++it)
  {
    if (it->name == strName && it->path == strPath)
    {
      CLog::Log(LOGDEBUG, "CMediaSourceSettings: found share, removing!");
      sources->erase(it);
      found = true;
      break;
    }
  }

  if (virtualSource)
    return found;
  return Save();
}

bool CMediaSourceSettings::AddShare(const std::string& type, const CMediaSource& share)
{
  MediaSourceList* sources = GetSources(type);
  if (sources == nullptr)
    return false;

  if (share.path.empty())
  {
    CLog::Log(LOGERROR, "CMediaSourceSettings: unable to add empty path");
    return false;
  }

  CMediaSource source(share);
  std::string path = share.path;
  TextUtils::ToUpper(path);
  if (path[0] == '$')
  {
    source.path = CUtil::TranslateSourcePlaceholder(path);
    if (source.path.empty())
    {
      CLog::Log(LOGDEBUG, "CMediaSourceSettings: skipping invalid special directory token (%s)",
                path.c_str());
      return false;
    }
    CLog::Log(LOGDEBUG, "CMediaSourceSettings: translated (%s) to path (%s)", path.c_str(),
              source.path.c_str());
  }

  sources->push_back(source);
  if (share.ignore)
    return true;
  return Save();
}

bool CMediaSourceSettings::UpdateShare(const std::string& type, const std::string& oldName,
                                       const CMediaSource& share)
{
  MediaSourceList* sources = GetSources(type);
  if (sources == nullptr)
    return false;

  for (CMediaSource& source : *sources)
  {
    if (source.name != oldName)
      continue;
    if (&source != &share)
    {
      source.name = share.name;
      source.path = share.path;
    }
    source.paths = share.paths;
    return Save();
  }
  return false;
}

bool CMediaSourceSettings::GetSource(const std::string& category, const TiXmlNode* source,
                                     CMediaSource& share) const
{
  std::string name;
  XmlHelpers::GetString(source, "name", name);

  std::vector<std::string> paths;
  for (const TiXmlElement* pathElement = source->FirstChildElement("path"); pathElement != nullptr;
       pathElement = pathElement->NextSiblingElement("path"))
  {
    if (pathElement->FirstChild() == nullptr)
      continue;
    std::string path = pathElement->FirstChild()->ValueStr();
    if (TextUtils::StartsWithNoCase(path, "stack://"))
    {
      CLog::Log(LOGERROR, "CMediaSourceSettings:    invalid path type (%s) in source",
                CURL::GetRedacted(path).c_str());
      continue;
    }
    if (!path.empty() && path[0] == '$')
      path = CUtil::TranslateSourcePlaceholder(path);
    if (path.empty())
      continue;
    PathUtils::AddSlashAtEnd(path);
    paths.push_back(path);
  }

  if (name.empty() || paths.empty())
    return false;

  std::vector<std::string> kept;
  if (TextUtils::EqualsNoCase(category, "files") || paths.size() == 1)
    kept.push_back(paths.front());
  else
  {
    const bool programs = TextUtils::EqualsNoCase(category, "programs") ||
                          TextUtils::EqualsNoCase(category, "myprograms");
    for (const std::string& path : paths)
    {
      if (programs && !IsAllowedProgramPath(path))
      {
        CLog::Log(LOGERROR, "CMediaSourceSettings:    invalid path type (%s) for multipath source",
                  CURL::GetRedacted(path).c_str());
        continue;
      }
      kept.push_back(path);
    }
    if (kept.empty())
    {
      CLog::Log(LOGERROR,
                "CMediaSourceSettings:    missing or invalid <name> and/or <path> in source");
      return false;
    }
  }

  share.FromNameAndPaths(category, name, kept);
  share.badPasswordCount = 0;

  std::string text;
  if (XmlHelpers::GetString(source, "lockmode", text) && !text.empty())
  {
    share.lockMode = std::atoi(text.c_str());
    share.hasLock = CMediaSource::LockStateLocked;
  }
  text.clear();
  if (XmlHelpers::GetString(source, "lockcode", text) && !text.empty())
    share.lockCode = text;
  text.clear();
  if (XmlHelpers::GetString(source, "badpwdcount", text) && !text.empty())
    share.badPasswordCount = std::atoi(text.c_str());
  text.clear();
  if (XmlHelpers::GetString(source, "thumbnail", text) && !text.empty())
    share.thumbnail = text;
  XmlHelpers::GetBoolean(source, "allowsharing", share.allowSharing);
  return true;
}

void CMediaSourceSettings::GetSources(const TiXmlNode* rootElement, const std::string& tagName,
                                      MediaSourceList& items, std::string& defaultString) const
{
  const TiXmlNode* kind = rootElement->FirstChild(tagName.c_str());
  if (kind == nullptr)
  {
    CLog::Log(LOGDEBUG, "CMediaSourceSettings: <%s> tag is missing or sources.xml is malformed",
              tagName.c_str());
    return;
  }

  defaultString.clear();
  for (const TiXmlNode* child = kind->FirstChild(); child != nullptr; child = child->NextSibling())
  {
    if (child->Type() != TiXmlNode::TINYXML_ELEMENT)
      continue;
    const std::string& value = child->ValueStr();
    if (value == "source" || value == "bookmark")
    {
      CMediaSource share;
      if (GetSource(tagName, child, share))
        items.push_back(share);
      else
        CLog::Log(LOGERROR,
                  "CMediaSourceSettings:    Missing or invalid <name> and/or <path> in source");
    }
    else if (value == "default" && child->FirstChild() != nullptr)
    {
      defaultString = child->FirstChild()->ValueStr();
      CLog::Log(LOGDEBUG, "CMediaSourceSettings:    Setting <default> source to : %s",
                defaultString.c_str());
    }
  }
}

bool CMediaSourceSettings::SetSources(TiXmlNode* root, const char* section,
                                      const MediaSourceList& shares,
                                      const std::string& defaultPath) const
{
  TiXmlElement sectionElement(section);
  TiXmlNode* sectionNode = root->InsertEndChild(sectionElement);
  if (sectionNode == nullptr)
    return false;

  XmlHelpers::SetPath(sectionNode, "default", defaultPath);
  for (const CMediaSource& share : shares)
  {
    if (share.ignore)
      continue;

    TiXmlElement sourceElement("source");
    XmlHelpers::SetString(&sourceElement, "name", share.name);
    for (const std::string& path : share.paths)
      XmlHelpers::SetPath(&sourceElement, "path", path);
    if (share.hasLock != CMediaSource::LockStateNone)
    {
      XmlHelpers::SetInt(&sourceElement, "lockmode", share.lockMode);
      XmlHelpers::SetString(&sourceElement, "lockcode", share.lockCode);
      XmlHelpers::SetInt(&sourceElement, "badpwdcount", share.badPasswordCount);
    }
    if (!share.thumbnail.empty())
      XmlHelpers::SetPath(&sourceElement, "thumbnail", share.thumbnail);
    XmlHelpers::SetBoolean(&sourceElement, "allowsharing", share.allowSharing);
    sectionNode->InsertEndChild(sourceElement);
  }
  return true;
}
