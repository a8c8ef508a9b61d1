/*
 * Keeps the credentials entered for network locations and fills them into URLs on request. The
 * permanent cache mirrors the passwords file; the temporary cache also holds what was entered for
 * this session only and is the one lookups use. In memory the URLs carry plain passwords; on
 * saving each is sealed with libsodium's secretbox under a key kept in a file beside the passwords
 * file, and on loading it is opened again. One lock guards both caches, the loaded flag and the
 * two handlers, and the methods ending in Locked expect it to be held.
 */
#include "application/PasswordManager.h"

#include "core/AutoBuffer.h"
#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "core/XmlHelpers.h"
#include "filesystem/AtomicFileWriter.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "paths/URL.h"

#include <sodium.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

namespace
{

// Read and write for the owner, nothing for group or others; used for the key file and the
// passwords file alike.
constexpr mode_t kSecretFileMode = 0600;
constexpr const char* kPasswordsFile = "passwords.xml";
constexpr const char* kKeyFile = "passwords.key";
// Marks a sealed password inside the URL; hex keeps it free of URL syntax.
constexpr const char* kSealedPrefix = "secretbox-";

// A file in the current profile wins. Otherwise the master profile's path is returned even if
// nothing is there, so a first save creates the file in the master profile.
std::string DefaultUserDataItem(const std::string& item)
{
  const std::string inProfile = "special://profile/" + item;
  if (XFILE::CFile::Exists(inProfile))
    return inProfile;
  return "special://masterprofile/" + item;
}

std::string KeyFileBeside(const std::string& passwordsFile)
{
  const size_t slash = passwordsFile.find_last_of('/');
  if (slash == std::string::npos)
    return kKeyFile;
  return passwordsFile.substr(0, slash + 1) + kKeyFile;
}

bool IsSealed(const std::string& password)
{
  return password.compare(0, std::char_traits<char>::length(kSealedPrefix), kSealedPrefix) == 0;
}

using SecretKey = std::vector<unsigned char>;

bool ReadKey(const std::string& keyFile, SecretKey& key)
{
  XFILE::CFile file;
  CAutoBuffer buffer;
  const ssize_t read = file.LoadFile(CURL(keyFile), buffer);
  file.Close();
  // A failed read and a file of the wrong length are both refused here, and key is left unchanged.
  if (read != static_cast<ssize_t>(crypto_secretbox_KEYBYTES))
    return false;
  key.assign(buffer.get(), buffer.get() + read);
  return true;
}

// The key is made on first use; an existing key that cannot be read is never
// replaced, since that would lose every password sealed under it.
bool GetKey(const std::string& keyFile, bool create, SecretKey& key)
{
  // A key already in hand is reused, so a load with many sealed entries reads the key file once.
  if (!key.empty())
    return true;
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0)
    return false;
  if (XFILE::CFile::Exists(keyFile, false))
  {
    if (ReadKey(keyFile, key))
      return true;
    CLog::Log(LOGERROR, "CPasswordManager - unusable key file %s", keyFile.c_str());
    return false;
  }
  if (!create)
    return false;
  SecretKey fresh(crypto_secretbox_KEYBYTES);
  randombytes_buf(fresh.data(), fresh.size());
  // The key is handed out only after it has been written. Passwords sealed under a key that never
  // reached the disk could not be opened again.
  const bool written = XFILE::CAtomicFileWriter::WriteFile(
      keyFile, std::string(fresh.begin(), fresh.end()), kSecretFileMode,
      XFILE::CAtomicFileWriter::ExistingMode::Replace);
  if (!written)
  {
    sodium_memzero(fresh.data(), fresh.size());
    return false;
  }
  key = std::move(fresh);
  return true;
}

// The box is nonce, then authentication tag, then ciphertext, written as hex after the prefix. A
// password of 5 bytes gives 24 + 16 + 5 = 45 bytes, or 90 hex digits.
std::string Seal(const std::string& password, const SecretKey& key)
{
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                 password.size());
  unsigned char* nonce = box.data();
  // A nonce must not be used twice under one key, so each call draws a new one. Sealing the same
  // password again therefore gives different text.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                        nonce, key.data());
  // sodium_bin2hex also writes a terminating zero, hence the extra byte and the pop_back.
  std::string hex(box.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), box.data(), box.size());
  hex.pop_back();
  return kSealedPrefix + hex;
}

bool Unseal(const std::string& sealed, const SecretKey& key, std::string& password)
{
  const std::string hex = sealed.substr(std::char_traits<char>::length(kSealedPrefix));
  std::vector<unsigned char> box(hex.size() / 2);
  size_t length = 0;
  // The minimum length matters because the subtractions below are unsigned and would wrap around
  // for a shorter box.
  if (sodium_hex2bin(box.data(), box.size(), hex.data(), hex.size(), nullptr, &length, nullptr) !=
          0 ||
      length != hex.size() / 2 || length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return false;
  const unsigned char* nonce = box.data();
  const unsigned char* cipher = nonce + crypto_secretbox_NONCEBYTES;
  const size_t cipherLength = length - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherLength - crypto_secretbox_MACBYTES, '\0');
  // Opening checks the tag, so a wrong key or altered text fails here, and the caller's password
  // is not touched.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher,
                                 cipherLength, nonce, key.data()) != 0)
    return false;
  password = std::move(plain);
  return true;
}

// The writer keeps the mode of an existing file; one left readable by others
// (an older file) is narrowed before the secrets go in.
void RestrictExisting(const std::string& path)
{
  // chmod needs a native path; one that does not translate to an absolute path is left alone. A
  // failing chmod, as on a file that is not there yet, is ignored.
  const std::string native = CSpecialPaths::TranslatePath(path);
  if (native.empty() || native[0] != '/')
    return;
  ::chmod(native.c_str(), kSecretFileMode);
}

} // namespace

CPasswordManager& CPasswordManager::GetInstance()
{
  static CPasswordManager instance;
  return instance;
}

// Copies only user name and password from the stored URL; host, path and options of the caller's
// URL stay. False means nothing is stored for its lookup path, and the URL is unchanged.
bool CPasswordManager::AuthenticateURL(CURL& url)
{
  CScopedLock lock(m_critSection);
  // The file is read on first use. A load that failed leaves m_loaded false, so the next call
  // tries again.
  if (!m_loaded)
    LoadLocked();

  const auto it = m_temporaryCache.find(GetLookupPath(url));
  if (it == m_temporaryCache.end())
    return false;

  const CURL stored(it->second);
  url.SetUserName(stored.GetUserName());
  url.SetPassword(stored.GetPassWord());
  return true;
}

bool CPasswordManager::PromptToAuthenticateURL(CURL& url)
{
  PromptHandler prompt;
  {
    CScopedLock lock(m_critSection);
    // The handler is copied under the lock and called outside it, so SetPromptHandler may replace
    // it while a prompt is open.
    prompt = m_prompt;
  }
  if (!prompt)
    return false;

  // Modal for as long as the user likes: the manager stays free meanwhile,
  // so other threads can authenticate (and the main thread is never stuck
  // behind a worker's dialog).
  std::string userName = url.GetUserName();
  std::string password;
  bool remember = false;
  // The prompt starts from the URL's user name and an empty password. When it returns false,
  // neither the URL nor the caches change.
  if (!prompt(userName, password, url.GetWithoutUserDetails(false), remember))
    return false;

  url.SetUserName(userName);
  url.SetPassword(password);
  SaveAuthenticatedURL(url, remember);
  return true;
}

void CPasswordManager::SaveAuthenticatedURL(const CURL& url, bool remember)
{
  if (url.GetUserName().empty())
    return;

  CScopedLock lock(m_critSection);
  const std::string key = GetLookupPath(url);
  const std::string value = url.Get();
  // Loading has to come before the new entry is stored: LoadLocked empties both caches, and a save
  // without it would write a file holding this entry alone.
  if (!m_loaded)
    LoadLocked();

  if (remember)
  {
    m_permanentCache[key] = value;
    SaveLocked();
  }
  m_temporaryCache[key] = value;
}

// Forgets the caches but leaves the file alone. Remembered credentials come back with the next
// load; those of this session only are lost.
void CPasswordManager::Clear()
{
  CScopedLock lock(m_critSection);
  m_temporaryCache.clear();
  m_permanentCache.clear();
  m_loaded = false;
}

void CPasswordManager::Load()
{
  CScopedLock lock(m_critSection);
  LoadLocked();
}

void CPasswordManager::Save()
{
  CScopedLock lock(m_critSection);
  SaveLocked();
}

// The user name is not part of the key, so a server and share hold one credential, and a newer one
// replaces it.
std::string CPasswordManager::GetLookupPath(const CURL& url)
{
  return GetServerLookup(url.Get()) + url.GetShareName();
}

std::string CPasswordManager::GetServerLookup(const std::string& path)
{
  const CURL url(path);
  std::string key = url.GetProtocol() + "://" + url.GetHostName();
  if (url.HasPort())
    key += ":" + std::to_string(url.GetPort());
  return key + "/";
}

void CPasswordManager::SetPromptHandler(PromptHandler handler)
{
  CScopedLock lock(m_critSection);
  m_prompt = std::move(handler);
}

// Takes effect the next time the file's path is needed; caches that are already loaded are not
// read again.
void CPasswordManager::SetUserDataItemResolver(UserDataItemResolver resolver)
{
  CScopedLock lock(m_critSection);
  m_resolver = std::move(resolver);
}

std::string CPasswordManager::GetPasswordsFile() const
{
  return m_resolver ? m_resolver(kPasswordsFile) : DefaultUserDataItem(kPasswordsFile);
}

void CPasswordManager::LoadLocked()
{
  // Clear takes the lock that the caller already holds, so m_critSection has to be recursive. It
  // also resets m_loaded, which the early returns for an unreadable file rely on.
  Clear();
  const std::string path = GetPasswordsFile();
  if (!XFILE::CFile::Exists(path))
  {
    // A missing file counts as loaded with nothing in it, so lookups do not search for it each
    // time.
    m_loaded = true;
    return;
  }

  CVRINTinyXML doc;
  if (!doc.LoadFile(path))
  {
    CLog::Log(LOGERROR, "%s - Unable to load: %s, Line %d\n%s", "CPasswordManager::Load",
              path.c_str(), doc.ErrorRow() + 1, doc.ErrorDesc());
    return;
  }
  const TiXmlElement* root = doc.RootElement();
  if (root == nullptr || root->ValueStr() != "passwords")
    return;

  SecretKey key;
  bool keyFailed = false;
  for (const TiXmlElement* entry = root->FirstChildElement("path"); entry != nullptr;
       entry = entry->NextSiblingElement("path"))
  {
    std::string from;
    std::string to;
    if (!XmlHelpers::GetStringValue(entry, "from", from) || from.empty() ||
        !XmlHelpers::GetStringValue(entry, "to", to) || to.empty())
      continue;

    CURL url(to);
    if (IsSealed(url.GetPassWord()))
    {
      std::string password;
      // Loading never creates a key, since a new one could not open anything already sealed.
      if (keyFailed || !GetKey(KeyFileBeside(path), false, key) ||
          !Unseal(url.GetPassWord(), key, password))
      {
        // With no key to be had, the remaining sealed entries are skipped without trying the file
        // again. If only this box failed to open, the key is not empty and later entries are still
        // tried.
        keyFailed = keyFailed || key.empty();
        CLog::Log(LOGERROR, "CPasswordManager::Load - cannot recover the password of %s",
                  url.GetRedacted().c_str());
        continue;
      }
      url.SetPassword(password);
    }

    // Older files key every entry by its server as "smb://", whatever the
    // protocol; the URL itself says what the credential was entered for.
    const std::string lookup = GetLookupPath(url);
    const std::string value = url.Get();
    m_permanentCache[lookup] = value;
    m_temporaryCache[lookup] = value;
  }
  if (!key.empty())
    sodium_memzero(key.data(), key.size());
  m_loaded = true;
}

void CPasswordManager::SaveLocked()
{
  // With nothing to remember the existing file is left as it is, and no key is created.
  if (m_permanentCache.empty())
    return;

  const std::string path = GetPasswordsFile();
  SecretKey key;
  if (!GetKey(KeyFileBeside(path), true, key))
  {
    // Never fall back to writing the passwords in the clear.
    CLog::Log(LOGERROR, "CPasswordManager::Save - no key to protect %s", path.c_str());
    return;
  }

  CVRINTinyXML doc;
  TiXmlElement rootElement("passwords");
  TiXmlNode* root = doc.InsertEndChild(rootElement);
  for (const auto& [lookup, value] : m_permanentCache)
  {
    // Works on a copy, so the cache keeps the plain password that AuthenticateURL hands out. An
    // empty password is written unsealed, and the load takes it as it stands.
    CURL url(value);
    if (!url.GetPassWord().empty())
      url.SetPassword(Seal(url.GetPassWord(), key));
    TiXmlElement pathElement("path");
    TiXmlNode* entry = root->InsertEndChild(pathElement);
    XmlHelpers::SetPath(entry, "from", lookup);
    XmlHelpers::SetPath(entry, "to", url.Get());
  }
  sodium_memzero(key.data(), key.size());

  TiXmlPrinter printer;
  doc.Accept(&printer);
  // Has to run before the write, because the writer would otherwise carry over a wider mode from
  // the existing file.
  RestrictExisting(path);
  XFILE::CAtomicFileWriter::WriteFile(path, printer.Str(), kSecretFileMode,
                                      XFILE::CAtomicFileWriter::ExistingMode::Replace);
}
