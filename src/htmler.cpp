#include "htmler.h"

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

const char kNoValue[] = "---";

// "Bit0".."Bit7" and "Bit0State".."Bit7State", made once.
struct BitKeys {
    std::string text[8];
    std::string state[8];
    BitKeys()
    {
        for (int b = 0; b < 8; ++b) {
            text[b] = "Bit" + std::to_string(b);
            state[b] = text[b] + "State";
        }
    }
};

const BitKeys& Keys()
{
    static const BitKeys keys;
    return keys;
}

// `value` in a printf floating-point `format`. 512 bytes hold every double in
// "%.1f" or "%.3f" (the largest takes 314 characters), so nothing is cut.
std::string FormatDouble(const char* format, double value)
{
    char buf[512];
    std::snprintf(buf, sizeof(buf), format, value);
    return buf;
}

std::string SystemReason(int err)
{
    char buf[256];
    return strerror_r(err, buf, sizeof(buf));
}

void AddPingerRow(param_data* row, const PINGER& p, int number)
{
    std::string text;
    row->hash_insert_new_var("PingNumber", x2str(number, text));
    row->hash_insert_new_var("Version", p.GetVersion() == 0 ? "-" : x2str(p.GetVersion(), text));
    row->hash_insert_new_var("IP", inet_ntostr(p.GetIP()));
    row->hash_insert_new_var("PingerStatus", p.GetStatusName());
    row->hash_insert_new_var("Name", p.GetName());
    row->hash_insert_new_var("Address", p.GetAddress());
    row->hash_insert_new_var("Descr", p.GetDescr());

    const bool received = p.IsPacketRecvd();
    row->hash_insert_new_var("LastUpdateTime",
                             received ? LogDate(static_cast<long>(p.GetLastUpdateTime()))
                                      : kNoValue);
    row->hash_insert_new_var("AvrgUpdateTime",
                             received && p.GetStatus() != PINGER::STATUS_DEAD
                                 ? FormatDouble("%.3f", p.GetAvrgUpdateTime())
                                 : kNoValue);

    const BitKeys& keys = Keys();
    for (int b = 0; b < 8; ++b) {
        const PINGER_BIT& input = p.GetBit(b);
        if (!received) {
            row->hash_insert_new_var(keys.text[b], kNoValue);
            row->hash_insert_new_var(keys.state[b], "1");
        } else if (input.GetDisabled()) {
            row->hash_insert_new_var(keys.text[b], kNoValue);
            row->hash_insert_new_var(keys.state[b], "_disabled");
        } else {
            text = input.GetName();
            if (!text.empty())
                text += ' ';
            text += input.GetStateName();
            row->hash_insert_new_var(keys.text[b], text);
            row->hash_insert_new_var(keys.state[b], input.GetState() ? "1" : "0");
        }
    }

    row->hash_insert_new_var("Temperature",
                             p.GetVersion() == 2 && !p.GetTempDisabled() && received
                                 ? FormatDouble("%.1f", p.GetTemp())
                                 : kNoValue);
    const char* tempState = "temperature_disabled";
    if (!p.GetTempDisabled() && p.GetVersion() != 1)
        tempState = p.IsTempStatusOk() ? "TemperatureStateOk" : "TemperatureStateError";
    row->hash_insert_new_var("TemperatureState", tempState);
}

}  // namespace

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
    std::unique_ptr<param_data> root(new param_data(param_data::HASH));
    std::string text;
    root->hash_insert_new_var("Html_encoding", htmlEncoding);
    root->hash_insert_new_var("update_period", x2str(updatePeriod, text));
    root->hash_insert_new_var("pingers_num", x2str(pingers.size(), text));
    root->hash_insert_new_var("ProgVersion", progVersion);
    param_data* rows = root->hash_insert_new_array("PING_INFO");
    int number = 0;
    for (const PINGER& p : pingers)
        AddPingerRow(rows->array_insert_new_hash(), p, ++number);
    return root.release();
}

int HTMLER::WriteHtml(const std::vector<PINGER>& pingers) const
{
    std::string page;
    try {
        std::unique_ptr<param_data> root(MakePageData(pingers));
        template_text tmpl(nullptr, 1, 1, 9, false, true, false, false);
        std::unique_ptr<loader_base> loader(new loader_base);
        tmpl.set_include_dir({"./"});
        ReadTpl();
        WriteTpl();
        loader->load_file(GetWorkFileName());
        tmpl.parse(*loader->get_data());
        tmpl.param(root.get());
        bool brk = true;
        page = tmpl.output(brk);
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
    if (std::fwrite(page.data(), 1, page.size(), f) != page.size())
        err = errno;
    if (std::fclose(f) != 0 && err == 0)
        err = errno;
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
    const int err = std::ferror(f) ? errno : 0;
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
        err = errno;
    if (std::fclose(f) != 0 && err == 0)
        err = errno;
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
