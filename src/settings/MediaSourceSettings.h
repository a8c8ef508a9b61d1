#pragma once

#include "items/MediaSource.h"
#include "settings/lib/ISettingsHandler.h"

#include <string>

class TiXmlNode;

// The user's media sources per kind ("programs"/"myprograms", "video"/"videos",
// "music", "pictures", "files"), kept in the profile's sources.xml. Used on the
// GUI thread and while the settings load; no lock.
class CMediaSourceSettings : public ISettingsHandler
{
public:
  static CMediaSourceSettings& Get();
  static std::string GetSourcesFile();

  CMediaSourceSettings(const CMediaSourceSettings&) = delete;
  CMediaSourceSettings& operator=(const CMediaSourceSettings&) = delete;
  ~CMediaSourceSettings() override;

  void OnSettingsLoaded() override;
  void OnSettingsUnloaded() override;

  bool Load();
  bool Load(const std::string& file);
  bool Save();
  bool Save(const std::string& file) const;
  // Empties the lists; the default names stay.
  void Clear();

  // Null for an unknown type.
  MediaSourceList* GetSources(const std::string& type);
  const std::string& GetDefaultSource(const std::string& type) const;
  void SetDefaultSource(const std::string& type, const std::string& source);

  // Neither saves.
  bool UpdateSource(const std::string& strType, const std::string& strOldName,
                    const std::string& strUpdateChild, const std::string& strUpdateValue);
  // Saves unless the source is virtual.
  bool DeleteSource(const std::string& strType, const std::string& strName,
                    const std::string& strPath, bool virtualSource = false);
  // Save unless the source is ignored.
  bool AddShare(const std::string& type, const CMediaSource& share);
  // Saves.
  bool UpdateShare(const std::string& type, const std::string& oldName, const CMediaSource& share);

protected:
  CMediaSourceSettings() = default;

private:
  bool GetSource(const std::string& category, const TiXmlNode* source, CMediaSource& share) const;
  void GetSources(const TiXmlNode* rootElement, const std::string& tagName, MediaSourceList& items,
                  std::string& defaultString) const;
  bool SetSources(TiXmlNode* root, const char* section, const MediaSourceList& shares,
                  const std::string& defaultPath) const;

  MediaSourceList m_programSources;
  MediaSourceList m_pictureSources;
  MediaSourceList m_fileSources;
  MediaSourceList m_musicSources;
  MediaSourceList m_videoSources;

  std::string m_defaultProgramSource;
  std::string m_defaultMusicSource;
  std::string m_defaultPictureSource;
  std::string m_defaultFileSource;

  // The file the last load could not read as a whole; set aside before the
  // first save over it.
  mutable std::string m_unreadableFile;
};
