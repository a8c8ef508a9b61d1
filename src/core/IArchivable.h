#pragma once

class CArchive;

// A record that stores itself into, and loads itself from, a binary archive:
// the same routine writes the fields in a fixed order when the archive is
// storing and reads them back in that order when it is loading.
class IArchivable
{
public:
  virtual void Archive(CArchive& ar) = 0;
  virtual ~IArchivable() = default;
};
