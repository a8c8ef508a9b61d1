// Every benchmark runs in a network namespace of its own, as every test does
// (tools/private-net): what the programs and servers it starts announce or
// search for never reaches the machine's network. A benchmark started on the
// machine's own network starts itself again through tools/private-net,
// before anything of it runs.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

std::string OwnNetwork()
{
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/ns/net", ec).string();
}

// The arguments of this process as it was started.
std::vector<std::string> Arguments()
{
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  for (size_t at = 0; at < all.size();)
  {
    const size_t end = all.find('\0', at);
    arguments.push_back(all.substr(at, end - at));
    if (end == std::string::npos)
      break;
    at = end + 1;
  }
  return arguments;
}

const bool startedInItsOwnNetwork = [] {
  const char* made = std::getenv("PEMTAR_PRIVATE_NETWORK");
  if (made != nullptr && OwnNetwork() == made)
    return true;
  std::vector<std::string> arguments = Arguments();
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (arguments.empty() || self.empty())
    return false;
  arguments[0] = self;
  arguments.insert(arguments.begin(), PEMTAR_PRIVATE_NET);
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  std::fprintf(stderr, "bench: cannot start %s: %s\n", PEMTAR_PRIVATE_NET, std::strerror(errno));
  _exit(2);
}();

} // namespace
