/*
 * Turns codes into stored argon2id strings and checks entered codes against them or against old
 * MD5 digests. Verify chooses the path by the form of the stored text, and on a match tells the
 * caller through rewrite whether to store a fresh result of Create.
 */
#include "core/PasswordHash.h"

#include "core/MD5.h"
#include "core/TextUtils.h"

#include <sodium.h>

namespace
{
// Verify holds stored hashes against these limits too, so changing them flags matching hashes made
// with others for a rewrite.
constexpr unsigned long long OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// A failure is remembered for the life of the process: from then on Create returns "" and Verify
// matches nothing.
bool SodiumReady()
{
  // sodium_init is safe to call from several threads; once is enough.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool IsArgon2id(const std::string& stored)
{
  return stored.rfind(crypto_pwhash_argon2id_STRPREFIX, 0) == 0;
}

bool LegacyMatches(const std::string& stored, const std::string& entered)
{
  std::string expected = CMD5::GetMD5(entered);
  std::string given = stored;
  TextUtils::ToUpper(given);
  if (expected.size() != given.size())
    return false;
  return sodium_memcmp(expected.data(), given.data(), given.size()) == 0;
}
} // namespace

std::string CPasswordHash::Create(const std::string& code)
{
  if (code.empty() || !SodiumReady())
    return {};
  // Receives a NUL-terminated string that carries its own random salt and parameters, so two calls
  // for one code differ and cannot be compared as text.
  char out[crypto_pwhash_STRBYTES] = {};
  if (crypto_pwhash_str_alg(out, code.data(), code.size(), OpsLimit, MemLimit,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  return out;
}

CPasswordHash::Verification CPasswordHash::Verify(const std::string& stored,
                                                  const std::string& entered)
{
  Verification result;
  if (stored.empty() || !SodiumReady())
    return result;
  if (IsLegacyDigest(stored))
  {
    result.matches = LegacyMatches(stored, entered);
    result.rewrite = result.matches;
    return result;
  }
  if (!IsArgon2id(stored))
    return result;
  result.matches = crypto_pwhash_str_verify(stored.c_str(), entered.data(), entered.size()) == 0;
  result.rewrite = result.matches &&
                   crypto_pwhash_str_needs_rehash(stored.c_str(), OpsLimit, MemLimit) != 0;
  return result;
}

bool CPasswordHash::IsLegacyDigest(const std::string& stored)
{
  if (stored.size() != 32)
    return false;
  for (const char c : stored)
  {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex)
      return false;
  }
  return true;
}
