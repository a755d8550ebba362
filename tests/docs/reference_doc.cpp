/*
 * Turns the reference's markdown files into test examples by splitting each into fenced blocks and
 * pairing each template or configuration block with the result block after it. Data and file
 * blocks seen earlier in a file are copied into every later example. Misplaced or unpaired blocks
 * become examples that carry a problem text, so they show up as failing tests. Helpers also read
 * tables under a heading, expand the names in a table cell, and build a param_data tree from an
 * example's data block.
 */
#include "reference_doc.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

#include "e2e/temp_dir.h"

#ifndef KORVELIN_SOURCE_DIR
#error "KORVELIN_SOURCE_DIR must name the source tree"
#endif

namespace reference_doc {

using template_parser_ns::param_data;

namespace {

// Only spaces and tabs are trimmed; a line of nothing else gives "".
std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> Words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> words;
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string BaseName(const std::string& path)
{
    // Without a '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is returned.
    return path.substr(path.rfind('/') + 1);
}

// A test name of letters, digits and '_'.
std::string Identifier(const std::string& s)
{
    std::string id;
    for (char c : s)
        id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return id;
}

// Data is replaced by each data block and files only grow, so an example sees the last data block
// and every file block before it in the same file.
void AppendExamples(const std::string& path, std::vector<Example>& out)
{
    const std::string file = BaseName(path);
    std::string data;
    std::vector<std::pair<std::string, std::string>> files;
    bool pending = false;
    bool justClosed = false;  // the block before closed the last example of `out`
    Example example;

    // An example named after its place in the reference.
    auto at = [&](const FencedBlock& block) {
        Example e;
        e.name = Identifier(file.substr(0, file.rfind('.'))) + "_" + std::to_string(block.line);
        e.where = file + ":" + std::to_string(block.line);
        return e;
    };
    auto start = [&](const FencedBlock& block, const std::vector<std::string>& words) {
        example = at(block);
        example.mode = words.size() > 1 ? words[1] : "";
        example.shipped = words.size() > 2 ? words[2] : "";
        example.data = data;
        example.files = files;
        example.tmpl = block.text;
        // A configuration block with a second word gets a mode such as "configuration x", which
        // fails the check below.
        if (words[0] == "configuration")
            example.mode = words.size() == 1 ? "configuration" : "configuration " + words[1];
        if (example.mode != "" && example.mode != "page" && example.mode != "page-file" &&
            example.mode != "configuration")
            example.problem = "unknown data source '" + example.mode + "'";
        pending = true;
    };
    auto broken = [&](const FencedBlock& block, const std::string& problem) {
        Example e = at(block);
        e.problem = problem;
        out.push_back(e);
    };

    for (const FencedBlock& block : FencedBlocks(e2e::ReadFile(path))) {
        const std::vector<std::string> words = Words(block.info);
        const std::string kind = words.empty() ? "" : words[0];
        const bool closedBefore = justClosed;
        justClosed = false;
        if (kind == "output" || kind == "error" || kind == "read" || kind == "refused") {
            const bool forConfiguration = kind == "read" || kind == "refused";
            const std::string opener = forConfiguration ? "configuration" : "template";
            // Output and error close only template examples, read and refused only configuration
            // examples.
            if (!pending || (example.mode == "configuration") != forConfiguration) {
                broken(block, "a " + kind + " block without a " + opener + " block before it");
                pending = false;
                continue;
            }
            example.expectError = kind == "error" || kind == "refused";
            example.expected = block.text;
            out.push_back(example);
            pending = false;
            justClosed = true;
            continue;
        }
        if (kind == "files") {
            // justClosed is set only right after a push_back, so out.back() is then the example
            // this block follows; files blocks are refused after configuration examples.
            if (!closedBefore || out.back().mode == "configuration") {
                broken(block, "a files block not right after a template's output or error block");
                continue;
            }
            out.back().checkFilesAfter = true;
            out.back().filesAfter = block.text;
            continue;
        }
        // The waiting example is not kept; the problem is recorded at the line of the block that
        // interrupted it.
        if (pending) {
            broken(block, "the block before this one has no block with its result");
            pending = false;
        }
        // Blocks of any other kind, plain code samples among them, are skipped without effect.
        if (kind == "template" || kind == "configuration")
            start(block, words);
        else if (kind == "data")
            data = block.text;
        else if (kind == "file" && words.size() == 2)
            files.emplace_back(words[1], block.text);
        else if (kind == "file" || kind == "<unclosed>")
            broken(block, "malformed block '" + block.info + "'");
    }
    if (pending) {
        example.problem = "a block without a block with its result";
        out.push_back(example);
    }
}

// The examples of every file that are (or are not) configuration examples.
std::vector<Example> Examples(bool configuration)
{
    // Examples recorded through broken have an empty mode, so they are returned with the template
    // examples.
    std::vector<Example> all;
    for (const std::string& path : MarkdownFiles())
        AppendExamples(path, all);
    std::vector<Example> examples;
    for (const Example& e : all)
        if ((e.mode == "configuration") == configuration)
            examples.push_back(e);
    return examples;
}

}  // namespace

std::string SourcePath(const std::string& relative)
{
    return std::string(KORVELIN_SOURCE_DIR) + "/" + relative;
}

std::vector<std::string> MarkdownFiles()
{
    std::vector<std::string> files;
    const std::string docs = SourcePath("docs");
    DIR* dir = opendir(docs.c_str());
    if (dir == nullptr)
        return files;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0)
            files.push_back(docs + "/" + name);
    }
    closedir(dir);
    // Sorting gives a stable order and stable test names whatever order readdir returns; a missing
    // docs directory gives an empty list.
    std::sort(files.begin(), files.end());
    return files;
}

// A fence opens on any line starting with three backquotes and closes only on a line that is
// exactly three backquotes; line numbers count from 1 at the opening fence.
std::vector<FencedBlock> FencedBlocks(const std::string& markdown)
{
    std::vector<FencedBlock> blocks;
    const std::vector<std::string> lines = Lines(markdown);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, 3, "```") != 0)
            continue;
        FencedBlock block;
        block.line = static_cast<int>(i) + 1;
        block.info = Trim(lines[i].substr(3));
        size_t j = i + 1;
        for (; j < lines.size() && lines[j] != "```"; ++j)
            block.text += lines[j] + "\n";
        // An unclosed block takes the rest of the file as its text, and its info becomes
        // "<unclosed>" so AppendExamples reports it.
        if (j == lines.size())
            block.info = "<unclosed>";
        blocks.push_back(block);
        i = j;
    }
    return blocks;
}

// Finds the first heading line containing `heading`, then reads the run of '|' lines after it,
// skipping separator rows and the first other row, which is the header; no such heading gives no
// rows.
std::vector<std::vector<std::string>> TableAfter(const std::string& markdown, const std::string& heading)
{
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = Lines(markdown);
    size_t i = 0;
    while (i < lines.size() && !(lines[i].compare(0, 1, "#") == 0 && lines[i].find(heading) != std::string::npos))
        ++i;
    while (i < lines.size() && lines[i].compare(0, 1, "|") != 0)
        ++i;
    for (bool header = true; i < lines.size() && lines[i].compare(0, 1, "|") == 0; ++i) {
        const std::string& line = lines[i];
        if (line.find_first_not_of("|-: ") == std::string::npos)
            continue;  // the separator row
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> cells;
        size_t from = 1;
        // Cells run between bars, and text after the last bar is dropped: "| `A` | text |" gives
        // "`A`" and "text".
        for (size_t bar = line.find('|', from); bar != std::string::npos; bar = line.find('|', from)) {
            cells.push_back(Trim(line.substr(from, bar - from)));
            from = bar + 1;
        }
        rows.push_back(cells);
    }
    return rows;
}

// Returns the backquoted spans of a cell; an unmatched last backquote is ignored.
std::vector<std::string> NamesInCell(const std::string& cell)
{
    std::vector<std::string> quoted;
    for (size_t open = cell.find('`'); open != std::string::npos;) {
        const size_t close = cell.find('`', open + 1);
        if (close == std::string::npos)
            break;
        quoted.push_back(cell.substr(open + 1, close - open - 1));
        open = cell.find('`', close + 1);
    }
    if (quoted.size() == 2 && cell.find("` to `") != std::string::npos) {
        // "`Bit0` to `Bit7`", "`Bit0State` to `Bit7State`": the digit runs.
        const size_t digit = quoted[0].find_first_of("0123456789");
        if (digit != std::string::npos && quoted[0].size() == quoted[1].size()) {
            std::vector<std::string> names;
            // Only the first digit's character varies, so "`Bit0` to `Bit7`" gives Bit0 through
            // Bit7, eight names; unequal lengths fall back to the two spans as written.
            for (char d = quoted[0][digit]; d <= quoted[1][digit]; ++d) {
                std::string name = quoted[0];
                name[digit] = d;
                names.push_back(name);
            }
            return names;
        }
    }
    return quoted;
}

// Lets googletest print a parameter as its place in the reference.
void PrintTo(const Example& example, std::ostream* out)
{
    *out << example.where;
}

std::vector<Example> TemplateExamples()
{
    return Examples(false);
}

std::vector<Example> ConfigurationExamples()
{
    return Examples(true);
}

// Reads "key: value" lines into a hash; "key: []" makes an empty loop, and "key:" with nothing
// after it may be followed by indented rows, each begun by "- key: value" and continued by further
// indented lines. Bad lines throw runtime_error naming the line number and text.
std::unique_ptr<param_data> ParseData(const std::string& text)
{
    std::unique_ptr<param_data> root(new param_data(param_data::HASH));
    std::string emptyKey;        // the last top-level name written without a value
    param_data* loop = nullptr;  // the loop whose rows are being read
    param_data* row = nullptr;
    int number = 0;
    for (const std::string& line : Lines(text)) {
        ++number;
        if (Trim(line).empty())
            continue;
        const std::string bad = "data line " + std::to_string(number) + ": '" + line + "'";
        const size_t indent = line.find_first_not_of(' ');
        std::string entry = line.substr(indent);
        const bool startsRow = entry.compare(0, 2, "- ") == 0;
        if (startsRow)
            entry = entry.substr(2);
        const size_t colon = entry.find(':');
        // The colon must not be first and must be followed by a space or end the entry, so "a:b"
        // is refused.
        if (colon == std::string::npos || colon == 0 || (colon + 1 < entry.size() && entry[colon + 1] != ' '))
            throw std::runtime_error(bad);
        const std::string key = entry.substr(0, colon);
        const std::string value = colon + 1 < entry.size() ? entry.substr(colon + 2) : "";

        if (indent == 0) {
            if (startsRow)
                throw std::runtime_error(bad);
            loop = nullptr;
            row = nullptr;
            // "key: " with a trailing space leaves emptyKey empty, so rows after it are refused as
            // outside a loop.
            emptyKey = colon + 1 == entry.size() ? key : "";
            if (value == "[]")
                root->hash_insert_new_array(key);
            else
                root->hash_insert_new_var(key, value);
            continue;
        }
        if (startsRow) {
            // Any indent above zero counts the same; the loop is made at its first row, under the
            // last key written without a value.
            if (loop == nullptr) {
                if (emptyKey.empty())
                    throw std::runtime_error(bad + ": a row outside a loop");
                loop = root->hash_insert_new_array(emptyKey);
            }
            row = loop->array_insert_new_hash();
        } else if (row == nullptr) {
            throw std::runtime_error(bad + ": an indented line outside a row");
        }
        row->hash_insert_new_var(key, value);
    }
    return root;
}

}  // namespace reference_doc
