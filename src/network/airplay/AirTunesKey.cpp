#include "network/airplay/AirTunesKey.h"

#include "core/Log.h"
#include "filesystem/protocols/SpecialProtocol.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr unsigned KeyBits = 2048;
constexpr size_t MaxKeyFileSize = 16384;

std::string ReadSmallFile(const std::string& path)
{
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return "";
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0 && text.size() < MaxKeyFileSize)
    text.append(buffer, static_cast<size_t>(got));
  close(fd);
  return text.size() < MaxKeyFileSize ? text : "";
}

// True when the text is an RSA private key OpenSSL reads.
bool IsRsaKey(const std::string& pem)
{
  if (pem.find("-----BEGIN RSA PRIVATE KEY-----") == std::string::npos)
    return false;
  EVP_PKEY* key = nullptr;
  std::unique_ptr<OSSL_DECODER_CTX, decltype(&OSSL_DECODER_CTX_free)> decoder(
      OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA", OSSL_KEYMGMT_SELECT_KEYPAIR,
                                    nullptr, nullptr),
      &OSSL_DECODER_CTX_free);
  if (!decoder)
    return false;
  const auto* data = reinterpret_cast<const unsigned char*>(pem.data());
  size_t length = pem.size();
  const bool ok = OSSL_DECODER_from_data(decoder.get(), &data, &length) == 1 && key != nullptr;
  EVP_PKEY_free(key);
  return ok;
}

std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> GenerateRsaKey()
{
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(nullptr, &EVP_PKEY_free);
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
  EVP_PKEY* made = nullptr;
  if (context && EVP_PKEY_keygen_init(context.get()) == 1 &&
      EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), KeyBits) == 1 &&
      EVP_PKEY_generate(context.get(), &made) == 1)
    key.reset(made);
  return key;
}

std::string MakeKey()
{
  const auto key = GenerateRsaKey();
  if (!key)
    return "";
  // The receiving library reads the key's own structure, not PKCS #8.
  std::unique_ptr<OSSL_ENCODER_CTX, decltype(&OSSL_ENCODER_CTX_free)> encoder(
      OSSL_ENCODER_CTX_new_for_pkey(key.get(), OSSL_KEYMGMT_SELECT_KEYPAIR, "PEM", "type-specific",
                                    nullptr),
      &OSSL_ENCODER_CTX_free);
  if (!encoder)
    return "";
  unsigned char* data = nullptr;
  size_t length = 0;
  if (OSSL_ENCODER_to_data(encoder.get(), &data, &length) != 1 || data == nullptr)
    return "";
  std::string pem(reinterpret_cast<char*>(data), length);
  OPENSSL_clear_free(data, length);
  return pem;
}

// Written beside the file and renamed over it, readable by the user alone
// from the first byte on.
bool StoreKey(const std::string& path, const std::string& pem)
{
  const std::string partial = path + ".part";
  unlink(partial.c_str());
  const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  size_t done = 0;
  while (done < pem.size())
  {
    const ssize_t n = write(fd, pem.data() + done, pem.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == pem.size() && fsync(fd) == 0;
  close(fd);
  if (!written || rename(partial.c_str(), path.c_str()) != 0)
  {
    unlink(partial.c_str());
    return false;
  }
  return true;
}

} // namespace

namespace AIRTUNES
{

std::string LoadOrCreateKey(const std::string& file)
{
  const std::string path = CSpecialPaths::TranslatePath(file);
  std::string pem = ReadSmallFile(path);
  if (IsRsaKey(pem))
  {
    // A copy made readable by others since is closed again.
    chmod(path.c_str(), 0600);
    return pem;
  }
  pem = MakeKey();
  if (pem.empty())
  {
    CLog::Log(LOGERROR, "AIRTUNES: could not make the receiver's key");
    return "";
  }
  if (!StoreKey(path, pem))
    CLog::Log(LOGWARNING, "AIRTUNES: could not store the receiver's key in %s", file.c_str());
  else
    CLog::Log(LOGINFO, "AIRTUNES: made the receiver's key");
  return pem;
}

} // namespace AIRTUNES
