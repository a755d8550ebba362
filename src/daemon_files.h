#ifndef KORVELIN_DAEMON_FILES_H
#define KORVELIN_DAEMON_FILES_H

#include <string>

// Opens `name` for writing as mode "wb" does (creating the file, or emptying
// an existing one) and closes it again. True when the open worked. The open
// does not wait: a FIFO that nobody reads is not writable.
bool CheckFileWritable(std::string name);

// Appends one line to "/var/log/korvelin.log": the local time as ctime gives
// it (without its line end), " - ", the text, a line feed. Nothing happens
// when the file cannot be opened. Always returns 0.
int WriteLog(const char* text);

// WriteLog's work on a file of the caller's choice; same line, same result.
int AppendLogLine(const char* path, const char* text);

#endif
