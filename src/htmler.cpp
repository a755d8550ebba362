#include "htmler.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "common.h"
#include "loader_base.h"
#include "param_data.h"
#include "template_text.h"

using template_parser_ns::loader_base;
using template_parser_ns::param_data;
using template_parser_ns::template_text;

const char body_tpl[] =
    "\n\n\n"
    "<p align=\"center\" class=\"text1\">&nbsp;</p>\n"
    "<p align=\"center\" class=\"text1\"><TMPL_var ProgVersion></p>\n"
    "<p align=\"center\" class=\"text1\">This page is rewritten by the monitor about every"
    " second: edit its template, not this file.</p>\n"
    "\n</body>\n</html>\n";

namespace {

// The keys and fixed values of the page, made once: the tree is rebuilt for
// every page, and a key or value made from a literal on each insert would cost
// one more string per variable, some of them on the heap.
struct PageTexts {
    const std::string htmlEncoding = "Html_encoding";
    const std::string updatePeriod = "update_period";
    const std::string pingersNum = "pingers_num";
    const std::string progVersion = "ProgVersion";
    const std::string pingInfo = "PING_INFO";
    const std::string pingNumber = "PingNumber";
    const std::string version = "Version";
    const std::string ip = "IP";
    const std::string pingerStatus = "PingerStatus";
    const std::string name = "Name";
    const std::string address = "Address";
    const std::string descr = "Descr";
    const std::string lastUpdateTime = "LastUpdateTime";
    const std::string avrgUpdateTime = "AvrgUpdateTime";
    const std::string temperature = "Temperature";
    const std::string temperatureState = "TemperatureState";
    std::string bit[8];       // "Bit0".."Bit7"
    std::string bitState[8];  // "Bit0State".."Bit7State"

    const std::string noValue = "---";
    const std::string noVersion = "-";
    const std::string stateNormal = "1";
    const std::string stateOther = "0";
    const std::string stateDisabled = "_disabled";
    const std::string tempDisabled = "temperature_disabled";
    const std::string tempOk = "TemperatureStateOk";
    const std::string tempError = "TemperatureStateError";

    PageTexts()
    {
        for (int b = 0; b < 8; ++b) {
            bit[b] = "Bit" + std::to_string(b);
            bitState[b] = bit[b] + "State";
        }
    }
};

const PageTexts& Texts()
{
    static const PageTexts texts;
    return texts;
}

// Requested table size of a "PING_INFO" row: it holds 27 values, and a loop
// that adds its loop variables puts up to five more into it. A table doubles
// before it is two thirds full, so 64 slots take all 32 without the two
// doublings (16 to 32 to 64 slots) a default-sized table would go through.
const int kRowHashSize = 64;

// `value` in a printf floating-point `format`. 512 bytes hold every double in
// "%.1f" or "%.3f" (the largest takes 314 characters), so nothing is cut.
const std::string& FormatDouble(const char* format, double value, std::string& out)
{
    char buf[512];
    std::snprintf(buf, sizeof(buf), format, value);
    out.assign(buf);
    return out;
}

// Writes all `size` bytes of `data`; 0, or the errno of the failure.
int WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Closes `fd` and returns `err`, or the close's errno when `err` is 0 (a file
// system may report a failed write only here).
int CloseKeepingError(int fd, int err)
{
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    return err;
}

// Creates `name` afresh, as a new regular file, without following a link:
// whatever link is there is removed first.
int CreateNew(const std::string& name)
{
    ::unlink(name.c_str());
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// Opens the work file `name` empty for writing. It lies in the template's
// folder, which others may write in: a symbolic or hard link placed there is
// replaced, never written through, and a FIFO or device is refused without
// waiting for its other end. -1 when it cannot be opened or is refused.
int OpenScratchFile(const std::string& name)
{
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == ELOOP ? CreateNew(name) : -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (st.st_nlink > 1) {
        ::close(fd);
        return CreateNew(name);
    }
    if (st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The file that a write to `name` lands in: `name` with its symbolic links
// followed as far as they go, also when the last one points at nothing yet
// (that is where the page is to be created). A link loop ends the search; the
// open then reports it.
std::string LinkTarget(const std::string& name)
{
    std::string target = name;
    char link[PATH_MAX];
    for (int hops = 0; hops < 40; ++hops) {
        const ssize_t n = ::readlink(target.c_str(), link, sizeof(link));
        if (n <= 0 || static_cast<size_t>(n) == sizeof(link))
            break;
        std::string next(link, static_cast<size_t>(n));
        const size_t slash = target.rfind('/');
        if (next[0] != '/' && slash != std::string::npos)
            next.insert(0, target, 0, slash + 1);
        target = std::move(next);
    }
    return target;
}

// Creates a hidden file beside `target` (same folder, a name made from its
// own) for the next page, with `mode` less the umask. -1 when the folder takes
// no new file.
int CreateBeside(const std::string& target, mode_t mode, std::string* temp)
{
    static std::atomic<unsigned> serial{0};
    const size_t slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos
                                   ? "." + target
                                   : target.substr(0, slash + 1) + "." + target.substr(slash + 1);
    const std::string pid = "." + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 8; ++attempt) {
        *temp = prefix + pid + std::to_string(++serial);
        // O_EXCL: never through a link.
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes `text` over the file `name` in place: created, or emptied and
// rewritten. Opened without waiting, so a FIFO nobody reads fails at once.
// 0, or the errno of the failure; *opened tells an open failure from a later one.
int WriteInPlace(const std::string& name, const std::string& text, bool* opened)
{
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    *opened = fd >= 0;
    if (fd < 0)
        return errno;
    return CloseKeepingError(fd, WriteAll(fd, text.data(), text.size()));
}

// Replaces the page `name` with `text` so that a reader opening it at any time
// gets the old page or the new one, whole: the new page is written beside the
// old one and renamed over it, keeping the old one's owner and permission bits;
// a link at `name` stays and its target is replaced. A page that is not a plain
// file of one name (a device, a FIFO, a file with hard links), that lies in a
// folder that takes no new file, or that is a mount point of its own, is
// written in place as before.
// 0, or the errno of the failure, as WriteInPlace.
int ReplacePage(const std::string& name, const std::string& text, bool* opened)
{
    const std::string target = LinkTarget(name);
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    const bool replaceable =
        exists ? S_ISREG(old.st_mode) && old.st_nlink == 1 &&
                     ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0
               : errno == ENOENT;
    // The hidden file is never more open than the page it becomes. Replacing
    // a page, it is its owner's alone until written, then takes the old page's
    // mode. A new page is created with the mode it keeps, 0666 less what the
    // kernel masks off (the umask, or the folder's default ACL), as any new
    // file: the umask cannot be read without setting it for every thread.
    std::string temp;
    const int fd = replaceable ? CreateBeside(target, exists ? 0600 : 0666, &temp) : -1;
    if (fd < 0)
        return WriteInPlace(name, text, opened);

    *opened = true;
    int err = WriteAll(fd, text.data(), text.size());
    if (err == 0 && exists) {
        // Owner first: a change of owner clears set-id bits that fchmod restores.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // The process may not give files away; the new page stays its own.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            err = errno;
    }
    err = CloseKeepingError(fd, err);
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    if (err == 0)
        return 0;
    ::unlink(temp.c_str());
    // A file mounted at the page's name (a bind mount into a container) can
    // only be rewritten, not replaced.
    if (err == EBUSY || err == EXDEV)
        return WriteInPlace(name, text, opened);
    return err;
}

std::string SystemReason(int err)
{
    char buf[256];
    return strerror_r(err, buf, sizeof(buf));
}

// Adds `value` under `key`, moving the text into the new node instead of
// copying it (the accessors give fresh strings, names often longer than fit
// in a string's own bytes).
void PutVar(param_data* row, const std::string& key, std::string&& value)
{
    row->hash_insert_new_var(key, std::string())->val() = std::move(value);
}

void AddPingerRow(param_data* row, const PINGER& p, int number)
{
    const PageTexts& k = Texts();
    std::string text;
    row->hash_insert_new_var(k.pingNumber, x2str(number, text));
    row->hash_insert_new_var(k.version,
                             p.GetVersion() == 0 ? k.noVersion : x2str(p.GetVersion(), text));
    row->hash_insert_new_var(k.ip, text.assign(inet_ntostr(p.GetIP())));
    PutVar(row, k.pingerStatus, p.GetStatusName());
    PutVar(row, k.name, p.GetName());
    PutVar(row, k.address, p.GetAddress());
    PutVar(row, k.descr, p.GetDescr());

    const bool received = p.IsPacketRecvd();
    row->hash_insert_new_var(
        k.lastUpdateTime,
        received ? text.assign(LogDate(static_cast<long>(p.GetLastUpdateTime()))) : k.noValue);
    row->hash_insert_new_var(k.avrgUpdateTime,
                             received && p.GetStatus() != PINGER::STATUS_DEAD
                                 ? FormatDouble("%.3f", p.GetAvrgUpdateTime(), text)
                                 : k.noValue);

    for (int b = 0; b < 8; ++b) {
        const PINGER_BIT& input = p.GetBit(b);
        if (!received) {
            row->hash_insert_new_var(k.bit[b], k.noValue);
            row->hash_insert_new_var(k.bitState[b], k.stateNormal);
        } else if (input.GetDisabled()) {
            row->hash_insert_new_var(k.bit[b], k.noValue);
            row->hash_insert_new_var(k.bitState[b], k.stateDisabled);
        } else {
            std::string inputText = input.GetName();
            if (!inputText.empty())
                inputText += ' ';
            inputText += input.GetStateName();
            PutVar(row, k.bit[b], std::move(inputText));
            row->hash_insert_new_var(k.bitState[b], input.GetState() ? k.stateNormal : k.stateOther);
        }
    }

    row->hash_insert_new_var(k.temperature,
                             p.GetVersion() == 2 && !p.GetTempDisabled() && received
                                 ? FormatDouble("%.1f", p.GetTemp(), text)
                                 : k.noValue);
    const std::string* tempState = &k.tempDisabled;
    if (!p.GetTempDisabled() && p.GetVersion() != 1)
        tempState = p.IsTempStatusOk() ? &k.tempOk : &k.tempError;
    row->hash_insert_new_var(k.temperatureState, *tempState);
}

}  // namespace

void KeepPageWriterMemory()
{
    // 32 MiB is the largest mmap threshold the allocator takes on 64-bit.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

HTMLER::HTMLER()
    : fileName("ping.html"), updatePeriod(5), progVersion{"Korvelin v.2.03 /Linux x32"},
      tplBuffer{}
{
}

HTMLER::~HTMLER() = default;

void HTMLER::SetFileName(const std::string& name)
{
    fileName = name;
}

void HTMLER::SetTplFileName(const std::string& name)
{
    tplFileName = name;
}

void HTMLER::SetHTMLUpdatePeriod(long period)
{
    updatePeriod = period;
}

void HTMLER::SetHTMLEncoding(const std::string& encoding)
{
    htmlEncoding = encoding;
}

std::string HTMLER::GetStrError() const
{
    return strError;
}

std::string HTMLER::GetWorkFileName() const
{
    return tplFileName + ".tpl";
}

param_data* HTMLER::MakePageData(const std::vector<PINGER>& pingers) const
{
    const PageTexts& k = Texts();
    std::unique_ptr<param_data> root(new param_data(param_data::HASH));
    std::string text;
    root->hash_insert_new_var(k.htmlEncoding, htmlEncoding);
    root->hash_insert_new_var(k.updatePeriod, x2str(updatePeriod, text));
    root->hash_insert_new_var(k.pingersNum, x2str(pingers.size(), text));
    root->hash_insert_new_var(k.progVersion, text.assign(progVersion));
    param_data* rows = root->hash_insert_new_array(k.pingInfo);
    int number = 0;
    for (const PINGER& p : pingers)
        AddPingerRow(rows->array_insert_new_hash(kRowHashSize), p, ++number);
    return root.release();
}

int HTMLER::WriteHtml(const std::vector<PINGER>& pingers) const
{
    // The rendered text stays in the template object, which lives to the end
    // of the call: the page is written from there, not from a copy.
    std::unique_ptr<template_text> tmpl;
    const std::string* page = nullptr;
    try {
        std::unique_ptr<param_data> root(MakePageData(pingers));
        tmpl.reset(new template_text(nullptr, 1, 1, 9, false, true, false, false));
        std::unique_ptr<loader_base> loader(new loader_base);
        tmpl->set_include_dir({"./"});
        ReadTpl();
        WriteTpl();
        loader->load_file(GetWorkFileName());
        tmpl->parse(*loader->get_data());
        tmpl->param(root.get());
        bool brk = true;
        page = &tmpl->output(brk);
    } catch (const std::exception& e) {
        strError = e.what();
        return -1;
    }

    bool opened = false;
    const int err = ReplacePage(fileName, *page, &opened);
    if (!opened) {
        strError = "Cannot open file '" + fileName + "' for writing";
        return -1;
    }
    if (err != 0) {
        strError = "Cannot write file '" + fileName + "': " + SystemReason(err);
        return -1;
    }
    RemoveTpl();
    return 0;
}

int HTMLER::ReadTpl() const
{
    // Without O_NONBLOCK a FIFO would hold the open, and the pinger mutex with
    // it, until a writer came; only a regular file is sure to end.
    const int fd = ::open(tplFileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        strError = "Cannot open file '" + tplFileName + "' for reading.";
        return -1;
    }
    // One byte more than is used tells a template of 100000 bytes or more.
    std::unique_ptr<char[]> buf(new char[kTplBufferSize]);
    size_t n = 0;
    int err = 0;
    while (n < kTplBufferSize) {
        const ssize_t got = ::read(fd, buf.get() + n, kTplBufferSize - n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            err = errno;
        if (got <= 0)
            break;
        n += static_cast<size_t>(got);
    }
    ::close(fd);
    if (err != 0) {
        strError = "Cannot read file '" + tplFileName + "': " + SystemReason(err);
        return -1;
    }
    const size_t used = n < kTplBufferSize ? n : kTplBufferSize - 1;
    std::memcpy(tplBuffer, buf.get(), used);
    tplBuffer[used] = '\0';
    return n == kTplBufferSize ? 1 : 0;
}

int HTMLER::WriteTpl() const
{
    const std::string workFile = GetWorkFileName();
    const int fd = OpenScratchFile(workFile);
    if (fd < 0) {
        strError = "Cannot open file '" + workFile + "' for writing";
        return -1;
    }
    int err = WriteAll(fd, tplBuffer, std::strlen(tplBuffer));
    if (err == 0)
        err = WriteAll(fd, body_tpl, sizeof(body_tpl) - 1);
    err = CloseKeepingError(fd, err);
    if (err != 0) {
        strError = "Cannot write file '" + workFile + "': " + SystemReason(err);
        unlink(workFile.c_str());
        return -1;
    }
    return 0;
}

void HTMLER::RemoveTpl() const
{
    unlink(GetWorkFileName().c_str());
}
