/*
 * Tests the ISO 9660 reader, its directory and its file class on images made by genisoimage or
 * xorriso, and on one written byte by byte. SetUp writes a source tree, Genisoimage turns it into
 * an image, and CDiscInDrive presents that image as the disc. Listings are compared with what
 * isoinfo prints, contents with the source files. The reader g_iso9660Reader is global and
 * remembers the disc, so TearDown clears it between tests. Several tests replace drive functions
 * to produce short reads, failing sectors or warnings.
 */
#include "filesystem/protocols/Iso9660.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/ISO9660Directory.h"
#include "filesystem/protocols/ISOFile.h"
#include "filesystem/protocols/OpticalDriveServices.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/DiscInDrive.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::CDiscInDrive;
using testsupport::CTempFolder;

namespace
{

// One entry as both trees hold it. Folders carry size 0 in both, so the recorded size of a folder
// record never enters the comparison.
struct Listed
{
  std::string name;
  int64_t size = 0;
  bool folder = false;

  bool operator==(const Listed& other) const = default;
};

// Lets a failed tree comparison print names and sizes instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Listed& entry)
{
  return out << (entry.folder ? "[" : "") << entry.name << (entry.folder ? "]" : "") << " "
             << entry.size;
}

using Tree = std::map<std::string, std::vector<Listed>>; // folder path ("/", "/A/") -> entries

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
std::string RandomBytes(size_t size, unsigned seed)
{
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(random() & 0xff);
  return bytes;
}

// The visible tree as isoinfo reads it with the same name extension: per
// folder its files, then its folders, each in disc order, hidden records
// and the folders under them left out.
Tree OracleTree(const std::string& image, const std::string& extension)
{
  std::vector<std::string> args = {"isoinfo", "-l", "-i", image};
  if (!extension.empty())
    args.push_back(extension);
  std::string output;
  EXPECT_EQ(testsupport::RunToolForOutput(args, output), 0);

  // Keeps the hidden flag next to the entry until the walk below, because a hidden folder also has
  // to take its whole subtree out.
  struct Raw
  {
    Listed entry;
    bool hidden = false;
  };
  std::map<std::string, std::vector<Raw>> raw;
  std::istringstream in(output);
  std::string text;
  std::string folder;
  const std::string heading = "Directory listing of ";
  while (std::getline(in, text))
  {
    if (text.rfind(heading, 0) == 0)
    {
      // A heading applies to all entry lines up to the next heading, so the current folder is
      // carried from line to line.
      folder = text.substr(heading.size());
      continue;
    }
    // perms links uid gid size month day year [ extent flags]  name
    const size_t open = text.find('[');
    const size_t close = text.find("]  ");
    // Requires at least one character after the three of "]  ", which keeps the length computed
    // for the name below from wrapping around.
    if (open == std::string::npos || close == std::string::npos || text.size() < close + 4)
      continue;
    std::istringstream fields(text.substr(0, open));
    std::string perms, links, uid, gid, size;
    fields >> perms >> links >> uid >> gid >> size;
    std::istringstream bracket(text.substr(open + 1, close - open - 1));
    std::string extent, flags;
    bracket >> extent >> flags;
    // Takes the text between "]  " and the last character of the line, which is dropped.
    std::string name = text.substr(close + 3, text.size() - close - 4);
    if (name == "." || name == ".." || perms.empty())
      continue;
    // Cuts the version suffix: "FAR.TXT;1" becomes "FAR.TXT". Without a ";" the find gives npos
    // and the name stays whole.
    name = name.substr(0, name.find(';'));
    const bool isFolder = perms[0] == 'd';
    // The flags are printed in hexadecimal and their lowest bit marks a hidden record.
    Raw entry{{name, isFolder ? 0 : std::stoll(size), isFolder},
              (std::stoi(flags, nullptr, 16) & 1) != 0};
    raw[folder].push_back(entry);
  }

  Tree tree;
  // A work list instead of recursion. Paths begin and end with "/", so a child's path is the
  // parent's plus its name and another "/".
  std::vector<std::string> pending = {"/"};
  while (!pending.empty())
  {
    const std::string at = pending.back();
    pending.pop_back();
    // Creates the entry even when nothing is added, so a visible folder without visible contents
    // still appears in the tree.
    std::vector<Listed>& listed = tree[at];
    // Two passes put files before folders while keeping disc order within each group, which is the
    // order the reader's listing must have.
    for (const bool folders : {false, true})
    {
      for (const Raw& entry : raw[at])
      {
        if (entry.hidden || entry.entry.folder != folders)
          continue;
        listed.push_back(entry.entry);
        // Only visible folders get here, so anything below a hidden one is never reached.
        if (folders)
          pending.push_back(at + entry.entry.name + "/");
      }
    }
  }
  return tree;
}

// The same through the directory front object, from iso9660://.
Tree ListedTree()
{
  Tree tree;
  std::vector<std::string> pending = {"/"};
  while (!pending.empty())
  {
    const std::string at = pending.back();
    pending.pop_back();
    CFileItemList items;
    const std::string url = "iso9660:/" + at;
    if (!XFILE::CDirectory::GetDirectory(url, items, "", XFILE::LIST_BYPASS_CACHE))
    {
      ADD_FAILURE() << "cannot list " << url;
      // The failed folder is left out of the tree, so the walk goes on and the comparison also
      // shows what is missing.
      continue;
    }
    std::vector<Listed>& listed = tree[at];
    for (int i = 0; i < items.Size(); ++i)
    {
      const CFileItem& item = *items[i];
      listed.push_back({item.GetLabel(), item.m_bIsFolder ? 0 : item.m_dwSize, item.m_bIsFolder});
      EXPECT_EQ(item.GetPath(), url + item.GetLabel() + (item.m_bIsFolder ? "/" : ""));
      if (item.m_bIsFolder)
        pending.push_back(at + item.GetLabel() + "/");
    }
  }
  return tree;
}

// Provides the source tree and image making. An image holds the tree as it was when Genisoimage
// ran; later writes to the folder do not reach it.
class ISO9660Test : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    ASSERT_TRUE(testsupport::HaveTool("genisoimage") && testsupport::HaveTool("isoinfo"));
    m_folder.Write("root/README.", "read me\n");
    m_folder.Write("root/a file with blanks.txt", "blanks\n");
    m_folder.Write("root/hidden.txt", "not listed\n");
    // 307200 bytes, exactly 150 sectors of 2048, so the end of this file coincides with the end of
    // a sector.
    m_folder.Write("root/Folder One/big file.bin", RandomBytes(300 * 1024, 1));
    m_folder.Write("root/Folder One/Sub Two/deep.txt", "deep\n");
    // One byte more than two sectors, so the last sector holds a single byte.
    m_folder.Write("root/Folder One/Sub Two/Deeper/deepest.dat", RandomBytes(4097, 2));
    m_folder.Write("root/Second/more.txt", "more\n");
    // One-letter names, which are neither "." nor "..".
    m_folder.Write("root/Q/x", "one letter\n");
    m_folder.Write("root/Second/Z/deep.txt", "z\n");
  }

  // Drops what the global reader remembers, or the next test could begin with this test's disc.
  void TearDown() override { g_iso9660Reader.Clear(); }

  std::string Genisoimage(const std::string& name, std::vector<std::string> options)
  {
    std::vector<std::string> args = {"genisoimage", "-quiet", "-V", "PEMTAR"};
    args.insert(args.end(), options.begin(), options.end());
    const std::string image = m_folder.Path(name);
    args.insert(args.end(), {"-o", image, m_folder.Path("root")});
    EXPECT_EQ(testsupport::RunTool(args, "", "", true), 0);
    return image;
  }

  std::string Source(const std::string& relative) const
  {
    // Reads the file as it is now, not as it was when an image was made, so a test that rewrites
    // it has to keep the old text itself.
    return testsupport::ReadFile(m_folder / ("root/" + relative));
  }

  CTempFolder m_folder{"pemtar-iso"};
};

// One way of making an image, together with the isoinfo option that selects the names expected
// from it. An empty extension means the primary names.
struct Variant
{
  const char* name;
  bool xorriso;
  std::vector<std::string> options;
  const char* extension; // of isoinfo: the names the reader must show
};

// Rock Ridge names win whenever the "RR" entry is there; Joliet is used only
// without it (xorriso writes no "RR" entry); plain images show the primary
// names without their version suffix.
TEST_F(ISO9660Test, ListingsAndCopiesAgreeWithIsoinfoAndTheSource)
{
  // The "rockridge" row also hides the folder Second, which checks that more.txt and Z below it
  // disappear as well.
  const std::vector<Variant> variants = {
      {"plain", false, {"-hidden", "hidden.txt"}, ""},
      {"joliet", false, {"-J", "-hidden", "hidden.txt"}, "-J"},
      {"rockridge", false, {"-R", "-hidden", "hidden.txt", "-hidden", "Second"}, "-R"},
      {"rockridge+joliet", false, {"-R", "-J", "-hidden", "hidden.txt"}, "-R"},
      {"xorriso", true, {}, "-J"},
  };
  for (const Variant& variant : variants)
  {
    SCOPED_TRACE(variant.name);
    std::string image;
    if (variant.xorriso)
    {
      if (!testsupport::HaveTool("xorriso"))
        ADD_FAILURE() << "xorriso is missing";
      image = m_folder.Path(std::string(variant.name) + ".iso");
      EXPECT_EQ(testsupport::RunTool({"xorriso", "-outdev", image, "-map", m_folder.Path("root"),
                                      "/", "-joliet", "on", "-hide", "on", "/hidden.txt"},
                                     "", "", true),
                0);
    }
    else
    {
      image = Genisoimage(std::string(variant.name) + ".iso", variant.options);
    }
    // Lives for one round of the loop, so each variant has its own disc.
    CDiscInDrive disc(image);

    const Tree expected = OracleTree(image, variant.extension);
    const Tree listed = ListedTree();
    EXPECT_EQ(listed, expected);
    bool hasHidden = false;
    // Checked apart from the comparison, since an oracle that missed the flag would agree with a
    // reader that missed it too. The upper case spelling covers the plain image.
    for (const Listed& entry : listed.at("/"))
      hasHidden = hasHidden || entry.name == "hidden.txt" || entry.name == "HIDDEN.TXT";
    EXPECT_FALSE(hasHidden) << "hidden records are never listed";

    if (std::string(variant.extension).empty())
      continue; // primary names differ from the source's
    int copied = 0;
    for (const auto& [folder, entries] : listed)
    {
      for (const Listed& entry : entries)
      {
        if (entry.folder)
          continue;
        ++copied;
        // Removes the leading slash: "/Folder One/" and "big file.bin" give "Folder One/big
        // file.bin", which fits both the address and the source folder.
        const std::string file = folder.substr(1) + entry.name;
        const std::string copy = m_folder.Path("copy.out");
        EXPECT_TRUE(XFILE::CFile::Copy(std::string("iso9660://") + file, copy)) << file;
        EXPECT_EQ(testsupport::ReadFile(copy), Source(file)) << file;
        struct stat status;
        ASSERT_EQ(XFILE::CFile::Stat(std::string("iso9660://") + file, &status), 0);
        EXPECT_EQ(status.st_size, static_cast<off_t>(Source(file).size()));
        EXPECT_TRUE(S_ISREG(status.st_mode));
      }
    }
    // Keeps an almost empty listing from passing. Even with Second hidden there are 6 visible
    // files.
    EXPECT_GE(copied, 5);
  }
}

// Reads of every size come out as the source, across sector ends and after
// seeks; the end answers 0 and the position never leaves the file.
TEST_F(ISO9660Test, ReadsSeeksAndTheEndOfAFile)
{
  CDiscInDrive disc(Genisoimage("reads.iso", {"-R"}));
  const std::string source = Source("Folder One/big file.bin");
  const CURL url("iso9660://Folder One/big file.bin");

  // The sizes lie below, on and above one sector of 2048 bytes; the last exceeds the whole file of
  // 307200 bytes.
  for (const size_t chunk : {1u, 100u, 2047u, 2048u, 2049u, 5000u, 65536u, 400000u})
  {
    SCOPED_TRACE(chunk);
    XFILE::CISOFile file;
    ASSERT_TRUE(file.Open(url));
    ASSERT_EQ(file.GetLength(), static_cast<int64_t>(source.size()));
    std::string read;
    std::vector<char> buffer(chunk);
    ssize_t n = 0;
    while ((n = file.Read(buffer.data(), buffer.size())) > 0)
      read.append(buffer.data(), static_cast<size_t>(n));
    EXPECT_EQ(n, 0) << "the end of the file is not an error";
    EXPECT_TRUE(read == source);
    // Asking again at the end must give 0 once more and leave the position at the length.
    EXPECT_EQ(file.Read(buffer.data(), buffer.size()), 0);
    EXPECT_EQ(file.GetPosition(), file.GetLength());
  }

  XFILE::CISOFile file;
  ASSERT_TRUE(file.Open(url));
  const int64_t length = file.GetLength();
  struct SeekCase
  {
    int64_t offset;
    int whence;
    int64_t expected;
  };
  // The cases run in order, each starting where the previous one stopped. A target outside the
  // file leaves the position alone: after -2048 from the end, one byte past the end still answers
  // length - 2048 and is not moved to the length.
  const SeekCase seeks[] = {
      {5000, SEEK_SET, 5000},           {-1000, SEEK_CUR, 4000},      {length, SEEK_SET, length},
      {length + 1, SEEK_SET, length},   {1, SEEK_CUR, length},        {-5, SEEK_SET, length},
      {-2048, SEEK_END, length - 2048}, {1, SEEK_END, length - 2048}, {4095, SEEK_SET, 4095},
  };
  for (const SeekCase& seek : seeks)
  {
    EXPECT_EQ(file.Seek(seek.offset, seek.whence), seek.expected)
        << seek.offset << " from " << seek.whence;
    EXPECT_EQ(file.GetPosition(), seek.expected);
  }
  char bytes[3000];
  // The last seek stopped at 4095, the final byte of a sector, so 3000 bytes run through 7094 and
  // touch three sectors.
  ASSERT_EQ(file.Read(bytes, sizeof(bytes)), 3000);
  EXPECT_EQ(std::string(bytes, 3000), source.substr(4095, 3000));
  EXPECT_EQ(file.Seek(0, 7), -1);
  EXPECT_EQ(file.Read(bytes, 0), 0);
}

// Runs of whole sectors are read in one go; a drive that gives a run short
// is read sector by sector instead, with the same bytes.
TEST_F(ISO9660Test, ShortRunReadsFallBackToSectors)
{
  const std::string image = Genisoimage("runs.iso", {"-R"});
  int runs = 0;
  CDiscInDrive disc(image, [&runs](OpticalDriveServices& drive) {
    // Copied before the replacement, because the new function would otherwise end up calling
    // itself.
    auto plain = drive.readBytes;
    drive.readBytes = [plain, &runs](int device, int64_t offset, char* buffer, size_t size) {
      if (size <= 2048)
        return plain(device, offset, buffer, size);
      ++runs;
      // Only half of a run is read and reported: 32768 bytes for a request of 65536. Single
      // sectors pass through unchanged, so the fallback can succeed.
      const int64_t got = plain(device, offset, buffer, size / 2);
      return got;
    };
  });
  const std::string source = Source("Folder One/big file.bin");
  XFILE::CISOFile file;
  ASSERT_TRUE(file.Open(CURL("iso9660://Folder One/big file.bin")));
  std::string read;
  std::vector<char> buffer(65536);
  ssize_t n = 0;
  while ((n = file.Read(buffer.data(), buffer.size())) > 0)
    read.append(buffer.data(), static_cast<size_t>(n));
  // Without this the matching bytes would prove nothing, as the shortened path might never have
  // been used.
  EXPECT_GT(runs, 0);
  EXPECT_TRUE(read == source);
}

// At most 29 files are open at once; a freed handle is used again.
TEST_F(ISO9660Test, TheThirtiethOpenFails)
{
  CDiscInDrive disc(Genisoimage("handles.iso", {"-R"}));
  // Held by pointer so that a single file can be destroyed later while the other 28 stay open.
  std::vector<std::unique_ptr<XFILE::CISOFile>> files;
  for (int i = 0; i < 29; ++i)
  {
    files.push_back(std::make_unique<XFILE::CISOFile>());
    ASSERT_TRUE(files.back()->Open(CURL("iso9660://README."))) << i;
  }
  XFILE::CISOFile thirtieth;
  EXPECT_FALSE(thirtieth.Open(CURL("iso9660://README.")));
  struct stat status;
  // Stat fails too while all handles are taken, although the file exists.
  EXPECT_EQ(thirtieth.Stat(CURL("iso9660://README."), &status), -1);
  // Destroying the file gives its handle back, and the same object whose Open failed before can
  // now use it.
  files[7].reset();
  EXPECT_TRUE(thirtieth.Open(CURL("iso9660://readme.")))
      << "names are matched without regard to case";
}

// Absent paths, empty folders and a disc that is not ISO 9660.
TEST_F(ISO9660Test, WhatIsNotThereFails)
{
  // Added before the image is made, so the folder is on the disc but has no entries.
  std::filesystem::create_directories(m_folder / "root/Empty");
  const std::string image = Genisoimage("absent.iso", {"-R"});
  CDiscInDrive disc(image);

  CFileItemList items;
  XFILE::CISO9660Directory directory;
  EXPECT_FALSE(directory.GetDirectory(CURL("iso9660://Empty"), items))
      << "a folder without entries lists as failure";
  EXPECT_FALSE(directory.GetDirectory(CURL("iso9660://Nowhere"), items));
  EXPECT_TRUE(directory.Exists(CURL("iso9660://Folder One/Sub Two")));
  // Both a different case and a trailing slash must lead to the folder that Exists found above.
  EXPECT_TRUE(directory.GetDirectory(CURL("iso9660://FOLDER ONE/sub two/"), items));
  XFILE::CISOFile file;
  EXPECT_FALSE(file.Exists(CURL("iso9660://nosuch.txt")));
  struct stat status;
  errno = 0;
  EXPECT_EQ(file.Stat(CURL("iso9660://nosuch.txt"), &status), -1);
  EXPECT_EQ(errno, ENOENT);
  // Exists and Stat were called on this object before, yet neither leaves it with an open file.
  EXPECT_EQ(file.Read(&status, 1), -1) << "not opened";
  EXPECT_EQ(file.GetLength(), -1);

  // No "CD001": not a volume, and looked for again on the next listing.
  const std::string real = testsupport::ReadFile(image);
  // Overwrites the image in place with zeros of the same length, so only the content of the disc
  // changes.
  testsupport::WriteFile(image, std::string(real.size(), '\0'));
  // Makes the reader forget the good volume. There is no such call after the image is restored: a
  // failed attempt must not be remembered.
  g_iso9660Reader.Clear();
  EXPECT_FALSE(directory.GetDirectory(CURL("iso9660://"), items));
  testsupport::WriteFile(image, real);
  items.Clear();
  EXPECT_TRUE(directory.GetDirectory(CURL("iso9660://"), items));
  EXPECT_GT(items.Size(), 0);
}

// A saved path opens without any listing first, and another disc in the
// drive is read anew: by its device, or by its volume descriptor when the
// same device holds another disc. A file of the old disc stops reading.
TEST_F(ISO9660Test, OpensWithoutListingAndSeesAnotherDisc)
{
  const std::string first = Genisoimage("first.iso", {"-R"});
  CDiscInDrive disc(first);
  // Starts from a reader that knows no disc, so the open itself has to read the volume.
  g_iso9660Reader.Clear();
  XFILE::CFile saved;
  ASSERT_TRUE(saved.Open("iso9660://Folder One/Sub Two/deep.txt"));
  char byte = 0;
  // Reads one of five bytes, leaving the file open in the middle with data still to come.
  ASSERT_EQ(saved.Read(&byte, 1), 1);

  m_folder.Write("root/Folder One/Sub Two/deep.txt", "another disc, a longer text\n");
  const std::string second = Genisoimage("second.iso", {"-R", "-V", "OTHER"});
  disc.Insert(second);
  std::string text;
  XFILE::CFile reread;
  ASSERT_TRUE(reread.Open("iso9660://Folder One/Sub Two/deep.txt"));
  // The length of the new text; the old one had 5 bytes, so stale folder data would show here.
  EXPECT_EQ(reread.GetLength(), 28);
  char buffer[64] = {};
  // The old file had four bytes left, but the open above has already made the reader turn to the
  // new disc.
  EXPECT_EQ(saved.Read(buffer, sizeof(buffer)), -1) << "the old disc's file";
  saved.Close();
  reread.Close();

  // The same image file, rewritten with a third disc.
  m_folder.Write("root/Folder One/Sub Two/deep.txt", "third\n");
  const std::string third = Genisoimage("third.iso", {"-R", "-V", "THIRD"});
  // Overwrites the image that is in the drive, so the path stays the same and only the volume's
  // content tells the discs apart. The reader is not cleared here.
  testsupport::WriteFile(second, testsupport::ReadFile(third));
  XFILE::CISOFile file;
  ASSERT_TRUE(file.Open(CURL("iso9660://Folder One/Sub Two/deep.txt")));
  ASSERT_EQ(file.Read(buffer, sizeof(buffer)), 6);
  EXPECT_EQ(std::string(buffer, 6), "third\n");
}

// Listings and reads on several threads at once keep their own results.
TEST_F(ISO9660Test, ParallelListingsAndReads)
{
  CDiscInDrive disc(Genisoimage("threads.iso", {"-R"}));
  // Listed on one thread before the others start. Afterwards the threads only read it.
  const Tree expected = ListedTree();
  const std::string source = Source("Folder One/big file.bin");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
  {
    // Each thread has its own directory, file and buffer; what they share through the code under
    // test is the global reader. Deviations are added to an atomic counter and checked after the
    // threads end.
    threads.emplace_back([&] {
      for (int round = 0; round < 15; ++round)
      {
        for (const auto& [folder, entries] : expected)
        {
          XFILE::CISO9660Directory directory;
          CFileItemList items;
          if (!directory.GetDirectory(CURL("iso9660:/" + folder), items) ||
              items.Size() != static_cast<int>(entries.size()))
            ++wrong;
          // Bounded by both sizes, so a listing of the wrong length is counted above without
          // reading past either end.
          for (int i = 0; i < items.Size() && i < static_cast<int>(entries.size()); ++i)
            wrong += items[i]->GetLabel() != entries[static_cast<size_t>(i)].name ? 1 : 0;
        }
        XFILE::CISOFile file;
        char buffer[7000];
        // The last round reads 7000 bytes from offset 14000, far inside the 307200 byte file, so a
        // short read is an error in every round.
        if (!file.Open(CURL("iso9660://Folder One/big file.bin")) ||
            file.Seek(round * 1000, SEEK_SET) != round * 1000 ||
            file.Read(buffer, sizeof(buffer)) != 7000 ||
            std::string(buffer, 7000) != source.substr(static_cast<size_t>(round) * 1000, 7000))
          ++wrong;
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A file whose sectors read only as CD-ROM XA form 2 counts 2324 bytes a
// sector: 5000 recorded bytes make 4648.
TEST_F(ISO9660Test, Mode2FilesCountTheirFormTwoBytes)
{
  m_folder.Write("root/video.dat", std::string(5000, 'v'));
  const std::string image = Genisoimage("mode2.iso", {"-R"});
  std::string isoinfoOut;
  ASSERT_EQ(testsupport::RunToolForOutput({"isoinfo", "-l", "-R", "-i", image}, isoinfoOut), 0);
  // "[ extent 00]  video.dat"
  const size_t name = isoinfoOut.find("]  video.dat");
  ASSERT_NE(name, std::string::npos);
  // Searches backwards from the name for the bracket of the same line. stoul then skips the blanks
  // after it and stops behind the number.
  const size_t open = isoinfoOut.rfind('[', name);
  const uint32_t extent = static_cast<uint32_t>(std::stoul(isoinfoOut.substr(open + 1)));

  CDiscInDrive disc(image, [extent](OpticalDriveServices& drive) {
    auto plain = drive.readSector;
    drive.readSector = [plain, extent](int device, uint32_t sector, char* buffer) {
      // 5000 bytes take up three sectors of 2048, and all three refuse the plain read, which
      // leaves only the form 2 read.
      return sector >= extent && sector < extent + 3 ? -1 : plain(device, sector, buffer);
    };
    drive.readXaForm2Sector = [](int, uint32_t sector, char* buffer) {
      // Fills each sector with a letter derived from its number, so neighbours differ and a
      // misplaced boundary becomes visible.
      memset(buffer, static_cast<int>('a' + sector % 26), 2324);
      return 2324;
    };
  });
  XFILE::CISOFile file;
  ASSERT_TRUE(file.Open(CURL("iso9660://video.dat")));
  // Two sectors of 2324 bytes; the third sector adds nothing to the length.
  EXPECT_EQ(file.GetLength(), 4648);
  std::vector<char> bytes(6000);
  ASSERT_EQ(file.Read(bytes.data(), bytes.size()), 4648);
  EXPECT_EQ(bytes[0], static_cast<char>('a' + extent % 26));
  EXPECT_EQ(bytes[2323], static_cast<char>('a' + extent % 26));
  // Byte 2323 is the last of the first sector and 2324 the first of the next, so data must be
  // joined at 2324 and not at 2048.
  EXPECT_EQ(bytes[2324], static_cast<char>('a' + (extent + 1) % 26));
}

// A broken both-endian field is warned about through libcdio's log and its
// little-endian half is used.
TEST_F(ISO9660Test, BrokenByteOrderIsWarnedAbout)
{
  const std::string image = Genisoimage("broken.iso", {"-R"});
  std::string bytes = testsupport::ReadFile(image);
  // The volume descriptor starts at 0x8000, sector 16. Its block size holds 2048 as 00 08 and
  // again as 08 00; the change makes the second half read 0x7f00, or 32512.
  bytes[0x8000 + 128 + 2] = 0x7f; // the big-endian half of the block size
  testsupport::WriteFile(image, bytes);
  std::vector<std::string> warnings;
  CDiscInDrive disc(image, [&warnings](OpticalDriveServices& drive) {
    drive.cdioWarn = [&warnings](const std::string& text) { warnings.push_back(text); };
  });
  CFileItemList items;
  // The listing still succeeds, because the intact first half gives the right block size.
  EXPECT_TRUE(XFILE::CISO9660Directory().GetDirectory(CURL("iso9660://"), items));
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0], "from_723: broken byte order");
}

// Folders of big images lie beyond 2 GiB: a sparse image whose root folder
// sits at 2.25 GiB.
TEST_F(ISO9660Test, FoldersBeyondTwoGigabytes)
{
  // The byte offset is 2252800000, more than the 2147483647 that a signed 32-bit number can hold.
  constexpr uint32_t kRootExtent = 1100000; // x 2048 = 2.25 GB
  constexpr uint32_t kFileExtent = kRootExtent + 1;
  // Writes the value twice, low byte first in bytes 0 to 3 and high byte first in 4 to 7. 1100000
  // is 0x10C8E0 and becomes E0 C8 10 00 00 10 C8 E0.
  auto both32 = [](uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
      at[i] = at[7 - i] = static_cast<uint8_t>(value >> (8 * i));
  };
  auto record = [&](uint32_t extent, uint32_t length, uint8_t flags, const std::string& id) {
    // 33 fixed bytes plus the name, padded to an even length: a one-byte name gives 34,
    // "FAR.TXT;1" gives 42, and a name of even length gets one extra byte.
    std::vector<uint8_t> r(33 + id.size() + (id.size() % 2 == 0 ? 1 : 0), 0);
    r[0] = static_cast<uint8_t>(r.size());
    both32(&r[2], extent);
    both32(&r[10], length);
    r[18] = 124; // 2024
    r[19] = 5;
    r[20] = 17;
    r[25] = flags;
    r[28] = 1; // volume sequence, little half
    r[32] = static_cast<uint8_t>(id.size());
    memcpy(&r[33], id.data(), id.size());
    return r;
  };
  std::vector<uint8_t> descriptor(2048, 0);
  descriptor[0] = 1;
  memcpy(&descriptor[1], "CD001", 5);
  descriptor[128] = descriptor[131] = 0x00;
  descriptor[129] = descriptor[130] = 0x08; // 2048, both halves
  const std::vector<uint8_t> rootRecord = record(kRootExtent, 2048, 2, std::string(1, '\0'));
  memcpy(&descriptor[156], rootRecord.data(), rootRecord.size());
  // Type 255 ends the list of volume descriptors, so a search for further ones stops in the sector
  // after the first.
  std::vector<uint8_t> terminator(2048, 0);
  terminator[0] = 255;
  memcpy(&terminator[1], "CD001", 5);

  std::vector<uint8_t> folder(2048, 0);
  size_t at = 0;
  // The names 0 and 1 stand for the folder itself and its parent, which for the root are the same
  // extent. Neither is listed, hence the single item expected below.
  for (const auto& r : {record(kRootExtent, 2048, 2, std::string(1, '\0')),
                        record(kRootExtent, 2048, 2, std::string(1, '\1')),
                        record(kFileExtent, 11, 0, "FAR.TXT;1")})
  {
    memcpy(&folder[at], r.data(), r.size());
    at += r.size();
  }
  // Exactly the 11 bytes announced in the record of FAR.TXT.
  const std::string content = "far away!\n\n";

  const std::string image = m_folder.Path("sparse.iso");
  const int fd = open(image.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  // Sectors 16 and 17 take the descriptors. Writing the rest at its far offset leaves a gap that a
  // file system with sparse files does not store.
  ASSERT_EQ(pwrite(fd, descriptor.data(), 2048, 0x8000), 2048);
  ASSERT_EQ(pwrite(fd, terminator.data(), 2048, 0x8800), 2048);
  ASSERT_EQ(pwrite(fd, folder.data(), 2048, static_cast<off_t>(kRootExtent) * 2048), 2048);
  std::string sector = content;
  // Fills up the last sector, so the image ends on a sector boundary and a whole-sector read of it
  // can succeed.
  sector.resize(2048, '\0');
  ASSERT_EQ(pwrite(fd, sector.data(), 2048, static_cast<off_t>(kFileExtent) * 2048), 2048);
  close(fd);

  CDiscInDrive disc(image);
  CFileItemList items;
  ASSERT_TRUE(XFILE::CISO9660Directory().GetDirectory(CURL("iso9660://"), items));
  ASSERT_EQ(items.Size(), 1);
  EXPECT_EQ(items[0]->GetLabel(), "FAR.TXT");
  EXPECT_EQ(items[0]->m_dwSize, 11);
  XFILE::CISOFile file;
  ASSERT_TRUE(file.Open(CURL("iso9660://far.txt")));
  char buffer[32];
  ASSERT_EQ(file.Read(buffer, sizeof(buffer)), 11);
  EXPECT_EQ(std::string(buffer, 11), content);
}

} // namespace
