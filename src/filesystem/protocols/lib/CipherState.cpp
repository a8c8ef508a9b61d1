/*
 * Turns a password and optional salt into AES key material and decrypts data in place with the
 * result. SetKeys picks one of two paths by version: above 20 it derives a key and IV through the
 * process-wide cache, otherwise it folds the password into three running bytes. Decrypt takes the
 * same branch, so SetKeys has to come first. Both paths carry state from call to call, which means
 * a member's data must be passed in order, with RestartChain called after a jump in AES data.
 */
#include "filesystem/protocols/lib/CipherState.h"

#include "filesystem/protocols/lib/RarNames.h"

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/sha1.h>

#include <cstring>
#include <vector>

namespace RarPort
{

// The library's context lives in the opaque bytes, so the header needs no nettle include; a larger
// context must fail the build here.
static_assert(sizeof(sha1_ctx) <= sizeof(Sha1Context::opaque), "room for the hash state");

namespace
{

sha1_ctx& Context(Sha1Context& context)
{
  return *reinterpret_cast<sha1_ctx*>(context.opaque);
}

// bits must be 1 to 31: with 0 the right shift would be by 32, which is undefined.
uint32_t Rotate(uint32_t value, int bits)
{
  return (value << bits) | (value >> (32 - bits));
}

// What the in-place transform leaves in a block: W64..W79, little-endian.
void LeaveScheduleTail(uint8_t* block)
{
  uint32_t w[80];
  for (int t = 0; t < 16; ++t)
    w[t] = (static_cast<uint32_t>(block[4 * t]) << 24) |
           (static_cast<uint32_t>(block[4 * t + 1]) << 16) |
           (static_cast<uint32_t>(block[4 * t + 2]) << 8) | block[4 * t + 3];
  for (int t = 16; t < 80; ++t)
    w[t] = Rotate(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  for (int k = 0; k < 16; ++k)
    for (int b = 0; b < 4; ++b)
      block[4 * k + b] = static_cast<uint8_t>(w[64 + k] >> (8 * b));
}

// explicit_bzero is not optimised away, as a memset before the end of a buffer's life may be.
void Wipe(void* data, size_t size)
{
  explicit_bzero(data, size);
}

// The password as UTF-16 code units (at most 126), little-endian.
std::vector<uint8_t> PasswordBytes(const std::string& password)
{
  std::vector<uint8_t> bytes;
  const std::wstring wide = Utf8ToWide(password);
  size_t units = 0;
  const auto put = [&](uint32_t unit) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
    ++units;
  };
  for (wchar_t c : wide)
  {
    const auto code = static_cast<uint32_t>(c);
    if (code > 0xFFFF)
    {
      // A surrogate pair goes in whole or not at all: with 125 units used, the password ends
      // there. U+1F600 gives D83D, then DE00.
      if (units + 2 > 126)
        break;
      put(0xD800 + ((code - 0x10000) >> 10));
      put(0xDC00 + ((code - 0x10000) & 0x3FF));
      continue;
    }
    if (units + 1 > 126)
      break;
    put(code);
  }
  return bytes;
}

} // namespace

void Sha1Init(Sha1Context& context)
{
  sha1_init(&Context(context));
  context.total = 0;
}

void Sha1Update(Sha1Context& context, uint8_t* data, size_t size)
{
  const size_t buffered = context.total % 64;
  context.total += size;
  if (buffered + size < 64)
  {
    sha1_update(&Context(context), size, data);
    return;
  }
  // The bytes that complete the pending block are hashed but left unchanged in the caller's
  // buffer. Only later whole blocks are rewritten: with 40 bytes pending and 100 given, 24
  // complete the block, bytes 24 to 87 are overwritten and 12 stay pending.
  const size_t head = 64 - buffered;
  sha1_update(&Context(context), head, data);
  size_t at = head;
  for (; at + 64 <= size; at += 64)
  {
    sha1_update(&Context(context), 64, data + at);
    // Must follow the hashing, since it destroys the block's input.
    LeaveScheduleTail(data + at);
  }
  sha1_update(&Context(context), size - at, data + at);
}

void Sha1Final(Sha1Context& context, uint32_t digest[5])
{
  uint8_t bytes[SHA1_DIGEST_SIZE];
  sha1_digest(&Context(context), sizeof(bytes), bytes);
  for (int i = 0; i < 5; ++i)
    digest[i] = (static_cast<uint32_t>(bytes[4 * i]) << 24) |
                (static_cast<uint32_t>(bytes[4 * i + 1]) << 16) |
                (static_cast<uint32_t>(bytes[4 * i + 2]) << 8) | bytes[4 * i + 3];
  Wipe(context.opaque, sizeof(context.opaque));
  context.total = 0;
}

KeyCache& KeyCache::Instance()
{
  static KeyCache cache;
  return cache;
}

KeyCache::~KeyCache()
{
  Wipe();
}

void KeyCache::Wipe()
{
  std::lock_guard<std::mutex> lock(m_lock);
  // The member Wipe hides the free function here. Zeroing also clears the used flags, so Find
  // skips the slots.
  explicit_bzero(m_entries, sizeof(m_entries));
  m_next = 0;
}

bool KeyCache::Find(const std::string& password, const uint8_t* salt, uint8_t key[16],
                    uint8_t iv[16])
{
  std::lock_guard<std::mutex> lock(m_lock);
  for (const Entry& entry : m_entries)
  {
    if (!entry.used || password.size() >= sizeof(entry.password) ||
        std::strncmp(entry.password, password.c_str(), sizeof(entry.password)) != 0)
      continue;
    // A pair without a salt and one with a salt never match, even for the same password.
    if (entry.hasSalt != (salt != nullptr) ||
        (salt != nullptr && std::memcmp(entry.salt, salt, sizeof(entry.salt)) != 0))
      continue;
    std::memcpy(key, entry.key, 16);
    std::memcpy(iv, entry.iv, 16);
    return true;
  }
  return false;
}

void KeyCache::Store(const std::string& password, const uint8_t* salt, const uint8_t key[16],
                     const uint8_t iv[16])
{
  std::lock_guard<std::mutex> lock(m_lock);
  Entry& entry = m_entries[m_next];
  // Slots are reused in turn, so a fifth Store overwrites the first.
  m_next = (m_next + 1) % 4;
  explicit_bzero(&entry, sizeof(entry));
  std::strncpy(entry.password, password.c_str(), sizeof(entry.password) - 1);
  entry.used = true;
  entry.hasSalt = salt != nullptr;
  if (salt != nullptr)
    std::memcpy(entry.salt, salt, sizeof(entry.salt));
  std::memcpy(entry.key, key, 16);
  std::memcpy(entry.iv, iv, 16);
}

void DeriveAesKey(const std::string& password, const uint8_t* salt, uint8_t key[16], uint8_t iv[16])
{
  if (KeyCache::Instance().Find(password, salt, key, iv))
    return;
  std::vector<uint8_t> raw = PasswordBytes(password);
  if (salt != nullptr)
    raw.insert(raw.end(), salt, salt + 8);

  Sha1Context context;
  Sha1Init(context);
  constexpr uint32_t ROUNDS = 0x40000;
  uint32_t digest[5];
  for (uint32_t i = 0; i < ROUNDS; ++i)
  {
    // raw may come back altered and feeds the next round in that state, so it must not be rebuilt
    // or made const inside the loop.
    Sha1Update(context, raw.data(), raw.size());
    uint8_t number[3] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                         static_cast<uint8_t>(i >> 16)};
    Sha1Update(context, number, sizeof(number));
    if (i % (ROUNDS / 16) == 0)
    {
      // Sha1Final wipes its context, so the IV byte is taken from a copy. This happens every
      // 16,384 rounds: round 0 gives iv[0], round 245,760 gives iv[15].
      Sha1Context copy = context;
      Sha1Final(copy, digest);
      iv[i / (ROUNDS / 16)] = static_cast<uint8_t>(digest[4]);
    }
  }
  Sha1Final(context, digest);
  // Each word is stored low byte first: 0x11223344 becomes 44 33 22 11. The fifth word is not part
  // of the key.
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 4; ++k)
      key[4 * j + k] = static_cast<uint8_t>(digest[j] >> (8 * k));
  Wipe(raw.data(), raw.size());
  Wipe(digest, sizeof(digest));
  KeyCache::Instance().Store(password, salt, key, iv);
}

// chain is the previous cipher block and moves with each decryption; initial keeps the IV for a
// return to the member's start.
struct CipherState::Aes
{
  aes128_ctx context;
  uint8_t chain[AES_BLOCK_SIZE];
  uint8_t initial[AES_BLOCK_SIZE];
};

CipherState::CipherState() = default;

CipherState::~CipherState()
{
  if (m_aes)
    Wipe(m_aes.get(), sizeof(Aes));
}

bool CipherState::Supported(int unpackVersion)
{
  if (unpackVersion == 15 || unpackVersion == 20 || unpackVersion == 26)
    return false;
  return true;
}

void CipherState::SetKeys(const std::string& password, const uint8_t* salt, int unpackVersion)
{
  m_version = unpackVersion;
  if (unpackVersion > 20)
  {
    uint8_t key[16];
    uint8_t iv[16];
    DeriveAesKey(password, salt, key, iv);
    if (!m_aes)
      m_aes = std::make_unique<Aes>();
    aes128_set_decrypt_key(&m_aes->context, key);
    std::memcpy(m_aes->chain, iv, sizeof(iv));
    std::memcpy(m_aes->initial, iv, sizeof(iv));
    Wipe(key, sizeof(key));
    Wipe(iv, sizeof(iv));
    return;
  }
  // For "AB" the sum ends at 83, the xor at 03 and the rotated byte at 89 (hex).
  m_sum13 = m_xor13 = m_rotate13 = 0;
  for (unsigned char b : password)
  {
    m_sum13 = static_cast<uint8_t>(m_sum13 + b);
    m_xor13 ^= b;
    const auto r = static_cast<uint8_t>(m_rotate13 + b);
    m_rotate13 = static_cast<uint8_t>((r << 1) | (r >> 7));
  }
}

size_t CipherState::DecryptAes(uint8_t* data, size_t size)
{
  // Rounds down to whole blocks: of 40 bytes, 32 are decrypted and the last 8 stay as they were.
  const size_t whole = size & ~static_cast<size_t>(AES_BLOCK_SIZE - 1);
  if (!m_aes || whole == 0)
    return 0;
  cbc_decrypt(&m_aes->context, reinterpret_cast<nettle_cipher_func*>(aes128_decrypt),
              AES_BLOCK_SIZE, m_aes->chain, whole, data, data);
  return whole;
}

void CipherState::RestartChain(const uint8_t* previousBlock)
{
  if (m_aes)
    std::memcpy(m_aes->chain, previousBlock != nullptr ? previousBlock : m_aes->initial,
                AES_BLOCK_SIZE);
}

void CipherState::Decrypt13(uint8_t* data, size_t size)
{
  for (size_t i = 0; i < size; ++i)
  {
    // The order matters, as each byte's sum uses the xor value just updated. After "AB" the first
    // step gives 8C, then 0F, which is subtracted from the data.
    m_xor13 = static_cast<uint8_t>(m_xor13 + m_rotate13);
    m_sum13 = static_cast<uint8_t>(m_sum13 + m_xor13);
    data[i] = static_cast<uint8_t>(data[i] - m_sum13);
  }
}

size_t CipherState::Decrypt(uint8_t* data, size_t size)
{
  if (m_version > 20)
    return DecryptAes(data, size);
  Decrypt13(data, size);
  return size;
}

} // namespace RarPort
