#pragma once

#include <string>

class TiXmlNode;

// One user's set of user data, as profiles.xml lists it.
class CProfile
{
public:
  class CLock
  {
  public:
    CLock(int lockMode = 0, const std::string& lockCode = "");

    // A mode without a code locks nothing; a lock without a mode keeps no code.
    void Validate();

    int mode;
    // CPasswordHash's form, "-" for none.
    std::string code;
    bool addonManager = false;
    // 0 none, 1 all settings, L >= 2 the settings of level L - 1 and above.
    int settings = 0;
    bool music = false;
    bool video = false;
    bool files = false;
    bool pictures = false;
    bool programs = false;
  };

  CProfile(const std::string& directory = "", const std::string& name = "", int id = -1);

  // Reads the children of a "profile" element; a missing id takes nextId.
  // Returns whether a lock code in clear was found (it is kept hashed).
  bool Load(const TiXmlNode* node, int nextId);
  void Save(TiXmlNode* root) const;

  const std::string& getDate() const { return m_date; }
  int getId() const { return m_id; }
  const std::string& getName() const { return m_name; }
  const std::string& getDirectory() const { return m_directory; }
  const std::string& getThumb() const { return m_thumb; }
  const CLock& GetLocks() const { return m_locks; }
  int getLockMode() const { return m_locks.mode; }
  const std::string& getLockCode() const { return m_locks.code; }

  bool hasDatabases() const { return m_bDatabases; }
  bool canWriteDatabases() const { return m_bCanWrite; }
  bool hasSources() const { return m_bSources; }
  bool canWriteSources() const { return m_bCanWriteSources; }

  void setName(const std::string& name) { m_name = name; }
  void setDirectory(const std::string& directory) { m_directory = directory; }
  void setDate(const std::string& date) { m_date = date; }
  // The info manager's short date, " - " and time; "-" when either is empty.
  void setDate();
  void setThumb(const std::string& thumb) { m_thumb = thumb; }
  void setDatabases(bool value) { m_bDatabases = value; }
  void setWriteDatabases(bool value) { m_bCanWrite = value; }
  void setSources(bool value) { m_bSources = value; }
  void setWriteSources(bool value) { m_bCanWriteSources = value; }
  void SetLocks(const CLock& locks);

private:
  std::string m_directory;
  int m_id;
  std::string m_name;
  std::string m_date;
  std::string m_thumb;
  bool m_bDatabases = true;
  bool m_bCanWrite = true;
  bool m_bSources = true;
  bool m_bCanWriteSources = true;
  CLock m_locks;
};
