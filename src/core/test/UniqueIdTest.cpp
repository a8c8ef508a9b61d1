#include "core/UniqueId.h"
#include "core/TextUtils.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

TEST(UniqueIdTest, FixedBytesWriteAsLowercaseGroupsWithLeadingZeros)
{
  const UniqueIdBytes bytes = {0x00, 0x01, 0x0a, 0xff, 0x10, 0x00, 0x4b, 0xcd,
                               0x8e, 0x0f, 0x00, 0x00, 0x7a, 0xb9, 0x05, 0xde};
  std::ostringstream out;
  WriteUniqueId(out, bytes);
  EXPECT_EQ("00010aff-1000-4bcd-8e0f-00007ab905de", out.str());
}

TEST(UniqueIdTest, NewIdentifiersAreWellFormedVersionFourAndDiffer)
{
  const std::string first = TextUtils::CreateUUID();
  const std::string second = TextUtils::CreateUUID();
  EXPECT_NE(first, second);
  for (const std::string& id : {first, second})
  {
    ASSERT_EQ(36u, id.size()) << id;
    for (size_t i = 0; i < id.size(); ++i)
    {
      if (i == 8 || i == 13 || i == 18 || i == 23)
        EXPECT_EQ('-', id[i]) << id;
      else
        EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
    }
    EXPECT_EQ('4', id[14]) << id;
    EXPECT_NE(std::string::npos, std::string("89ab").find(id[19])) << id;
  }
}

// Python's own parser must read every one back to the same text.
TEST(UniqueIdTest, PythonReadsAThousandBackUnchanged)
{
  const std::filesystem::path list = std::filesystem::temp_directory_path() /
                                     ("uuids-" + std::to_string(getpid()));
  {
    std::ofstream out(list);
    for (int i = 0; i < 1000; ++i)
      out << TextUtils::CreateUUID() << '\n';
  }
  const std::string command = "/usr/bin/python3 -c \"import uuid,sys\n"
                              "lines=open(sys.argv[1]).read().split()\n"
                              "assert len(lines)==1000 and len(set(lines))==1000\n"
                              "for s in lines:\n"
                              "  assert str(uuid.UUID(s))==s, s\" '" +
                              list.string() + "'";
  const int status = std::system(command.c_str());
  std::filesystem::remove(list);
  EXPECT_EQ(0, status);
}
