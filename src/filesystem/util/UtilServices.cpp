/*
 * Sets the regular expressions that split a year off a video's file name and cut release tags from
 * it.
 */
#include "filesystem/util/UtilServices.h"

// For "Some.Movie.2009.720p", dateTime captures "Some.Movie" and "2009". The first entry of
// strings needs a separator before its tag and a separator or the end after it.
CUtil::VideoCleanExpressions::VideoCleanExpressions()
    : dateTime("(.*[^ _\\,\\.\\(\\)\\[\\]\\-])[ _\\.\\(\\)\\[\\]\\-]+(19[0-9][0-9]|20[0-9][0-9])([ "
               "_\\,\\.\\(\\)\\[\\]\\-]|[^0-9]$)?"),
      strings{
          "[ _\\,\\.\\(\\)\\[\\]\\-](ac3|dts|custom|dc|remastered|divx|divx5|dsr|dsrip|dutch|dvd|"
          "dvd5|dvd9|dvdrip|dvdscr|dvdscreener|screener|dvdivx|cam|fragment|fs|hdtv|hdrip|"
          "hdtvrip|internal|limited|multisubs|ntsc|ogg|ogm|pal|pdtv|proper|repack|rerip|"
          "retail|r3|r5|bd5|se|svcd|swedish|german|read.nfo|nfofix|unrated|extended|ws|"
          "telesync|ts|telecine|tc|brrip|bdrip|480p|480i|576p|576i|720p|720i|1080p|1080i|3d|"
          "hrhd|hrhdtv|hddvd|bluray|x264|h264|xvid|xvidvd|xxx|www.www|cd[1-9]|\\[.*\\])([ "
          "_\\,\\.\\(\\)\\[\\]\\-]|$)",
          "(\\[.*\\])"}
{}
