#include "htmler.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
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

// errno after a failed stdio call; EIO when the call left none.
int LastError()
{
    return errno != 0 ? errno : EIO;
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

    // Rewritten in place, so a web server, a hard link or the permissions the
    // operator set on the page file keep working.
    FILE* f = std::fopen(fileName.c_str(), "wt");
    if (f == nullptr) {
        strError = "Cannot open file '" + fileName + "' for writing";
        return -1;
    }
    int err = 0;
    if (std::fwrite(page->data(), 1, page->size(), f) != page->size())
        err = LastError();
    if (std::fclose(f) != 0 && err == 0)
        err = LastError();
    if (err != 0) {
        strError = "Cannot write file '" + fileName + "': " + SystemReason(err);
        return -1;
    }
    RemoveTpl();
    return 0;
}

int HTMLER::ReadTpl() const
{
    FILE* f = std::fopen(tplFileName.c_str(), "rb");
    if (f == nullptr) {
        strError = "Cannot open file '" + tplFileName + "' for reading.";
        return -1;
    }
    // One byte more than is used tells a template of 100000 bytes or more.
    std::unique_ptr<char[]> buf(new char[kTplBufferSize]);
    const size_t n = std::fread(buf.get(), 1, kTplBufferSize, f);
    const int err = std::ferror(f) ? LastError() : 0;
    std::fclose(f);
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
    FILE* f = std::fopen(workFile.c_str(), "wb");
    if (f == nullptr) {
        strError = "Cannot open file '" + workFile + "' for writing";
        return -1;
    }
    const size_t textLength = std::strlen(tplBuffer);
    const size_t footerLength = sizeof(body_tpl) - 1;
    int err = 0;
    if (std::fwrite(tplBuffer, 1, textLength, f) != textLength ||
        std::fwrite(body_tpl, 1, footerLength, f) != footerLength)
        err = LastError();
    if (std::fclose(f) != 0 && err == 0)
        err = LastError();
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
