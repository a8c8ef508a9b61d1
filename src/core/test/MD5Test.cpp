/*
 * Checks CMD5 against fixed digests, against itself with the input cut into chunks, and against
 * the md5sum program on files. Digests are compared as upper-case hex text, except where the raw
 * bytes from Finalize are read. The file test depends on the machine: it needs md5sum and the
 * licence text it names.
 */
#include "core/MD5.h"
#include "core/TextUtils.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace
{
std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives an empty string when the pipe cannot be opened or md5sum prints nothing to standard
// output; the caller's check for 32 characters catches both.
std::string Md5sumOf(const std::string& path)
{
  FILE* pipe = popen(("md5sum '" + path + "'").c_str(), "r");
  if (pipe == nullptr)
    return {};
  char line[256] = {};
  const bool read = fgets(line, sizeof(line), pipe) != nullptr;
  pclose(pipe);
  if (!read)
    return {};
  // The first 32 characters are the digest in lower case, ahead of the file name; GetDigest gives
  // upper case.
  std::string digest(line, 32);
  TextUtils::ToUpper(digest);
  return digest;
}
} // namespace

TEST(MD5, KnownDigests)
{
  struct Case
  {
    std::string text;
    const char* digest;
  };
  const Case cases[] = {
      {"", ""}, // no digest at all for an empty text
      {"a", "0CC175B9C0F1B6A831C399E269772661"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.digest, CMD5::GetMD5(c.text)) << c.text;

  // An object that was never given data still has a digest, the MD5 of empty input.
  CMD5 nothing;
  EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E", nothing.GetDigest());

  CMD5 raw;
  raw.Append("abc", 3);
  unsigned char digest[16];
  raw.Finalize(digest);
  EXPECT_EQ(0x90, digest[0]);
  EXPECT_EQ(0x72, digest[15]);
}

TEST(MD5, AppendingInChunksGivesTheSameDigest)
{
  std::string text;
  for (int i = 0; i < 300; ++i)
    text += static_cast<char>(i * 7);
  const std::string whole = CMD5::GetMD5(text);

  CMD5 md5;
  size_t offset = 0;
  // 1 + 63 fill the first 64-byte block, 64 is a whole block, 65 leaves one byte over and 0 must
  // change nothing; with 107 they make 300.
  for (const size_t chunk : {1, 63, 64, 65, 0, 107})
  {
    md5.Append(text.data() + offset, chunk);
    offset += chunk;
  }
  ASSERT_EQ(text.size(), offset);
  EXPECT_EQ(whole, md5.GetDigest());
}

TEST(MD5, MatchesMd5sumOnFiles)
{
  std::vector<std::string> paths = {"/usr/share/common-licenses/GPL-3"};
  // Lengths around the padding boundary, where a counting slip shows.
  for (const size_t length : {0, 55, 56, 63, 64, 119, 120, 1000})
  {
    const std::string path = testing::TempDir() + "md5-" + std::to_string(length) + ".bin";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < length; ++i)
      out.put(static_cast<char>(i * 31 + 5));
    paths.push_back(path);
  }

  for (const std::string& path : paths)
  {
    const std::string data = ReadFile(path);
    CMD5 md5;
    for (size_t offset = 0; offset < data.size(); offset += 4096)
      md5.Append(data.data() + offset, std::min<size_t>(4096, data.size() - offset));
    const std::string expected = Md5sumOf(path);
    ASSERT_EQ(32u, expected.size()) << path;
    EXPECT_EQ(expected, md5.GetDigest()) << path;
  }
  // Starts at 1 because the first path belongs to the system.
  for (size_t i = 1; i < paths.size(); ++i)
    std::remove(paths[i].c_str());
}
