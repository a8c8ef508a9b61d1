/*
 * Fills the file and directory factories with creator functions, so that a factory can build a
 * handler from an implementation value without naming its class. Two small templates turn a class
 * into a plain function that allocates it and returns it as its IFile or IDirectory base, and one
 * long function pairs those functions with enumerator values. No handler is constructed while this
 * runs: function addresses are handed over, and an object comes into being when a creator is
 * called. The two factories are keyed by separate enums, so a protocol may have an entry in one of
 * them or in both.
 */
#include "filesystem/protocols/ProtocolRegistration.h"

#include "filesystem/CurlFile.h"
#include "filesystem/DAVDirectory.h"
#include "filesystem/DAVFile.h"
#include "filesystem/DirectoryFactory.h"
#include "filesystem/FTPDirectory.h"
#include "filesystem/FileFactory.h"
#include "filesystem/HTTPDirectory.h"
#include "filesystem/HTTPFile.h"
#include "filesystem/protocols/BlurayDirectory.h"
#include "filesystem/protocols/BlurayFile.h"
#include "filesystem/protocols/CDDADirectory.h"
#include "filesystem/protocols/FileCDDA.h"
#include "filesystem/protocols/ISO9660Directory.h"
#include "filesystem/protocols/ISOFile.h"
#include "filesystem/protocols/ImageFile.h"
#include "filesystem/protocols/MultiPathDirectory.h"
#include "filesystem/protocols/MultiPathFile.h"
#include "filesystem/protocols/NFSDirectory.h"
#include "filesystem/protocols/NFSFile.h"
#include "filesystem/protocols/PVRDirectory.h"
#include "filesystem/protocols/PVRFile.h"
#include "filesystem/protocols/PipeFile.h"
#include "filesystem/protocols/PluginDirectory.h"
#include "filesystem/protocols/RSSDirectory.h"
#include "filesystem/protocols/RarDirectory.h"
#include "filesystem/protocols/RarFile.h"
#include "filesystem/protocols/ResourceDirectory.h"
#include "filesystem/protocols/ResourceFile.h"
#include "filesystem/protocols/SAPDirectory.h"
#include "filesystem/protocols/SAPFile.h"
#include "filesystem/protocols/SFTPDirectory.h"
#include "filesystem/protocols/SFTPFile.h"
#include "filesystem/protocols/ShoutcastFile.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/protocols/SpecialProtocolDirectory.h"
#include "filesystem/protocols/SpecialProtocolFile.h"
#include "filesystem/protocols/StackDirectory.h"
#include "filesystem/protocols/StackFile.h"
#include "filesystem/protocols/TpkDirectory.h"
#include "filesystem/protocols/TpkFile.h"
#include "filesystem/protocols/UDFDirectory.h"
#include "filesystem/protocols/UDFFile.h"
#include "filesystem/protocols/UPnPDirectory.h"
#include "filesystem/protocols/Win32Directory.h"
#include "filesystem/protocols/Win32File.h"
#include "filesystem/protocols/Win32SMBDirectory.h"
#include "filesystem/protocols/Win32SMBFile.h"
#include "filesystem/protocols/ZeroconfDirectory.h"
#include "filesystem/protocols/ZipDirectory.h"
#include "filesystem/protocols/ZipFile.h"

namespace XFILE
{

namespace
{
// Each class used as T yields its own function of the same type, taking nothing and returning
// IFile*, which lets unrelated handlers go through one Register signature. For example,
// &NewFile<CZipFile> is the address of a function that returns a new CZipFile as an IFile. T needs
// a constructor callable without arguments and must derive from IFile, otherwise the registration
// line does not compile.
template<typename T>
IFile* NewFile()
{
  // Nothing here keeps the pointer, so the object is left to whoever called the creator. Running
  // out of memory throws instead of returning null.
  return new T();
}

// Counterpart of NewFile for the directory factory; the pointer conversion on return is what
// requires T to derive from IDirectory.
template<typename T>
IDirectory* NewDirectory()
{
  // A new object per call matters for handlers with state: CPluginDirectory holds its cancel flag,
  // item list and completion event as members, so one instance shared by two listings would mix
  // their results and cancel both.
  return new T();
}
} // namespace

// No enumerator is passed twice to the same factory, so no line relies on replacing an earlier one
// and the groups can be reordered. A new protocol needs its header included above and one line for
// each factory it serves; naming the class here is also what makes the linker pull it in.
void RegisterBuiltinProtocols()
{
  // Files.
  CFileFactory::Register(FileImplementation::Win32, &NewFile<CWin32File>);
  // Pipe, Curl, Image and Shoutcast get a file creator here and no directory creator.
  CFileFactory::Register(FileImplementation::Pipe, &NewFile<CPipeFile>);
  CFileFactory::Register(FileImplementation::Curl, &NewFile<CCurlFile>);
  CFileFactory::Register(FileImplementation::HTTP, &NewFile<CHTTPFile>);

  // Directories.
  // Local folders and stacks.
  CDirectoryFactory::Register(DirectoryImplementation::Win32, &NewDirectory<CWin32Directory>);
  CDirectoryFactory::Register(DirectoryImplementation::Stack, &NewDirectory<CStackDirectory>);
  // Zeroconf, FTP, Plugin and RSS are the opposite case: they get a directory creator here and no
  // file creator.
  CDirectoryFactory::Register(DirectoryImplementation::Zeroconf, &NewDirectory<CZeroconfDirectory>);
  CDirectoryFactory::Register(DirectoryImplementation::HTTP, &NewDirectory<CHTTPDirectory>);

  // FTP and WebDAV servers.
  CDirectoryFactory::Register(DirectoryImplementation::FTP, &NewDirectory<CFTPDirectory>);
  CFileFactory::Register(FileImplementation::DAV, &NewFile<CDAVFile>);
  CDirectoryFactory::Register(DirectoryImplementation::DAV, &NewDirectory<CDAVDirectory>);

  // Special paths.
  CFileFactory::Register(FileImplementation::SpecialProtocol, &NewFile<CSpecialProtocolFile>);
  CDirectoryFactory::Register(DirectoryImplementation::SpecialProtocol,
                              &NewDirectory<CSpecialProtocolDirectory>);

  // Archives and images as folders.
  CFileFactory::Register(FileImplementation::Zip, &NewFile<CZipFile>);
  CDirectoryFactory::Register(DirectoryImplementation::Zip, &NewDirectory<CZipDirectory>);
  CFileFactory::Register(FileImplementation::UDF, &NewFile<CUDFFile>);
  CDirectoryFactory::Register(DirectoryImplementation::UDF, &NewDirectory<CUDFDirectory>);
  CFileFactory::Register(FileImplementation::Tpk, &NewFile<CTpkFile>);
  CDirectoryFactory::Register(DirectoryImplementation::Tpk, &NewDirectory<CTpkDirectory>);
  // The data disc in the optical drive.
  CFileFactory::Register(FileImplementation::ISO, &NewFile<CISOFile>);
  // The two enums name this pair differently, ISO for the file side and ISO9660 for the directory
  // side, so a search for one name can miss the other half.
  CDirectoryFactory::Register(DirectoryImplementation::ISO9660, &NewDirectory<CISO9660Directory>);
  // The audio CD in the optical drive.
  CFileFactory::Register(FileImplementation::CDDA, &NewFile<CFileCDDA>);
  CDirectoryFactory::Register(DirectoryImplementation::CDDA, &NewDirectory<CCDDADirectory>);

  // Several folders as one.
  CFileFactory::Register(FileImplementation::MultiPath, &NewFile<CMultiPathFile>);
  CDirectoryFactory::Register(DirectoryImplementation::MultiPath,
                              &NewDirectory<CMultiPathDirectory>);
  // A film in parts, checked as one file.
  CFileFactory::Register(FileImplementation::Stack, &NewFile<CStackFile>);

  // Images as the texture cache keeps them.
  CFileFactory::Register(FileImplementation::Image, &NewFile<CImageFile>);

  // Other media servers on the network.
  CFileFactory::Register(FileImplementation::UPnP, &NewFile<CUPnPFile>);
  // UPnPDirectory.h is the one UPnP header included by name, so CUPnPFile, used just above, is
  // declared through one of the included headers.
  CDirectoryFactory::Register(DirectoryImplementation::UPnP, &NewDirectory<CUPnPDirectory>);

  // Blu-ray discs and their files.
  CFileFactory::Register(FileImplementation::Bluray, &NewFile<CBlurayFile>);
  CDirectoryFactory::Register(DirectoryImplementation::Bluray, &NewDirectory<CBlurayDirectory>);

  // Network shares.
  CFileFactory::Register(FileImplementation::Win32SMB, &NewFile<CWin32SMBFile>);
  // Win32SMB is a key separate from Win32, so shares and local folders are served by different
  // classes.
  CDirectoryFactory::Register(DirectoryImplementation::Win32SMB, &NewDirectory<CWin32SMBDirectory>);
  CFileFactory::Register(FileImplementation::SFTP, &NewFile<CSFTPFile>);
  CDirectoryFactory::Register(DirectoryImplementation::SFTP, &NewDirectory<CSFTPDirectory>);

  // Archives opened as folders.
  CFileFactory::Register(FileImplementation::Rar, &NewFile<CRarFile>);
  CDirectoryFactory::Register(DirectoryImplementation::Rar, &NewDirectory<CRarDirectory>);

  // Files inside resource add-ons.
  CFileFactory::Register(FileImplementation::Resource, &NewFile<CResourceFile>);
  CDirectoryFactory::Register(DirectoryImplementation::Resource, &NewDirectory<CResourceDirectory>);

  // Live TV and recordings of the PVR back-ends.
  CFileFactory::Register(FileImplementation::PVR, &NewFile<CPVRFile>);
  CDirectoryFactory::Register(DirectoryImplementation::PVR, &NewDirectory<CPVRDirectory>);

  // Listings made by plug-in scripts.
  CDirectoryFactory::Register(DirectoryImplementation::Plugin, &NewDirectory<CPluginDirectory>);

  // NFS exports.
  CFileFactory::Register(FileImplementation::NFS, &NewFile<CNFSFile>);
  CDirectoryFactory::Register(DirectoryImplementation::NFS, &NewDirectory<CNFSDirectory>);

  // Announced multicast sessions.
  CFileFactory::Register(FileImplementation::SAP, &NewFile<CSAPFile>);
  CDirectoryFactory::Register(DirectoryImplementation::SAP, &NewDirectory<CSAPDirectory>);

  // Internet radio with its metadata taken out.
  CFileFactory::Register(FileImplementation::Shoutcast, &NewFile<CShoutcastFile>);

  // Feeds, as rss:// folders and as feed files opened as folders.
  CDirectoryFactory::Register(DirectoryImplementation::RSS, &NewDirectory<CRSSDirectory>);
}

} // namespace XFILE
