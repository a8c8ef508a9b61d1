#pragma once

// Log levels: the low five bits are the severity, bits above mark a component line.
#define LOGDEBUG 0
#define LOGINFO 1
#define LOGNOTICE 2
#define LOGWARNING 3
#define LOGERROR 4
#define LOGSEVERE 5
#define LOGFATAL 6
#define LOGNONE 7

#define LOG_LEVEL_NONE -1
#define LOG_LEVEL_NORMAL 0
#define LOG_LEVEL_DEBUG 1
#define LOG_LEVEL_DEBUG_FREEMEM 2
#define LOG_LEVEL_MAX LOG_LEVEL_DEBUG_FREEMEM
