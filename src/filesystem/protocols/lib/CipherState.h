#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace RarPort
{

// SHA-1 as the key derivation uses it: a whole block taken straight from
// the caller's buffer is left holding the last sixteen words of the message
// schedule (little-endian), as the transform that works in place leaves it.
struct Sha1Context
{
  alignas(8) uint8_t opaque[128];
  uint64_t total;
};
void Sha1Init(Sha1Context& context);
void Sha1Update(Sha1Context& context, uint8_t* data, size_t size);
// Clears the context after the digest.
void Sha1Final(Sha1Context& context, uint32_t digest[5]);

// The derived AES keys of the last four (password, salt) pairs of the
// process; wiped at exit. Any thread.
class KeyCache
{
public:
  static KeyCache& Instance();
  ~KeyCache();

  bool Find(const std::string& password, const uint8_t* salt, uint8_t key[16], uint8_t iv[16]);
  void Store(const std::string& password, const uint8_t* salt, const uint8_t key[16],
             const uint8_t iv[16]);
  void Wipe();

private:
  struct Entry
  {
    char password[128];
    bool used;
    bool hasSalt;
    uint8_t salt[8];
    uint8_t key[16];
    uint8_t iv[16];
  };
  std::mutex m_lock;
  Entry m_entries[4] = {};
  int m_next = 0;
};

// Derives the AES-128 key and IV of a password and an optional 8-byte salt
// (262,144 rounds of the SHA-1 above), through the cache.
void DeriveAesKey(const std::string& password, const uint8_t* salt, uint8_t key[16],
                  uint8_t iv[16]);

// The decryption of one member or header block.
class CipherState
{
public:
  CipherState();
  ~CipherState();
  CipherState(const CipherState&) = delete;
  CipherState& operator=(const CipherState&) = delete;

  // Whether members of the unpack version can be decrypted: the 1.5 and 2.0
  // ciphers need constants of their formats that no format document at hand
  // gives, and members of version 26 have no defined cipher.
  static bool Supported(int unpackVersion);
  // Keys for members of the unpack version (AES for 2.9 and later).
  void SetKeys(const std::string& password, const uint8_t* salt, int unpackVersion);
  // In place; answers the bytes processed (whole blocks for AES).
  size_t Decrypt(uint8_t* data, size_t size);
  size_t DecryptAes(uint8_t* data, size_t size);
  // Where decryption goes on after a seek: the cipher block before the new
  // position, or null at the member's start.
  void RestartChain(const uint8_t* previousBlock);
  void Decrypt13(uint8_t* data, size_t size);

private:
  struct Aes;
  std::unique_ptr<Aes> m_aes;
  int m_version = 0;
  uint8_t m_sum13 = 0;
  uint8_t m_xor13 = 0;
  uint8_t m_rotate13 = 0;
};

} // namespace RarPort
