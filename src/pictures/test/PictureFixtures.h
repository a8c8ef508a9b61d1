/*
 * Helpers that run convert and exiftool and report failure by their result, false or a null
 * variant, so that the calling test can assert on it. MakeTaggedJpeg draws a picture and then
 * writes the camera and agency tags; ExiftoolJson reads a file back for comparison. Tests ask
 * HaveTools first and skip without the two programs.
 */
#pragma once

// Tagged JPEGs made by ImageMagick and exiftool, and exiftool's own reading
// of a file as the oracle.

#include "core/JsonParser.h"
#include "core/Variant.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <string>
#include <vector>

namespace picturetest
{

inline bool HaveTools()
{
  return testsupport::HaveTool("convert") && testsupport::HaveTool("exiftool");
}

inline bool MakeJpeg(const std::string& path, const std::string& size = "64x48",
                     const std::string& colour = "red")
{
  return testsupport::RunTool({"convert", "-size", size, "xc:" + colour, "-quality", "80", path}) ==
         0;
}

// With -n the values are taken as raw numbers, such as 6 for the orientation, and
// -overwrite_original leaves no backup copy in the folder. Assignments may also carry plain
// options such as -m.
inline bool Tag(const std::string& path, const std::vector<std::string>& assignments)
{
  std::vector<std::string> args = {"exiftool", "-q", "-overwrite_original", "-n"};
  args.insert(args.end(), assignments.begin(), assignments.end());
  args.push_back(path);
  return testsupport::RunTool(args) == 0;
}

// The tags a camera writes, and the IPTC fields of a picture agency.
inline std::vector<std::string> CameraTags(const std::string& comment)
{
  // The repeated Keywords assignment builds a list of two entries; it does not replace the first.
  return {"-DateTimeOriginal=2016:10:28 12:34:56",
          "-Make=Canon",
          "-Model=Canon EOS 5D Mark IV",
          "-ExposureTime=0.5",
          "-FNumber=2.8",
          "-EXIF:Flash=25",
          "-Orientation=6",
          "-ISO=400",
          "-FocalLength=50",
          "-ImageDescription=A red square",
          "-GPSLatitude=48.858222",
          "-GPSLatitudeRef=N",
          "-GPSLongitude=2.2945",
          "-GPSLongitudeRef=W",
          "-GPSAltitude=35.5",
          "-GPSAltitudeRef=0",
          "-UserComment=" + comment,
          "-IPTC:Caption-Abstract=Tower at noon",
          "-IPTC:Keywords=tower",
          "-IPTC:Keywords=paris",
          "-IPTC:By-line=Ann Example",
          "-IPTC:City=Paris"};
}

inline bool MakeTaggedJpeg(const std::string& path, const std::string& comment = "ascii note")
{
  return MakeJpeg(path) && Tag(path, CameraTags(comment));
}

// exiftool -j -n of the file: its first (only) object.
inline CVariant ExiftoolJson(const testsupport::CTempFolder& folder, const std::string& path)
{
  // The name is fixed, so a later call with the same folder replaces the earlier output.
  const std::string out = folder.Path("exiftool.json");
  if (testsupport::RunTool({"exiftool", "-j", "-n", path}, "", out) != 0)
    return CVariant();
  const std::string text = testsupport::ReadFile(out);
  const CVariant all = CJsonParser::Parse(text.c_str(), text.size());
  // Anything but an array of exactly one object gives null, which callers check before they
  // compare fields.
  return all.isArray() && all.size() == 1 ? all[0u] : CVariant();
}

} // namespace picturetest
