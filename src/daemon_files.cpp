#include "daemon_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

bool CheckFileWritable(std::string name)
{
    // fopen's "wb", opened without waiting: a FIFO nobody reads fails at once
    // instead of holding the start-up until a reader comes.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

int WriteLog(const char* text)
{
    return AppendLogLine("/var/log/korvelin.log", text);
}

int AppendLogLine(const char* path, const char* text)
{
    FILE* file = fopen(path, "a");
    if (!file)
        return 0;
    const time_t now = time(nullptr);
    // ctime_r: ctime's text without its shared buffer, since the writer
    // thread and the receive loop may both log.
    char date[64] = "";
    if (!ctime_r(&now, date))
        date[0] = '\0';
    date[strcspn(date, "\n")] = '\0';
    // Both texts are written as they are, never as a format.
    fputs(date, file);
    fputs(" - ", file);
    fputs(text ? text : "", file);
    fputc('\n', file);
    fclose(file);
    return 0;
}
