/*
 * Checks the Base64 codec against small fixed tables and then against the system's base64 command
 * on whole files. The helpers carry data as strings with explicit lengths, so NUL bytes survive
 * the trip from file or pipe into the codec. The overloads that fill a caller's string are called
 * directly, because they must leave it untouched on null or zero-length input.
 */
#include "core/Base64Codec.h"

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

std::string CommandOutput(const std::string& command)
{
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
    output.append(buffer, n);
  pclose(pipe);
  return output;
}

std::string Encode(const std::string& bytes)
{
  return Base64Codec::Encode(bytes.data(), static_cast<unsigned>(bytes.size()));
}

std::string Decode(const std::string& text)
{
  return Base64Codec::Decode(text.data(), static_cast<unsigned>(text.size()));
}
} // namespace

TEST(Base64Codec, EncodePadsTheLastGroup)
{
  struct Case
  {
    std::string bytes;
    const char* text;
  };
  // "ab" is 01100001 01100010; cut into sixes and filled with zeros it gives 24, 22, 8, hence
  // "YWI", and one '=' completes the group of four.
  const Case cases[] = {
      {"abc", "YWJj"},
      {"ab", "YWI="},
      {"a", "YQ=="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xFF\xFE\x00\xFB", 4), "//4A+w=="},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.text, Encode(c.bytes));

  std::string output = "kept";
  Base64Codec::Encode("abc", 0, output);
  Base64Codec::Encode(nullptr, 3, output);
  EXPECT_EQ("kept", output);
  Base64Codec::Encode("abc", 3, output);
  EXPECT_EQ("YWJj", output);
}

TEST(Base64Codec, DecodeStopsAtPaddingAndSkipsLineBreaks)
{
  struct Case
  {
    std::string text;
    std::string bytes;
  };
  // In "YW*j" the sextets are 24, 22, 63, 35, which join to the bytes 0x61, 0x6F, 0xE3.
  const Case cases[] = {
      {"YWI=", "ab"},
      {"YWI", "ab"},
      {"YQ==", "a"},
      {"YWJj=Zm9v", "abc"},
      {"Y", "`"}, // one character: its six bits shifted left by two
      {"Zm9v\r\nYmFy", "foobar"},
      {"  Zm9vYg==\n", "foob"},
      {"Zm9v\tYmE=\r\n", "fooba"},
      {"YW*j", "ao\xE3"}, // a foreign character other than a blank counts as 63
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.bytes, Decode(c.text)) << c.text;

  std::string output = "kept";
  Base64Codec::Decode("YWJj", 0, output);
  Base64Codec::Decode(nullptr, 4, output);
  EXPECT_EQ("kept", output);
  Base64Codec::Decode("YWJj", 4, output);
  EXPECT_EQ("abc", output);
}

TEST(Base64Codec, AgreesWithTheBase64Command)
{
  const std::string binary = testing::TempDir() + "base64-fixture.bin";
  {
    std::ofstream out(binary, std::ios::binary | std::ios::trunc);
    // 37 is odd, so the first 256 steps reach each byte value once; i / 256 shifts the later
    // rounds. 1000 leaves remainder 1 by 3, so the encoded text ends in "==".
    for (int i = 0; i < 1000; ++i) // every byte value, length not a multiple of 3
      out.put(static_cast<char>(i * 37 + i / 256));
  }
  for (const std::string& path : {std::string("/usr/share/common-licenses/GPL-3"), binary})
  {
    const std::string bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    // -w0 turns off wrapping and the final newline, which Encode does not produce either.
    EXPECT_EQ(CommandOutput("base64 -w0 '" + path + "'"), Encode(bytes)) << path;

    const std::string wrapped = CommandOutput("base64 '" + path + "'");
    ASSERT_NE(std::string::npos, wrapped.find('\n'));
    EXPECT_EQ(bytes, Decode(wrapped)) << path;
  }
  std::remove(binary.c_str());
}
