#pragma once

#include <string>

namespace ADDON
{

// The version of an add-on, of a dependency or of a repository's offer: an
// epoch before ':', the upstream text, a revision after the first '-'.
// Every text, the empty one too, is a version.
class AddonVersion
{
public:
  explicit AddonVersion(const std::string& version);
  AddonVersion(const AddonVersion& other) = default;
  AddonVersion& operator=(const AddonVersion& other) = default;
  virtual ~AddonVersion() = default;

  bool operator<(const AddonVersion& other) const;
  bool operator>(const AddonVersion& other) const;
  bool operator==(const AddonVersion& other) const;

  std::string asString() const;

  int Epoch() const { return epoch; }
  const std::string& Upstream() const { return upstream; }
  const std::string& Revision() const { return revision; }

  // Orders one part: digit runs as numbers, '~' before everything, even the
  // end of the text. -1, 0 or +1.
  static int CompareComponent(const char* a, const char* b);
  // A package file name "<id>-<version>.zip" split at its last '-'; false,
  // outputs untouched, without one.
  static bool SplitFileName(std::string& id, std::string& version, const std::string& filename);

private:
  int epoch = 0;
  std::string upstream;
  std::string revision;
};

} // namespace ADDON
