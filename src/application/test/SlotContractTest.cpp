#include "application/ServiceWiring.h"
#include "application/test/SlotContracts.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <utility>

#include <gtest/gtest.h>

namespace
{

std::string Describe(const SlotContract& contract)
{
  return std::string(contract.table) + "." + contract.slot + " (" + contract.header + ":" +
         std::to_string(contract.line) + ", " +
         (contract.kind == SlotContract::Filled ? "Filled by: " : "Waits for: ") + contract.marker +
         ")";
}

// The generator run on the given fixture headers: its exit status and what it
// printed, errors included.
std::pair<int, std::string> RunGenerator(const std::string& headers)
{
  const std::string tools = std::string(PEMTAR_SOURCE_DIR) + "/tools";
  const std::string command = "/usr/bin/python3 '" + tools + "/slot-contracts' --root '" + tools +
                              "/slot-contracts-fixture' --list " + headers + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr)
    return {-1, ""};
  std::string output;
  char buffer[4096];
  size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    output.append(buffer, read);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string Fixture(const std::string& name)
{
  return "'" + std::string(PEMTAR_SOURCE_DIR) + "/tools/slot-contracts-fixture/" + name + "'";
}

} // namespace

// What the program's wiring fills is what the comments say: a slot marked
// "Filled by" answers from its subsystem, one marked "Waits for" keeps its
// empty behaviour.
TEST(SlotContract, EveryMarkerAgreesWithTheWiring)
{
  WireServices();
  ASSERT_FALSE(SlotContracts().empty());
  for (const SlotContract& contract : SlotContracts())
  {
    const bool filled = contract.isFilled();
    if (contract.kind == SlotContract::Filled && !filled)
      ADD_FAILURE() << Describe(contract) << " is empty after WireServices()";
    if (contract.kind == SlotContract::Waits && filled)
      ADD_FAILURE() << Describe(contract) << " is filled after WireServices()";
  }
}

// A slot waits only for a subsystem that is not built: one that has been
// built (its row gone from the table) or a misspelt name fails here, by file
// and line, until the slot is filled or names what it still waits for.
TEST(SlotContract, EveryWaitingSlotNamesAnUnbuiltSubsystem)
{
  const std::set<std::string> unbuilt(UnbuiltSubsystems().begin(), UnbuiltSubsystems().end());
  ASSERT_FALSE(unbuilt.empty());
  for (const SlotContract& contract : SlotContracts())
  {
    if (contract.kind == SlotContract::Waits && unbuilt.count(contract.subsystem) == 0)
      ADD_FAILURE() << contract.header << ":" << contract.line << ": " << contract.table << "."
                    << contract.slot << " waits for \"" << contract.subsystem
                    << "\", which is no unbuilt subsystem of tools/slot-contracts";
  }
}

TEST(SlotContract, FillersAreFoldersOfTheTree)
{
  const std::filesystem::path root = PEMTAR_SOURCE_DIR;
  for (const SlotContract& contract : SlotContracts())
  {
    if (contract.kind != SlotContract::Filled)
      continue;
    const std::string marker = contract.marker;
    const std::string folder = marker.substr(0, marker.find(" ("));
    if (!std::filesystem::is_directory(root / "src" / folder) &&
        !std::filesystem::is_directory(root / "compat" / folder))
      ADD_FAILURE() << Describe(contract) << ": no folder src/" << folder << " or compat/"
                    << folder;
  }
}

// Namespaces, a declaration over two lines, empty behaviours with braces (one
// in a string), a slot's name in a string, a nested template and a marker
// line amid other lines all read as the slots they are.
TEST(SlotContract, GeneratorReadsTheFormsOfTheTables)
{
  const auto [status, output] = RunGenerator(Fixture("Tables.h"));
  EXPECT_EQ(0, status) << output;
  EXPECT_EQ("Tables.h\t17\tOUTER::INNER::NestedServices\tlongSignature\tfilled\t"
            "gui/engine (WireGuiEngine)\n"
            "Tables.h\t21\tOUTER::INNER::NestedServices\tbraced\twaits\t"
            "the audio engine\tthe audio engine\n"
            "Tables.h\t32\tOUTER::INNER::NestedServices\tmarkerInside\tfilled\t"
            "application (WireApplication)\n"
            "Tables.h\t41\tOtherServices\tdecoy\twaits\tthe PVR manager (its timers)\t"
            "the PVR manager\n"
            "Tables.h\t45\tOtherServices\tnested\tfilled\tgui (WireGui)\n",
            output);
}

// A slot without exactly one valid marker line directly above it fails the
// run, named by file and line; the other slots are not named.
TEST(SlotContract, GeneratorNamesEverySlotWithoutAValidMarker)
{
  const auto [status, output] = RunGenerator(Fixture("Tables.h") + " " + Fixture("Unmarked.h"));
  EXPECT_EQ(1, status) << output;
  for (const char* expected : {
           "Unmarked.h:9: BrokenServices.unmarked: no 'Filled by:'",
           "Unmarked.h:12: BrokenServices.twoMarkers: more than one marker",
           "Unmarked.h:14: BrokenServices.malformed: marker not in the form",
           "Unmarked.h:17: BrokenServices.detached: no 'Filled by:'",
       })
    EXPECT_NE(std::string::npos, output.find(expected)) << expected << "\n" << output;
  EXPECT_EQ(std::string::npos, output.find("BrokenServices.fine")) << output;
  EXPECT_EQ(std::string::npos, output.find("Tables.h")) << output;
}
