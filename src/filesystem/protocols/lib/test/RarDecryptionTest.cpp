// Encrypted archives: members and headers decrypted with the right
// password, refused with a wrong one; the key derivation against sha1sum
// and its cache.

#include "filesystem/protocols/lib/CipherState.h"
#include "filesystem/protocols/lib/test/RarBuilder.h"
#include "filesystem/protocols/lib/test/RarFixtures.h"
#include "filesystem/protocols/lib/test/RarTestExtract.h"
#include "testsupport/LogCapture.h"
#include "testsupport/RarStreamReader.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using testsupport::CTempFolder;
using testsupport::ReadFile;

namespace
{

class RarDecryptionTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  CTempFolder m_temp{"pemtar-rarcrypt"};
};

std::string FromName(const std::string& name)
{
  return "This is from " + name;
}

} // namespace

TEST_F(RarDecryptionTest, ExtractsEncryptedArchivesWithThePassword)
{
  RAR_FIXTURES_OR_SKIP(dir);
  struct Member
  {
    const char* name;
    std::string data;
  };
  struct Case
  {
    const char* archive;
    const char* password;
    bool solid;
    std::vector<Member> members;
  };
  const std::vector<Member> letters = {{"a.txt", FromName("a.txt")},
                                       {"b.txt", FromName("b.txt")},
                                       {"c.txt", FromName("c.txt")},
                                       {"d.txt", FromName("d.txt")}};
  const std::vector<Member> foobar = {{"foo.txt", "data of foo.txt\n"},
                                      {"bar.txt", "data of bar.txt\n"}};
  const Case cases[] = {
      {"read_format_rar4_encrypted_filenames.rar", "password", false, letters},
      {"read_format_rar4_solid_encrypted.rar", "password", true, letters},
      {"read_format_rar4_solid_encrypted_filenames.rar", "password", true, letters},
      {"read_format_rar_encryption_data.rar", "12345678", false, foobar},
      {"read_format_rar_encryption_partially.rar", "12345678", false, foobar},
      {"read_format_rar_encryption_header.rar", "12345678", false, foobar},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.archive);
    const std::string archive = dir + "/" + c.archive;
    std::vector<std::string> names;
    for (const Member& member : c.members)
      names.emplace_back(member.name);
    EXPECT_EQ(rartest::ListWithPassword(archive, c.password), names);

    const std::string out = m_temp.Path(c.archive);
    ASSERT_TRUE(rartest::ExtractWithPassword(archive, out, c.password));
    for (const Member& member : c.members)
      EXPECT_EQ(ReadFile(out + "/" + member.name), member.data) << member.name;

    if (c.solid)
      continue;
    for (const Member& member : c.members)
    {
      testsupport::CRarStreamReader reader;
      ASSERT_TRUE(reader.Open(archive, member.name, c.password)) << member.name;
      std::string bytes(64, '\0');
      const ssize_t got = reader.Read(bytes.data(), bytes.size());
      ASSERT_GE(got, 0) << member.name;
      bytes.resize(static_cast<size_t>(got));
      EXPECT_EQ(bytes, member.data) << member.name;
    }
  }
}

TEST_F(RarDecryptionTest, RefusesAWrongPasswordClearly)
{
  RAR_FIXTURES_OR_SKIP(dir);
  struct Case
  {
    const char* archive;
    const char* password;
    const char* message;
    // What comes out before the member that fails.
    std::vector<const char*> extracted;
  };
  const Case cases[] = {
      {"read_format_rar_encryption_header.rar", "1234567", "(header checksum)", {}},
      {"read_format_rar4_encrypted_filenames.rar", "passwort", "(header checksum)", {}},
      {"read_format_rar_encryption_data.rar", "1234567", "(CRC error)", {}},
      {"read_format_rar4_solid_encrypted.rar", "passwort", "(CRC error)", {}},
      // Its last member has a password of its own.
      {"read_format_rar4_encrypted.rar", "password", "(CRC error)", {"a.txt", "b.txt", "c.txt"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.archive);
    testsupport::CLogCapture log;
    const std::string archive = dir + "/" + c.archive;
    const std::string out = m_temp.Path(std::string("wrong-") + c.archive);
    EXPECT_FALSE(rartest::ExtractWithPassword(archive, out, c.password));
    EXPECT_TRUE(log.Has(std::string("wrong password or damaged data ") + c.message));
    std::vector<std::string> files;
    if (std::filesystem::exists(out))
      for (const auto& entry : std::filesystem::directory_iterator(out))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, std::vector<std::string>(c.extracted.begin(), c.extracted.end()));
  }

  // The streaming reader never serves the bytes of a wrong key as the member.
  testsupport::CRarStreamReader reader;
  ASSERT_TRUE(reader.Open(dir + "/read_format_rar_encryption_data.rar", "foo.txt", "1234567"));
  char buffer[64];
  EXPECT_EQ(reader.Read(buffer, sizeof(buffer)), -1);
}

TEST_F(RarDecryptionTest, TheEntryPointsTakeThePassword)
{
  RAR_FIXTURES_OR_SKIP(dir);
  const std::string plain = dir + "/read_format_rar4_encrypted.rar";
  const std::string hidden = dir + "/read_format_rar4_encrypted_filenames.rar";
  struct Case
  {
    std::string archive;
    const char* password;
    const char* member;
    // Listed members and the extraction's answer; -1 leaves either out.
    int listed;
    int extracted;
    const char* content;
  };
  const Case cases[] = {
      {plain, nullptr, "a.txt", 4, 1, "This is from a.txt"},
      {plain, nullptr, "b.txt", -1, 0, nullptr},
      {plain, "password", "b.txt", 4, 1, "This is from b.txt"},
      {plain, "password", "d.txt", -1, 0, nullptr},
      {plain, "", "b.txt", -1, 0, nullptr},
      {hidden, nullptr, "c.txt", 0, 0, nullptr},
      {hidden, "passwort", "c.txt", 0, 0, nullptr},
      {hidden, "password", "c.txt", 4, 1, "This is from c.txt"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.archive + " " + (c.password != nullptr ? c.password : "(none)") + " " +
                 c.member);
    if (c.listed >= 0)
    {
      RarListEntry* list = nullptr;
      EXPECT_EQ(RarPortList(c.archive.c_str(), &list, c.password), c.listed);
      RarPortFreeList(list);
    }
    const std::string out = m_temp.Path(std::string("entry-") + c.member);
    std::filesystem::remove_all(out);
    const int extracted = RarPortExtract(c.archive.c_str(), out.c_str(), c.member, nullptr, nullptr,
                                         nullptr, nullptr, c.password);
    if (c.extracted >= 0)
    {
      EXPECT_EQ(extracted, c.extracted);
    }
    const std::string file = out + "/" + c.member;
    EXPECT_EQ(std::filesystem::exists(file), c.content != nullptr);
    if (c.content != nullptr)
    {
      EXPECT_EQ(ReadFile(file), c.content);
    }
  }
  // "password" itself is a word of the library's messages.
  testsupport::CLogCapture log;
  RarListEntry* list = nullptr;
  EXPECT_EQ(RarPortList(hidden.c_str(), &list, "s3cr3t-key"), 0);
  EXPECT_FALSE(log.Has("s3cr3t")) << "the password stays out of the log";
}

TEST_F(RarDecryptionTest, RefusesTheOldCiphers)
{
  // The 1.5 and 2.0 ciphers and members of version 2.6 are not decrypted:
  // with a password given they are refused by name, never read as plain.
  struct Case
  {
    uint8_t version;
    const char* message;
  };
  const Case cases[] = {{15, "format 1.5"}, {20, "format 2.0"}, {26, "format 2.6"}};
  for (const Case& c : cases)
  {
    rartest::Stored member{"secret.txt", std::string(16, 'x')};
    member.flags = 0x0004;
    std::string archive = rartest::Archive({member});
    // The version byte of the file block: after the marker, the archive
    // block and 24 bytes of the file block.
    archive[7 + 13 + 24] = static_cast<char>(c.version);
    const std::string file = m_temp.Write("old.rar", archive);
    testsupport::CLogCapture log;
    const std::string out = m_temp.Path("old");
    EXPECT_FALSE(rartest::ExtractWithPassword(file, out, "password")) << c.message;
    EXPECT_TRUE(log.Has(std::string("cipher of ") + c.message)) << c.message;
    EXPECT_FALSE(std::filesystem::exists(out + "/secret.txt")) << c.message;
  }
}

TEST_F(RarDecryptionTest, ReadsAndSeeksAnEncryptedStoredMember)
{
  // No fixture stores an encrypted member: this one is encrypted by the
  // openssl tool with the key derived for it, and ends in 15 bytes of
  // padding that must never be served.
  if (!testsupport::HaveTool("openssl"))
    GTEST_SKIP() << "openssl not installed: run tools/install-deps";
  const uint8_t salt[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  uint8_t key[16];
  uint8_t iv[16];
  RarPort::DeriveAesKey("secret", salt, key, iv);
  const auto hex = [](const uint8_t* bytes) {
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
      char two[3];
      std::snprintf(two, sizeof(two), "%02x", bytes[i]);
      text += two;
    }
    return text;
  };
  const std::string data = rartest::Noise(600001, 3);
  std::string padded = data;
  padded.resize((data.size() + 15) / 16 * 16, '\0');
  const std::string plain = m_temp.Write("plain.bin", padded);
  const std::string cipher = m_temp.Path("cipher.bin");
  ASSERT_EQ(testsupport::RunTool({"openssl", "enc", "-aes-128-cbc", "-nopad", "-K", hex(key), "-iv",
                                  hex(iv), "-in", plain, "-out", cipher}),
            0);
  const std::string encrypted = ReadFile(cipher);
  ASSERT_EQ(encrypted.size(), padded.size());

  std::string body;
  rartest::Put32(body, static_cast<uint32_t>(encrypted.size()));
  rartest::Put32(body, static_cast<uint32_t>(data.size()));
  body.push_back(3);
  rartest::Put32(body, rartest::Crc(data));
  rartest::Put32(body, 0x3EDA0000);
  body.push_back(29);
  body.push_back(0x30);
  rartest::Put16(body, 8);
  rartest::Put32(body, 0x81A4);
  body += "data.bin";
  body.append(reinterpret_cast<const char*>(salt), sizeof(salt));
  const std::string archive = m_temp.Write(
      "stored.rar", rartest::Marker() + rartest::MainBlock() +
                        rartest::Block(0x74, 0x8000 | 0x0400 | 0x0004, body) + encrypted +
                        rartest::EndBlock());

  const std::string out = m_temp.Path("stored");
  ASSERT_TRUE(rartest::ExtractWithPassword(archive, out, "secret"));
  EXPECT_TRUE(ReadFile(out + "/data.bin") == data);

  {
    // Read through: the padding would make the member's size wrong.
    testsupport::CRarStreamReader whole;
    ASSERT_TRUE(whole.Open(archive, "data.bin", "secret"));
    std::string bytes;
    std::vector<char> chunk(70000);
    ssize_t got = 0;
    while ((got = whole.Read(chunk.data(), chunk.size())) > 0)
      bytes.append(chunk.data(), static_cast<size_t>(got));
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(bytes == data);
  }

  testsupport::CRarStreamReader reader;
  ASSERT_TRUE(reader.Open(archive, "data.bin", "secret"));
  const auto readAt = [&](int64_t position, size_t size) {
    std::string bytes(size, '\0');
    if (!reader.Seek(position))
      return std::string("seek failed");
    size_t filled = 0;
    while (filled < size)
    {
      const ssize_t got = reader.Read(bytes.data() + filled, size - filled);
      if (got <= 0)
        break;
      filled += static_cast<size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
  };
  // Block boundaries and not, near the start, in the middle and at the end.
  for (const int64_t position : {int64_t{300001}, int64_t{5}, int64_t{400000}, int64_t{599990}})
  {
    const std::string expected = data.substr(static_cast<size_t>(position), 1000);
    EXPECT_TRUE(readAt(position, 1000) == expected) << position;
  }
}

TEST_F(RarDecryptionTest, DerivesKeysAsSha1sumUntilTheInPlaceBlocks)
{
  if (!testsupport::HaveTool("sha1sum"))
    GTEST_SKIP() << "sha1sum not installed";
  const uint8_t salt[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // With the salt, 28 code units make 64 bytes a round; 29 make 66, and
  // some rounds then take a whole block straight from them.
  for (const int units : {3, 28, 29, 40})
  {
    const std::string password(static_cast<size_t>(units), 'p');
    uint8_t key[16];
    uint8_t iv[16];
    RarPort::DeriveAesKey(password, salt, key, iv);

    std::string raw;
    for (char c : password)
      raw += std::string{c, '\0'};
    raw.append(reinterpret_cast<const char*>(salt), sizeof(salt));
    const std::string stream = m_temp.Path("rounds.bin");
    {
      std::ofstream out(stream, std::ios::binary);
      for (uint32_t i = 0; i < 0x40000; ++i)
      {
        const char number[3] = {static_cast<char>(i), static_cast<char>(i >> 8),
                                static_cast<char>(i >> 16)};
        out.write(raw.data(), static_cast<std::streamsize>(raw.size()));
        out.write(number, 3);
      }
    }
    std::string printed;
    ASSERT_EQ(testsupport::RunToolForOutput({"sha1sum", stream}, printed), 0);
    // The key holds the first four digest words, each little-endian.
    std::string plainKey;
    for (int word = 0; word < 4; ++word)
      for (int byte = 3; byte >= 0; --byte)
        plainKey += printed.substr(static_cast<size_t>(word * 8 + byte * 2), 2);
    char hex[33];
    for (int i = 0; i < 16; ++i)
      std::snprintf(hex + 2 * i, 3, "%02x", key[i]);
    if (units <= 28)
      EXPECT_EQ(std::string(hex), plainKey) << units << " units";
    else
      EXPECT_NE(std::string(hex), plainKey) << units << " units";
  }
}

TEST_F(RarDecryptionTest, CachesTheLastFourKeys)
{
  RarPort::KeyCache& cache = RarPort::KeyCache::Instance();
  cache.Wipe();
  const uint8_t salt[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  uint8_t key[16];
  uint8_t iv[16];
  uint8_t cachedKey[16];
  uint8_t cachedIv[16];
  RarPort::DeriveAesKey("first", salt, key, iv);
  ASSERT_TRUE(cache.Find("first", salt, cachedKey, cachedIv));
  EXPECT_EQ(std::memcmp(key, cachedKey, 16), 0);
  EXPECT_EQ(std::memcmp(iv, cachedIv, 16), 0);
  // The same password without the salt is another key.
  EXPECT_FALSE(cache.Find("first", nullptr, cachedKey, cachedIv));
  RarPort::DeriveAesKey("first", nullptr, cachedKey, cachedIv);
  EXPECT_NE(std::memcmp(key, cachedKey, 16), 0);

  for (const char* password : {"second", "third", "fourth"})
    RarPort::DeriveAesKey(password, salt, key, iv);
  EXPECT_FALSE(cache.Find("first", salt, key, iv)) << "the oldest entry gives way";
  EXPECT_TRUE(cache.Find("fourth", salt, key, iv));
  cache.Wipe();
  EXPECT_FALSE(cache.Find("fourth", salt, key, iv));

  // Whole blocks only.
  RarPort::CipherState cipher;
  cipher.SetKeys("x", salt, 29);
  uint8_t data[20] = {};
  EXPECT_EQ(cipher.DecryptAes(data, sizeof(data)), 16u);
}
