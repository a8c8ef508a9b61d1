#pragma once

class CURL;

namespace XFILE
{

class IDirectory;

// Directory implementations the factories know (the file-as-folder factory
// creates its folders through the same table). The protocol library registers
// a creator for each class it has built (RegisterBuiltinProtocols); a known
// protocol without one is answered as unsupported.
enum class DirectoryImplementation
{
  Win32, // "file" and paths without a protocol
  SpecialProtocol, // "special"
  Sources, // "sources"
  Addons, // "addons"
  CDDA, // "cdda"
  ISO9660, // "iso9660"
  UDF, // "udf"; also disc images as folders
  Plugin, // "plugin"
  Zip, // "zip"; also ZIP files as folders
  Rar, // "rar"; also RAR files as folders
  Tpk, // "tpk"; also texture bundles as folders
  MultiPath, // "multipath"
  Stack, // "stack"
  Playlist, // "playlistmusic", "playlistvideo"
  MusicDatabase, // "musicdb"
  MusicSearch, // "musicsearch"
  VideoDatabase, // "videodb"
  Library, // "library"
  Favourites, // "favourites"
  Bluray, // "bluray"
  Resource, // "resource"
  Events, // "events"
  // Only while the network is available:
  FTP, // "ftp", "ftps"
  HTTP, // "http", "https"
  DAV, // "dav", "davs"
  SFTP, // "sftp", "ssh"
  Win32SMB, // "smb"
  UPnP, // "upnp"
  RSS, // "rss"; also feeds as folders
  SAP, // "sap"
  PVR, // "pvr"
  Zeroconf, // "zeroconf"
  NFS, // "nfs"
  // Files as folders only (no protocol of their own):
  SmartPlaylist, // ".xsp" files
  PlaylistFile, // playlist files with more than one entry
  Count
};

// Creates a new directory with the defaults (empty mask, flags 0, no requirement),
// owned by the caller. The file-as-folder entries must create an IFileDirectory.
using DirectoryCreator = IDirectory* (*)();

// Turns a URL into the directory implementation of its protocol, offering it to
// the file-as-folder factory first. Stateless apart from the registered
// creators; safe on every thread. Asks the network layer as CFileFactory does
// (ProtocolFactoryServices).
class CDirectoryFactory
{
public:
  // New, owned by the caller; null (with a warning) when nothing serves the URL.
  static IDirectory* Create(const CURL& url);

  // Returns the creator it replaces; null unregisters.
  static DirectoryCreator Register(DirectoryImplementation implementation,
                                   DirectoryCreator creator);
  // The registered creator's new object, null when none is registered.
  static IDirectory* CreateImplementation(DirectoryImplementation implementation);
  static bool IsRegistered(DirectoryImplementation implementation);
};

} // namespace XFILE
