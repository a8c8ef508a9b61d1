/*
 * Holds one user profile and moves it between memory and its "profile" element in profiles.xml.
 * Load fills the fields from the element's children and hashes a lock code found in clear; its
 * return value tells the caller that the file should be written again. Save writes the same
 * element names back, so a new field needs a line in both. SetLocks runs CLock::Validate, which
 * keeps lock mode and code consistent.
 */
#include "profiles/Profile.h"

#include "core/DateTime.h"
#include "core/PasswordHash.h"
#include "core/XmlHelpers.h"

#include <cstdlib>

#include <tinyxml.h>

namespace
{
// Highest lock mode that Load accepts; anything outside 0 to 3 is read as 0, no lock.
constexpr int LockModeMax = 3;

// Tells codes that may be kept as they are from clear text. Legacy digests count as stored, since
// hashing one again would give a value that the user's code no longer matches.
bool IsStoredForm(const std::string& code)
{
  // rfind with position 0 can match only at the start, so this is a prefix test.
  return code.empty() || code == "-" || CPasswordHash::IsLegacyDigest(code) ||
         code.rfind("$argon2id$", 0) == 0;
}
} // namespace

CProfile::CLock::CLock(int lockMode, const std::string& lockCode) : mode(lockMode), code(lockCode)
{}

void CProfile::CLock::Validate()
{
  // The mode is settled first because the next test reads it: mode 2 with an empty code becomes
  // mode 0 and then code "-", and mode 0 with a leftover code also ends with "-".
  if (mode != 0 && (code == "-" || code.empty()))
    mode = 0;
  if (code.empty() || mode == 0)
    code = "-";
}

CProfile::CProfile(const std::string& directory, const std::string& name, int id)
    : m_directory(directory), m_id(id), m_name(name)
{}

void CProfile::setDate()
{
  const CDateTime now = CDateTime::GetCurrentDateTime();
  const std::string date = now.GetAsLocalizedDate();
  const std::string time = now.GetAsLocalizedTime();
  m_date = date.empty() || time.empty() ? "-" : date + " - " + time;
}

void CProfile::SetLocks(const CLock& locks)
{
  m_locks = locks;
  m_locks.Validate();
}

bool CProfile::Load(const TiXmlNode* node, int nextId)
{
  const TiXmlElement* idElement = node->FirstChildElement("id");
  // An id element without content counts as missing too. atoi turns text that is no number into 0.
  if (idElement != nullptr && idElement->FirstChild() != nullptr)
    m_id = std::atoi(idElement->FirstChild()->Value());
  else
    m_id = nextId;

  XmlHelpers::GetString(node, "name", m_name);
  XmlHelpers::GetString(node, "directory", m_directory);
  XmlHelpers::GetString(node, "thumbnail", m_thumb);
  XmlHelpers::GetBoolean(node, "hasdatabases", m_bDatabases);
  XmlHelpers::GetBoolean(node, "canwritedatabases", m_bCanWrite);
  XmlHelpers::GetBoolean(node, "hassources", m_bSources);
  XmlHelpers::GetBoolean(node, "canwritesources", m_bCanWriteSources);
  XmlHelpers::GetBoolean(node, "lockaddonmanager", m_locks.addonManager);
  XmlHelpers::GetInt(node, "locksettings", m_locks.settings);
  XmlHelpers::GetBoolean(node, "lockfiles", m_locks.files);
  XmlHelpers::GetBoolean(node, "lockmusic", m_locks.music);
  XmlHelpers::GetBoolean(node, "lockvideo", m_locks.video);
  XmlHelpers::GetBoolean(node, "lockpictures", m_locks.pictures);
  XmlHelpers::GetBoolean(node, "lockprograms", m_locks.programs);
  XmlHelpers::GetInt(node, "lockmode", m_locks.mode);
  if (m_locks.mode < 0 || m_locks.mode > LockModeMax)
    m_locks.mode = 0;
  XmlHelpers::GetString(node, "lockcode", m_locks.code);
  XmlHelpers::GetString(node, "lastdate", m_date);

  // A code written in clear by an older version never stays in clear.
  if (IsStoredForm(m_locks.code))
    return false;
  // Save writes the code exactly as it is held, so it has to be hashed here, before the profile is
  // stored or saved.
  m_locks.code = CPasswordHash::Create(m_locks.code);
  return true;
}

void CProfile::Save(TiXmlNode* root) const
{
  TiXmlElement profileElement("profile");
  // InsertEndChild adds a copy of the element, so the children must go into the returned node;
  // adding them to profileElement would lose them.
  TiXmlNode* node = root->InsertEndChild(profileElement);
  if (node == nullptr)
    return;

  XmlHelpers::SetInt(node, "id", m_id);
  XmlHelpers::SetString(node, "name", m_name);
  XmlHelpers::SetPath(node, "directory", m_directory);
  XmlHelpers::SetPath(node, "thumbnail", m_thumb);
  XmlHelpers::SetBoolean(node, "hasdatabases", m_bDatabases);
  XmlHelpers::SetBoolean(node, "canwritedatabases", m_bCanWrite);
  XmlHelpers::SetBoolean(node, "hassources", m_bSources);
  XmlHelpers::SetBoolean(node, "canwritesources", m_bCanWriteSources);
  XmlHelpers::SetBoolean(node, "lockaddonmanager", m_locks.addonManager);
  XmlHelpers::SetInt(node, "locksettings", m_locks.settings);
  XmlHelpers::SetBoolean(node, "lockfiles", m_locks.files);
  XmlHelpers::SetBoolean(node, "lockmusic", m_locks.music);
  XmlHelpers::SetBoolean(node, "lockvideo", m_locks.video);
  XmlHelpers::SetBoolean(node, "lockpictures", m_locks.pictures);
  XmlHelpers::SetBoolean(node, "lockprograms", m_locks.programs);
  XmlHelpers::SetInt(node, "lockmode", m_locks.mode);
  XmlHelpers::SetString(node, "lockcode", m_locks.code);
  XmlHelpers::SetString(node, "lastdate", m_date);
}
