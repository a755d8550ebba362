// HTMLER: the status page writer. Each page write builds a fresh variable tree
// from the pingers, copies the operator's template with a built-in footer into a
// work file (the template's name followed by ".tpl"), lets the template engine
// parse, bind and render it, and replaces the output page with the result.
//
// Locking: the daemon calls WriteHtml with pingersMutex held (or before any other
// thread exists); HTMLER has no lock of its own and one object is used by one
// thread at a time.
#ifndef KORVELIN_HTMLER_H
#define KORVELIN_HTMLER_H

#include <string>
#include <vector>

#include "pinger.h"

namespace template_parser_ns {
class param_data;
}

// The footer appended to every work copy: the program's version and a notice,
// each a centred paragraph, then the closing body and html tags (the operator's
// template leaves both open).
extern const char body_tpl[];

// Every page write allocates and frees a few blocks the size of the page (the
// rendered text and the engine's intermediate texts). By default the C library
// hands such blocks back to the kernel when they are freed, and faulting them
// in again on the next write costs more than the rest of the write, all of it
// under pingersMutex. This keeps freed memory (up to 256 MiB at the top of the
// heap, and blocks up to 32 MiB taken from the heap) for the next write.
// Process-wide; call once at start-up.
void KeepPageWriterMemory();

class HTMLER {
public:
    // Bytes of tplBuffer: a template is used up to 99999 bytes.
    static constexpr size_t kTplBufferSize = 100000;

    // Output page "ping.html", no template, empty encoding, update period 5.
    HTMLER();
    ~HTMLER();

    HTMLER(const HTMLER&) = delete;
    HTMLER& operator=(const HTMLER&) = delete;

    void SetFileName(const std::string& name);
    void SetTplFileName(const std::string& name);
    // Published to the template as "update_period"; paces nothing.
    void SetHTMLUpdatePeriod(long period);
    // Published to the template as "Html_encoding"; nothing is transcoded.
    void SetHTMLEncoding(const std::string& encoding);

    // Writes one page from `pingers` (read through their const accessors only).
    // 0 on success, the work file removed. -1 with the reason in GetStrError():
    // the template engine's error text (output page untouched), or the page file
    // could not be opened or written; the work file then stays on disk.
    // A reader never finds the page empty or cut short: the new page is written
    // beside it and renamed over it (a symbolic link at the page's name stays,
    // its target is replaced; owner and permission bits carry over). A page
    // that is no plain file of one name (a device such as /dev/null, a FIFO, a
    // file with hard links, a file mounted there) or whose folder takes no new
    // file is rewritten in place instead. No file is opened in a way that
    // waits: a FIFO nobody reads at the page's name is a failed write.
    int WriteHtml(const std::vector<PINGER>& pingers) const;

    // The text of the last failure.
    std::string GetStrError() const;

    // Reads the template into tplBuffer (at most 99999 bytes; the text ends at
    // its first zero byte). 1 when the file holds 100000 bytes or more, else 0;
    // -1 when it cannot be opened or read or is no regular file (a FIFO, a
    // device, a directory), tplBuffer keeping the last good text.
    int ReadTpl() const;
    // Writes the template text and body_tpl to the work file. 0, or -1 when it
    // cannot be opened or written (a work file written only in part is removed,
    // so that no page is rendered from a cut template). A link at the work
    // file's name is replaced by a new file, never written through; a FIFO,
    // device or directory there is refused (-1) without waiting on it.
    int WriteTpl() const;
    // Deletes the work file; a failure is ignored.
    void RemoveTpl() const;

    // The variable tree of one page: "Html_encoding", "update_period",
    // "pingers_num", "ProgVersion" and the loop "PING_INFO" with one row per
    // pinger. The caller owns (deletes) it.
    template_parser_ns::param_data* MakePageData(const std::vector<PINGER>& pingers) const;

    // The template's name followed by ".tpl".
    std::string GetWorkFileName() const;

private:
    std::string fileName;
    std::string tplFileName;
    std::string htmlEncoding;
    long updatePeriod;
    mutable std::string strError;
    char progVersion[100];
    mutable char tplBuffer[kTplBufferSize];
};

#endif  // KORVELIN_HTMLER_H
