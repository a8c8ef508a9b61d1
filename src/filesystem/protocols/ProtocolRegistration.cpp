#include "filesystem/protocols/ProtocolRegistration.h"

#include "filesystem/DirectoryFactory.h"
#include "filesystem/FileFactory.h"
#include "filesystem/protocols/SFTPDirectory.h"
#include "filesystem/protocols/SFTPFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/SpecialProtocolDirectory.h"
#include "filesystem/protocols/SpecialProtocolFile.h"
#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/protocols/Win32Directory.h"
#include "filesystem/protocols/Win32File.h"
#include "filesystem/protocols/Win32SMBDirectory.h"
#include "filesystem/protocols/Win32SMBFile.h"

namespace XFILE
{

namespace
{
template<typename T>
IFile* NewFile()
{
  return new T();
}

template<typename T>
IDirectory* NewDirectory()
{
  return new T();
}
} // namespace

void RegisterBuiltinProtocols()
{
  // Files.
  CFileFactory::Register(FileImplementation::Win32, &NewFile<CWin32File>);

  // Directories.
  // Local folders and stacks.
  CDirectoryFactory::Register(DirectoryImplementation::Win32, &NewDirectory<CWin32Directory>);
  CDirectoryFactory::Register(DirectoryImplementation::Stack, &NewDirectory<CStackDirectory>);

  // Special paths.
  CFileFactory::Register(FileImplementation::SpecialProtocol, &NewFile<CSpecialProtocolFile>);
  CDirectoryFactory::Register(DirectoryImplementation::SpecialProtocol,
                              &NewDirectory<CSpecialProtocolDirectory>);

  // Network shares.
  CFileFactory::Register(FileImplementation::Win32SMB, &NewFile<CWin32SMBFile>);
  CDirectoryFactory::Register(DirectoryImplementation::Win32SMB, &NewDirectory<CWin32SMBDirectory>);
  CFileFactory::Register(FileImplementation::SFTP, &NewFile<CSFTPFile>);
  CDirectoryFactory::Register(DirectoryImplementation::SFTP, &NewDirectory<CSFTPDirectory>);
}

} // namespace XFILE
