/*
 * Finds MIME types for extensions and URLs, and sorts MIME types or leading content bytes into a
 * small set of file kinds. Extensions are looked up in a constant table by binary search, while
 * shout, http and https URLs are answered by the server through the queryServerMimeType service.
 * Classification by MIME type first splits and normalises the text with ParseMimeType, and
 * classification by content compares signatures without using any MIME text. No mutable state is
 * held here, so the functions can be called in any order.
 */
#include "paths/MimeTypes.h"

#include "core/TextUtils.h"
#include "paths/MimeTypeServices.h"
#include "paths/URL.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace
{

// Both members are views of string literals, which live as long as the program. Views can also be
// compared in constant expressions, which lets the order of the table be checked at compile time.
struct ExtensionEntry
{
  std::string_view extension;
  std::string_view mimeType;
};

// Sorted by extension in byte order; the texts are kept as clients have always seen them.
constexpr ExtensionEntry kExtensions[] = {
    {"3dm", "x-world/x-3dmf"},
    {"3dmf", "x-world/x-3dmf"},
    {"a", "application/octet-stream"},
    {"aab", "application/x-authorware-bin"},
    {"aam", "application/x-authorware-map"},
    {"aas", "application/x-authorware-seg"},
    {"abc", "text/vnd.abc"},
    {"acgi", "text/html"},
    {"afl", "video/animaflex"},
    {"ai", "application/postscript"},
    {"aif", "audio/aiff"},
    {"aifc", "audio/x-aiff"},
    {"aiff", "audio/aiff"},
    {"aim", "application/x-aim"},
    {"aip", "text/x-audiosoft-intra"},
    {"ani", "application/x-navi-animation"},
    {"aos", "application/x-nokia-9000-communicator-add-on-software"},
    {"aps", "application/mime"},
    {"arc", "application/octet-stream"},
    {"arj", "application/arj"},
    {"art", "image/x-jg"},
    {"asf", "video/x-ms-asf"},
    {"asm", "text/x-asm"},
    {"asp", "text/asp"},
    {"asx", "video/x-ms-asf"},
    {"au", "audio/basic"},
    {"avi", "video/avi"},
    {"avs", "video/avs-video"},
    {"bcpio", "application/x-bcpio"},
    {"bin", "application/octet-stream"},
    {"bm", "image/bmp"},
    {"bmp", "image/bmp"},
    {"boo", "application/book"},
    {"book", "application/book"},
    {"boz", "application/x-bzip2"},
    {"bsh", "application/x-bsh"},
    {"bz", "application/x-bzip"},
    {"bz2", "application/x-bzip2"},
    {"c", "text/plain"},
    {"c++", "text/plain"},
    {"cat", "application/vnd.ms-pki.seccat"},
    {"cc", "text/plain"},
    {"ccad", "application/clariscad"},
    {"cco", "application/x-cocoa"},
    {"cdf", "application/cdf"},
    {"cer", "application/pkix-cert"},
    {"cha", "application/x-chat"},
    {"chat", "application/x-chat"},
    {"class", "application/java"},
    {"com", "application/octet-stream"},
    {"conf", "text/plain"},
    {"cpio", "application/x-cpio"},
    {"cpp", "text/x-c"},
    {"cpt", "application/x-cpt"},
    {"crl", "application/pkcs-crl"},
    {"crt", "application/pkix-cert"},
    {"csh", "application/x-csh"},
    {"css", "text/css"},
    {"cxx", "text/plain"},
    {"dcr", "application/x-director"},
    {"deepv", "application/x-deepv"},
    {"def", "text/plain"},
    {"der", "application/x-x509-ca-cert"},
    {"dif", "video/x-dv"},
    {"dir", "application/x-director"},
    {"divx", "video/x-msvideo"},
    {"dl", "video/dl"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"dot", "application/msword"},
    {"dp", "application/commonground"},
    {"drw", "application/drafting"},
    {"dump", "application/octet-stream"},
    {"dv", "video/x-dv"},
    {"dvi", "application/x-dvi"},
    {"dwf", "model/vnd.dwf"},
    {"dwg", "image/vnd.dwg"},
    {"dxf", "image/vnd.dwg"},
    {"dxr", "application/x-director"},
    {"el", "text/x-script.elisp"},
    {"elc", "application/x-elc"},
    {"env", "application/x-envoy"},
    {"eps", "application/postscript"},
    {"es", "application/x-esrehber"},
    {"etx", "text/x-setext"},
    {"evy", "application/envoy"},
    {"exe", "application/octet-stream"},
    {"f", "text/x-fortran"},
    {"f77", "text/x-fortran"},
    {"f90", "text/x-fortran"},
    {"fdf", "application/vnd.fdf"},
    {"fif", "image/fif"},
    {"flac", "audio/flac"},
    {"fli", "video/fli"},
    {"flo", "image/florian"},
    {"flv", "video/x-flv"},
    {"flx", "text/vnd.fmi.flexstor"},
    {"fmf", "video/x-atomic3d-feature"},
    {"for", "text/plain"},
    {"fpx", "image/vnd.fpx"},
    {"frl", "application/freeloader"},
    {"funk", "audio/make"},
    {"g", "text/plain"},
    {"g3", "image/g3fax"},
    {"gif", "image/gif"},
    {"gl", "video/x-gl"},
    {"gsd", "audio/x-gsm"},
    {"gsm", "audio/x-gsm"},
    {"gsp", "application/x-gsp"},
    {"gss", "application/x-gss"},
    {"gtar", "application/x-gtar"},
    {"gz", "application/x-compressed"},
    {"gzip", "application/x-gzip"},
    {"h", "text/plain"},
    {"hdf", "application/x-hdf"},
    {"help", "application/x-helpfile"},
    {"hgl", "application/vnd.hp-hpgl"},
    {"hh", "text/plain"},
    {"hlb", "text/x-script"},
    {"hlp", "application/hlp"},
    {"hpg", "application/vnd.hp-hpgl"},
    {"hpgl", "application/vnd.hp-hpgl"},
    {"hqx", "application/binhex"},
    {"hta", "application/hta"},
    {"htc", "text/x-component"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"htmls", "text/html"},
    {"htt", "text/webviewhtml"},
    {"htx", "text/html"},
    {"ice", "x-conference/x-cooltalk"},
    {"ico", "image/x-icon"},
    {"idc", "text/plain"},
    {"ief", "image/ief"},
    {"iefs", "image/ief"},
    {"iges", "application/iges"},
    {"igs", "application/iges"},
    {"ima", "application/x-ima"},
    {"imap", "application/x-httpd-imap"},
    {"inf", "application/inf"},
    {"ins", "application/x-internett-signup"},
    {"ip", "application/x-ip2"},
    {"isu", "video/x-isvideo"},
    {"it", "audio/it"},
    {"iv", "application/x-inventor"},
    {"ivr", "i-world/i-vrml"},
    {"ivy", "application/x-livescreen"},
    {"jam", "audio/x-jam"},
    {"jav", "text/x-java-source"},
    {"java", "text/x-java-source"},
    {"jcm", "application/x-java-commerce"},
    {"jfif", "image/jpeg"},
    {"jfif-tbnl", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"jps", "image/x-jps"},
    {"js", "application/javascript"},
    {"json", "application/json"},
    {"jut", "image/jutvision"},
    {"kar", "music/x-karaoke"},
    {"ksh", "application/x-ksh"},
    {"la", "audio/nspaudio"},
    {"lam", "audio/x-liveaudio"},
    {"latex", "application/x-latex"},
    {"lha", "application/lha"},
    {"lhx", "application/octet-stream"},
    {"list", "text/plain"},
    {"lma", "audio/nspaudio"},
    {"log", "text/plain"},
    {"lsp", "application/x-lisp"},
    {"lst", "text/plain"},
    {"lsx", "text/x-la-asf"},
    {"ltx", "application/x-latex"},
    {"lzh", "application/x-lzh"},
    {"lzx", "application/lzx"},
    {"m", "text/x-m"},
    {"m1v", "video/mpeg"},
    {"m2a", "audio/mpeg"},
    {"m2v", "video/mpeg"},
    {"m3u", "audio/x-mpequrl"},
    {"man", "application/x-troff-man"},
    {"map", "application/x-navimap"},
    {"mar", "text/plain"},
    {"mbd", "application/mbedlet"},
    {"mc$", "application/x-magic-cap-package-1.0"},
    {"mcd", "application/x-mathcad"},
    {"mcf", "text/mcf"},
    {"mcp", "application/netmc"},
    {"me", "application/x-troff-me"},
    {"mht", "message/rfc822"},
    {"mhtml", "message/rfc822"},
    {"mid", "audio/midi"},
    {"midi", "audio/midi"},
    {"mif", "application/x-mif"},
    {"mime", "message/rfc822"},
    {"mjf", "audio/x-vnd.audioexplosion.mjuicemediafile"},
    {"mjpg", "video/x-motion-jpeg"},
    {"mk3d", "video/x-matroska-3d"},
    {"mka", "audio/x-matroska"},
    {"mkv", "video/x-matroska"},
    {"mm", "application/x-meme"},
    {"mme", "application/base64"},
    {"mod", "audio/mod"},
    {"moov", "video/quicktime"},
    {"mov", "video/quicktime"},
    {"movie", "video/x-sgi-movie"},
    {"mp2", "audio/mpeg"},
    {"mp3", "audio/mpeg3"},
    {"mp4", "video/mp4"},
    {"mpa", "audio/mpeg"},
    {"mpc", "application/x-project"},
    {"mpe", "video/mpeg"},
    {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},
    {"mpga", "audio/mpeg"},
    {"mpp", "application/vnd.ms-project"},
    {"mpt", "application/x-project"},
    {"mpv", "application/x-project"},
    {"mpx", "application/x-project"},
    {"mrc", "application/marc"},
    {"ms", "application/x-troff-ms"},
    {"mv", "video/x-sgi-movie"},
    {"my", "audio/make"},
    {"mzz", "application/x-vnd.audioexplosion.mzz"},
    {"nap", "image/naplps"},
    {"naplps", "image/naplps"},
    {"nc", "application/x-netcdf"},
    {"ncm", "application/vnd.nokia.configuration-message"},
    {"nfo", "text/xml"},
    {"nif", "image/x-niff"},
    {"niff", "image/x-niff"},
    {"nix", "application/x-mix-transfer"},
    {"nsc", "application/x-conference"},
    {"nvd", "application/x-navidoc"},
    {"o", "application/octet-stream"},
    {"oda", "application/oda"},
    {"ogg", "audio/ogg"},
    {"omc", "application/x-omc"},
    {"omcd", "application/x-omcdatamaker"},
    {"omcr", "application/x-omcregerator"},
    {"p", "text/x-pascal"},
    {"p10", "application/pkcs10"},
    {"p12", "application/pkcs-12"},
    {"p7a", "application/x-pkcs7-signature"},
    {"p7c", "application/pkcs7-mime"},
    {"p7m", "application/pkcs7-mime"},
    {"p7r", "application/x-pkcs7-certreqresp"},
    {"p7s", "application/pkcs7-signature"},
    {"part", "application/pro_eng"},
    {"pas", "text/pascal"},
    {"pbm", "image/x-portable-bitmap"},
    {"pcl", "application/vnd.hp-pcl"},
    {"pct", "image/x-pict"},
    {"pcx", "image/x-pcx"},
    {"pdb", "chemical/x-pdb"},
    {"pdf", "application/pdf"},
    {"pfunk", "audio/make.my.funk"},
    {"pgm", "image/x-portable-greymap"},
    {"pic", "image/pict"},
    {"pict", "image/pict"},
    {"pkg", "application/x-newton-compatible-pkg"},
    {"pko", "application/vnd.ms-pki.pko"},
    {"pl", "text/x-script.perl"},
    {"plx", "application/x-pixclscript"},
    {"pm", "text/x-script.perl-module"},
    {"pm4", "application/x-pagemaker"},
    {"pm5", "application/x-pagemaker"},
    {"png", "image/png"},
    {"pnm", "application/x-portable-anymap"},
    {"pot", "application/vnd.ms-powerpoint"},
    {"pov", "model/x-pov"},
    {"ppa", "application/vnd.ms-powerpoint"},
    {"ppm", "image/x-portable-pixmap"},
    {"pps", "application/mspowerpoint"},
    {"ppt", "application/mspowerpoint"},
    {"ppz", "application/mspowerpoint"},
    {"pre", "application/x-freelance"},
    {"prt", "application/pro_eng"},
    {"ps", "application/postscript"},
    {"psd", "application/octet-stream"},
    {"pvu", "paleovu/x-pv"},
    {"pwz", "application/vnd.ms-powerpoint"},
    {"py", "text/x-script.phyton"},
    {"pyc", "applicaiton/x-bytecode.python"},
    {"qcp", "audio/vnd.qcelp"},
    {"qd3", "x-world/x-3dmf"},
    {"qd3d", "x-world/x-3dmf"},
    {"qif", "image/x-quicktime"},
    {"qt", "video/quicktime"},
    {"qtc", "video/x-qtc"},
    {"qti", "image/x-quicktime"},
    {"qtif", "image/x-quicktime"},
    {"ra", "audio/x-realaudio"},
    {"ram", "audio/x-pn-realaudio"},
    {"ras", "image/cmu-raster"},
    {"rast", "image/cmu-raster"},
    {"rexx", "text/x-script.rexx"},
    {"rf", "image/vnd.rn-realflash"},
    {"rgb", "image/x-rgb"},
    {"rm", "audio/x-pn-realaudio"},
    {"rmi", "audio/mid"},
    {"rmm", "audio/x-pn-realaudio"},
    {"rmp", "audio/x-pn-realaudio"},
    {"rng", "application/ringing-tones"},
    {"rnx", "application/vnd.rn-realplayer"},
    {"roff", "application/x-troff"},
    {"rp", "image/vnd.rn-realpix"},
    {"rpm", "audio/x-pn-realaudio-plugin"},
    {"rt", "text/richtext"},
    {"rtf", "text/richtext"},
    {"rtx", "text/richtext"},
    {"rv", "video/vnd.rn-realvideo"},
    {"s", "text/x-asm"},
    {"s3m", "audio/s3m"},
    {"saveme", "application/octet-stream"},
    {"sbk", "application/x-tbook"},
    {"scm", "video/x-scm"},
    {"sdml", "text/plain"},
    {"sdp", "application/sdp"},
    {"sdr", "application/sounder"},
    {"sea", "application/sea"},
    {"set", "application/set"},
    {"sgm", "text/sgml"},
    {"sgml", "text/sgml"},
    {"sh", "text/x-script.sh"},
    {"shar", "application/x-bsh"},
    {"shtml", "text/html"},
    {"sid", "audio/x-psid"},
    {"sit", "application/x-sit"},
    {"skd", "application/x-koan"},
    {"skm", "application/x-koan"},
    {"skp", "application/x-koan"},
    {"skt", "application/x-koan"},
    {"sl", "application/x-seelogo"},
    {"smi", "application/smil"},
    {"smil", "application/smil"},
    {"snd", "audio/basic"},
    {"sol", "application/solids"},
    {"spc", "text/x-speech"},
    {"spl", "application/futuresplash"},
    {"spr", "application/x-sprite"},
    {"sprite", "application/x-sprite"},
    {"src", "application/x-wais-source"},
    {"ssi", "text/x-server-parsed-html"},
    {"ssm", "application/streamingmedia"},
    {"sst", "application/vnd.ms-pki.certstore"},
    {"step", "application/step"},
    {"stl", "application/sla"},
    {"stp", "application/step"},
    {"sv4cpio", "application/x-sv4cpio"},
    {"sv4crc", "application/x-sv4crc"},
    {"svf", "image/vnd.dwg"},
    {"svr", "application/x-world"},
    {"swf", "application/x-shockwave-flash"},
    {"t", "application/x-troff"},
    {"talk", "text/x-speech"},
    {"tar", "application/x-tar"},
    {"tbk", "application/toolbook"},
    {"tcl", "text/x-script.tcl"},
    {"tcsh", "text/x-script.tcsh"},
    {"tex", "application/x-tex"},
    {"texi", "application/x-texinfo"},
    {"texinfo", "application/x-texinfo"},
    {"text", "text/plain"},
    {"tgz", "application/x-compressed"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"tr", "application/x-troff"},
    {"ts", "video/mp2t"},
    {"tsi", "audio/tsp-audio"},
    {"tsp", "audio/tsplayer"},
    {"tsv", "text/tab-separated-values"},
    {"turbot", "image/florian"},
    {"txt", "text/plain"},
    {"uil", "text/x-uil"},
    {"uni", "text/uri-list"},
    {"unis", "text/uri-list"},
    {"unv", "application/i-deas"},
    {"uri", "text/uri-list"},
    {"uris", "text/uri-list"},
    {"ustar", "application/x-ustar"},
    {"uu", "text/x-uuencode"},
    {"uue", "text/x-uuencode"},
    {"vcd", "application/x-cdlink"},
    {"vcs", "text/x-vcalendar"},
    {"vda", "application/vda"},
    {"vdo", "video/vdo"},
    {"vew", "application/groupwise"},
    {"viv", "video/vivo"},
    {"vivo", "video/vivo"},
    {"vmd", "application/vocaltec-media-desc"},
    {"vmf", "application/vocaltec-media-file"},
    {"voc", "audio/voc"},
    {"vos", "video/vosaic"},
    {"vox", "audio/voxware"},
    {"vqe", "audio/x-twinvq-plugin"},
    {"vqf", "audio/x-twinvq"},
    {"vql", "audio/x-twinvq-plugin"},
    {"vrml", "application/x-vrml"},
    {"vrt", "x-world/x-vrt"},
    {"vsd", "application/x-visio"},
    {"vst", "application/x-visio"},
    {"vsw", "application/x-visio"},
    {"w60", "application/wordperfect6.0"},
    {"w61", "application/wordperfect6.1"},
    {"w6w", "application/msword"},
    {"wav", "audio/wav"},
    {"wb1", "application/x-qpro"},
    {"wbmp", "image/vnd.wap.wbmp"},
    {"web", "application/vnd.xara"},
    {"wiz", "application/msword"},
    {"wk1", "application/x-123"},
    {"wma", "audio/x-ms-wma"},
    {"wmf", "windows/metafile"},
    {"wml", "text/vnd.wap.wml"},
    {"wmlc", "application/vnd.wap.wmlc"},
    {"wmls", "text/vnd.wap.wmlscript"},
    {"wmlsc", "application/vnd.wap.wmlscriptc"},
    {"wmv", "video/x-ms-wmv"},
    {"word", "application/msword"},
    {"wp", "application/wordperfect"},
    {"wp5", "application/wordperfect"},
    {"wp6", "application/wordperfect"},
    {"wpd", "application/wordperfect"},
    {"wq1", "application/x-lotus"},
    {"wri", "application/mswrite"},
    {"wrl", "model/vrml"},
    {"wrz", "model/vrml"},
    {"wsc", "text/scriplet"},
    {"wsrc", "application/x-wais-source"},
    {"wtk", "application/x-wintalk"},
    {"x-png", "image/png"},
    {"xbm", "image/xbm"},
    {"xdr", "video/x-amt-demorun"},
    {"xgz", "xgl/drawing"},
    {"xif", "image/vnd.xiff"},
    {"xl", "application/excel"},
    {"xla", "application/excel"},
    {"xlb", "application/excel"},
    {"xlc", "application/excel"},
    {"xld", "application/excel"},
    {"xlk", "application/excel"},
    {"xll", "application/excel"},
    {"xlm", "application/excel"},
    {"xls", "application/excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xlt", "application/excel"},
    {"xlv", "application/excel"},
    {"xlw", "application/excel"},
    {"xm", "audio/xm"},
    {"xml", "text/xml"},
    {"xmz", "xgl/movie"},
    {"xpix", "application/x-vnd.ls-xpix"},
    {"xpm", "image/xpm"},
    {"xsr", "video/x-amt-showrun"},
    {"xvid", "video/x-msvideo"},
    {"xwd", "image/x-xwd"},
    {"xyz", "chemical/x-pdb"},
    {"z", "application/x-compressed"},
    {"zip", "application/zip"},
    {"zoo", "application/octet-stream"},
    {"zsh", "text/x-script.zsh"},
};

// Checks that each extension is strictly less than its successor, which rules out duplicates as
// well as wrong order. Byte order puts punctuation and digits before letters: "c++" stands before
// "cat", and "m1v" before "man". A text also sorts before any longer one it begins, as "jfif" does
// before "jfif-tbnl".
constexpr bool IsSortedAndUnique()
{
  // Starts at 1 because each step looks back at the entry before it.
  for (size_t i = 1; i < std::size(kExtensions); ++i)
  {
    if (!(kExtensions[i - 1].extension < kExtensions[i].extension))
      return false;
  }
  return true;
}
// Without this order the binary search could miss entries that are present, and nothing would fail
// visibly at run time.
static_assert(IsSortedAndUnique(), "the extension table must stay sorted for binary search");
// Pins the number of rows, so adding or removing an extension means changing this number too. A
// row lost by accident stops the build.
static_assert(std::size(kExtensions) == 463);

// Applied to the two halves of a MIME type in ParseMimeType; the server's answer in GetMimeType is
// trimmed by TextUtils::Trim instead.
constexpr const char* kParseTrimChars = "\t\n\f\r ";

// Trims in place. A part made only of these characters ends up empty, which ParseMimeType then
// treats as malformed.
void TrimMimePart(std::string& part)
{
  TextUtils::TrimLeft(part, kParseTrimChars);
  TextUtils::TrimRight(part, kParseTrimChars);
}

// Reduces the service's two results, a flag and a text, to one string: empty means that no usable
// type came back. The reason for an empty result is visible only through unanswered, which is set
// separately.
std::string AskServer(const CURL& url, const std::string& userAgent, bool& unanswered)
{
  std::string mimeType;
  // Reset before the query, so the caller reads a defined value even if the service leaves the
  // flag alone.
  unanswered = false;
  // On false any text the service left in mimeType is dropped, but unanswered still reaches the
  // caller.
  if (!::GetServices<MimeTypeServices>()->queryServerMimeType(url, mimeType, userAgent, unanswered))
    return {};
  return mimeType;
}

// The prefix is measured with strlen, so it must not contain a zero byte. A text that ends before
// the prefix does compares unequal, so no length check is needed for that. The offset must not
// exceed the size of the text, because compare throws std::out_of_range beyond it.
bool StartsWith(const std::string& text, size_t offset, const char* prefix)
{
  return text.compare(offset, std::strlen(prefix), prefix) == 0;
}

} // namespace

// Accepts the extension with or without leading dots and in any case: ".MP3" becomes "mp3" and
// yields "audio/mpeg3". An unknown extension gives an empty string, not a default type, so that
// callers can tell the difference; the URL overload adds the default itself. Only leading dots are
// removed, so "tar.gz" is looked up whole and finds nothing.
std::string CMimeTypes::GetMimeType(const std::string& extension)
{
  if (extension.empty())
    return {};

  std::string key = extension;
  const size_t firstNonDot = key.find_first_not_of('.');
  // A text of nothing but dots has no such position. It is left as it is and matches no row, since
  // no extension in the table begins with a dot.
  if (firstNonDot != std::string::npos)
    key.erase(0, firstNonDot);
  // The table holds lower-case keys and is compared byte by byte, so this must happen before the
  // search.
  TextUtils::ToLower(key);

  // The comparator takes an entry on the left and a plain text on the right, which lets the search
  // run without building an entry for the key.
  const auto* const end = std::end(kExtensions);
  const auto* const it = std::lower_bound(
      std::begin(kExtensions), end, std::string_view(key),
      [](const ExtensionEntry& entry, std::string_view value) { return entry.extension < value; });
  // lower_bound returns the first entry not less than the key, which need not be equal to it.
  // Looking for "mp5" stops at "mpa", and only this comparison turns that into "not found". The
  // end check has to come first, because a key sorting after "zsh" leaves nothing to dereference.
  if (it == end || it->extension != key)
    return {};
  return std::string(it->mimeType);
}

// The protocol alone decides the source. For the three streaming and web protocols the server is
// asked and the extension is not used, even when the server gives no type; for everything else
// only the extension counts. unanswered may be null when the caller does not care whether the
// server stayed silent.
std::string CMimeTypes::GetMimeType(const CURL& url, bool* unanswered)
{
  std::string result;
  // Stays false when no server is asked, so a local path is never reported as unanswered.
  bool silent = false;
  const std::string& protocol = url.GetProtocol();
  if (protocol == "shout" || protocol == "http" || protocol == "https")
  {
    // The empty user agent lets the HTTP client use its default.
    result = AskServer(url, "", silent);
    // Windows Media servers name the real stream type only to their own player;
    // having answered once, such a server is never taken for a silent one.
    bool ignored = false;
    // The second answer replaces the first completely. Its own silence goes into the separate
    // flag, which leaves the outcome of the first query to be reported.
    if (TextUtils::StartsWithNoCase(result, "video/x-ms-"))
      result = AskServer(url, "NSPlayer/11.00.6001.7000", ignored);

    // Parameters are dropped, so "text/html; charset=utf-8" becomes "text/html". Cutting comes
    // before trimming, so that blanks in front of the semicolon are removed as well.
    const size_t semicolon = result.find(';');
    if (semicolon != std::string::npos)
      result.erase(semicolon);
    TextUtils::Trim(result);
  }
  else
  {
    result = GetMimeType(url.GetFileType());
  }
  // Written on both paths, so a caller that passes a flag need not initialise it.
  if (unanswered != nullptr)
    *unanswered = silent;

  // This overload never returns an empty string. A failed query, an empty answer and an unknown
  // extension all end in this generic type, and only the flag tells a silent server from the
  // others.
  if (result.empty())
    return "application/octet-stream";
  return result;
}

// Known pairs of type and subtype are tried first, then the suffix of the subtype. Plain
// comparisons are enough because ParseMimeType delivers both parts trimmed, in lower case and
// without parameters: "Text/XML; charset=utf-8" arrives as "text" and "xml" and gives Xml. Text
// that cannot be parsed gives Unknown.
CMimeTypes::FileKind CMimeTypes::GetFileTypeFromMime(const std::string& mimeType)
{
  std::string type;
  std::string subtype;
  if (!ParseMimeType(mimeType, type, subtype))
    return FileKind::Unknown;

  if (type == "application")
  {
    if (subtype == "zip")
      return FileKind::Zip;
    if (subtype == "x-gzip")
      return FileKind::GZip;
    if (subtype == "x-rar-compressed")
      return FileKind::Rar;
    if (subtype == "xml")
      return FileKind::Xml;
  }
  else if (type == "text")
  {
    if (subtype == "xml")
      return FileKind::Xml;
    if (subtype == "html")
      return FileKind::Html;
    if (subtype == "plain")
      return FileKind::PlainText;
  }
  else if (type == "image")
  {
    if (subtype == "bmp")
      return FileKind::Bmp;
    if (subtype == "gif")
      return FileKind::Gif;
    if (subtype == "png")
      return FileKind::Png;
    // Both spellings lead to the same kind; "image/pjpeg" is an alternative name used for
    // progressive JPEG.
    if (subtype == "jpeg" || subtype == "pjpeg")
      return FileKind::Jpeg;
  }

  // Reached by any type whose subtype was not recognised above, because the branches return only
  // on a match. The top-level type no longer matters: "image/svg+xml" gives Xml and
  // "application/epub+zip" gives Zip.
  if (TextUtils::EndsWith(subtype, "+zip"))
    return FileKind::Zip;
  if (TextUtils::EndsWith(subtype, "+xml"))
    return FileKind::Xml;
  return FileKind::Unknown;
}

// Recognises binary formats by their first bytes and never reports Xml, Html or PlainText. The
// signatures all begin with different bytes, so at most one can match and the order of the tests
// does not affect the result. A new signature that shares its start with an existing one would
// make the order matter.
CMimeTypes::FileKind CMimeTypes::GetFileTypeFromContent(const std::string& fileContent)
{
  const size_t size = fileContent.size();
  // The shortest signature has two bytes, so nothing shorter can match. The longer ones check the
  // size they need themselves.
  if (size < 2)
    return FileKind::Unknown;

  if (StartsWith(fileContent, 0, "BM"))
    return FileKind::Bmp;
  // Accepts "GIF87a" and "GIF89a" and nothing between them. The size test must stay in front, as
  // it guarantees that positions 4 and 5 exist before they are read.
  if (size >= 6 && StartsWith(fileContent, 0, "GIF8") &&
      (fileContent[4] == '7' || fileContent[4] == '9') && fileContent[5] == 'a')
    return FileKind::Gif;
  // The lengths in this and the following comparisons are written out, so that the bytes are
  // compared by count and not up to a terminator.
  if (size >= 8 && fileContent.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0)
    return FileKind::Png;
  if (size >= 3 && fileContent.compare(0, 3, "\xff\xd8\xff", 3) == 0)
    return FileKind::Jpeg;
  if (size >= 3 && fileContent.compare(0, 3, "\x1f\x8b\x08", 3) == 0)
    return FileKind::GZip;
  // Documents that are zip packages inside, such as docx or xlsx files, begin with the same bytes
  // and are therefore reported as Zip too.
  if (size >= 4 && fileContent.compare(0, 4, "PK\x03\x04", 4) == 0)
    return FileKind::Zip;
  // The last of the seven bytes is zero. StartsWith would measure this literal as six bytes and
  // leave the final one unchecked, hence the explicit count.
  if (size >= 7 && fileContent.compare(0, 7, "Rar!\x1a\x07\x00", 7) == 0)
    return FileKind::Rar;
  return FileKind::Unknown;
}

// Splits "type/subtype; parameters" into two normalised parts: " Text/HTML ; charset=utf-8" yields
// "text" and "html". On true both parts are non-empty, and on false both are empty. Neither output
// may be the same string as mimeType, because the outputs are cleared before the input is read.
bool CMimeTypes::ParseMimeType(const std::string& mimeType, std::string& type, std::string& subtype)
{
  type.clear();
  subtype.clear();

  // The first slash separates the parts; any later one stays in the subtype, so "a/b/c" gives "a"
  // and "b/c".
  const size_t slash = mimeType.find('/');
  if (slash == std::string::npos)
    return false;

  type = mimeType.substr(0, slash);
  subtype = mimeType.substr(slash + 1);
  // Parameters are cut off before trimming, otherwise the blank in "html ; charset=utf-8" would
  // remain at the end of the subtype.
  const size_t semicolon = subtype.find(';');
  if (semicolon != std::string::npos)
    subtype.erase(semicolon);

  TrimMimePart(type);
  TrimMimePart(subtype);
  // Checked after trimming, so that parts holding only blanks count as missing. "/html" fails on
  // the type, and "text/ ;q=1" fails because its subtype shrinks to nothing.
  if (type.empty() || subtype.empty())
  {
    // One part may have been filled by now. Clearing both keeps a caller from seeing half a
    // result.
    type.clear();
    subtype.clear();
    return false;
  }
  // MIME types are case-insensitive, and GetFileTypeFromMime compares the parts with lower-case
  // literals.
  TextUtils::ToLower(type);
  TextUtils::ToLower(subtype);
  return true;
}
