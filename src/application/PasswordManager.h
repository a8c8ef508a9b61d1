#pragma once

#include "core/CriticalSection.h"

#include <functional>
#include <map>
#include <string>

class CURL;

// Remembers the user name and password that open a network share, so that the
// user types them once. Credentials live in memory for the process (or the
// profile); the ones the user asks to keep also go to passwords.xml in the
// profile folder, with each password sealed under a per-user key kept beside
// it (passwords.key); both files are readable by the owner only.
//
// A credential answers only for the protocol, host, port and share it was
// entered for: a password typed for one share is never offered to another
// share or another service on the same host.
class CPasswordManager
{
public:
  // The user-and-password dialog: gets the URL's user name, an empty password,
  // the URL without user details and a remember choice that starts off; false
  // when the user cancels. Called without the manager's lock held, from the
  // thread that asked, so it may take as long as the user needs.
  using PromptHandler = std::function<bool(std::string& userName, std::string& password,
                                           const std::string& url, bool& remember)>;
  // The file of the user data folder that holds item ("passwords.xml"): the
  // current profile's when it exists there, else the master profile's. The
  // default follows that rule on special://profile/ and special://masterprofile/.
  using UserDataItemResolver = std::function<std::string(const std::string& item)>;

  static CPasswordManager& GetInstance();

  // True when credentials were found and set in url.
  bool AuthenticateURL(CURL& url);
  // True when the user entered credentials; they are set in url and stored.
  bool PromptToAuthenticateURL(CURL& url);
  void SaveAuthenticatedURL(const CURL& url, bool remember);

  // Forgets everything in memory; the next use reads the file again.
  void Clear();
  void Load();
  void Save();

  // protocol://host[:port]/share of url.
  static std::string GetLookupPath(const CURL& url);
  // protocol://host[:port]/ of a URL text.
  static std::string GetServerLookup(const std::string& path);

  // Null restores the defaults (no dialog: every prompt is cancelled).
  void SetPromptHandler(PromptHandler handler);
  void SetUserDataItemResolver(UserDataItemResolver resolver);

private:
  CPasswordManager() = default;

  std::string GetPasswordsFile() const;
  void LoadLocked();
  void SaveLocked();

  std::map<std::string, std::string> m_temporaryCache;
  std::map<std::string, std::string> m_permanentCache;
  mutable CCriticalSection m_critSection;
  bool m_loaded = false;
  PromptHandler m_prompt;
  UserDataItemResolver m_resolver;
};
