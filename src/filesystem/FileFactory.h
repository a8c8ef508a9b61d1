#pragma once

#include <string>

class CURL;

namespace XFILE
{

class IFile;

// File implementations the factory knows. The protocol library registers a
// creator for each class it has built (RegisterBuiltinProtocols); a known
// protocol without one is answered as unsupported.
enum class FileImplementation
{
  Zip, // "zip"
  Rar, // "rar"
  Tpk, // "tpk"
  MusicDatabase, // "musicdb"
  SpecialProtocol, // "special"
  MultiPath, // "multipath"
  Stack, // "stack"
  Image, // "image"
  Win32, // "file" and paths without a protocol
  CDDA, // "cdda"
  ISO, // "iso9660"
  UDF, // "udf"
  Pipe, // "pipe"
  Bluray, // "bluray"
  Resource, // "resource"
  // Only while the network is available:
  Curl, // "ftp", "ftps", "rss"
  HTTP, // "http", "https"
  DAV, // "dav", "davs"
  SFTP, // "sftp", "ssh"
  Shoutcast, // "shout"
  Win32SMB, // "smb"
  SAP, // "sap"
  PVR, // "pvr"
  NFS, // "nfs"
  UPnP, // "upnp"
  Count
};

// Creates a new, closed implementation owned by the caller.
using FileCreator = IFile* (*)();

// Turns a URL into the file implementation of its protocol. Stateless apart
// from the registered creators; safe on every thread.
class CFileFactory
{
public:
  // New, owned by the caller; null (with a warning) when nothing serves the URL.
  static IFile* CreateLoader(const std::string& strFileName);
  static IFile* CreateLoader(const CURL& url);

  // Returns the creator it replaces; null unregisters.
  static FileCreator Register(FileImplementation implementation, FileCreator creator);
};

} // namespace XFILE
