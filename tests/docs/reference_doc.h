// Reading the operator's reference (docs/*.md) in tests: its fenced blocks, its tables,
// and the checked examples made of them.
//
// A checked example is a fenced block whose info string starts with "template",
// followed (as the next fenced block) by an "output" block with the text the template
// renders, or an "error" block with the message it fails with. The second word of the
// template's info string chooses the data:
//   (none)     the data of the last "data" block above it in the same file;
//   page       the status page's data for the example pingers, rendered as a fragment;
//   page-file  the whole page as the daemon writes it (work copy with the footer) over
//              the empty page.html that its start-up leaves; a third word names a shipped
//              file (below the source tree) that must hold exactly the same template.
// "file NAME" blocks above an example are files in the daemon's working directory
// (for TMPL_INCLUDE). A "files" block right after the output or error block lists,
// one name a line and sorted, what the working directory holds after the example
// (for page-file examples: the template page.tpl, the page page.html, the work file).
//
// A configuration example is a fenced block whose info string is "configuration": the
// start of a configuration file, korvelin.conf, normally opening a Pinger section. The
// test goes on with the rest of that section (the eight inputs, each with its Order,
// and the closing tag) and the seven top-level keys, and starts korvelin_fg on it in
// the file's directory. The next fenced block is either a "read" block, with a line
// "name: ...", "Address: ..." and "Description: ..." for each of the first pinger's
// texts that is not empty, as the daemon's page shows them; or a "refused" block with
// what the daemon printed, each line of its standard error prefixed "standard error: ",
// then each line of its standard output prefixed "standard output: ", the file's
// directory written as /etc/korvelin (it must also end with status 255).
#ifndef KORVELIN_TESTS_DOCS_REFERENCE_DOC_H
#define KORVELIN_TESTS_DOCS_REFERENCE_DOC_H

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "param_data.h"

namespace reference_doc {

// The full path of a file given relative to the source tree ("docs/snmp.md").
std::string SourcePath(const std::string& relative);

// The Markdown files of the reference, sorted by name, as full paths.
std::vector<std::string> MarkdownFiles();

struct FencedBlock {
    int line;          // 1-based line of the opening fence
    std::string info;  // the info string after the fence
    std::string text;  // the lines between the fences, each with its line feed
};

// The fenced blocks of a Markdown text, in order. An opening fence without its
// closing fence ends the list with a block whose info is "<unclosed>".
std::vector<FencedBlock> FencedBlocks(const std::string& markdown);

// The cells of every row of the first table after the heading line that contains
// `heading` (header and separator rows left out), trimmed; empty when there is none.
std::vector<std::vector<std::string>> TableAfter(const std::string& markdown, const std::string& heading);

// The names written in backquotes in a table cell; "`X0` to `X7`" stands for X0 ... X7.
std::vector<std::string> NamesInCell(const std::string& cell);

struct Example {
    std::string name;   // "<file>_<line>", usable as a test name
    std::string where;  // "<file>:<line>" for messages
    std::string mode;   // "", "page", "page-file" or "configuration"
    std::string shipped;  // page-file only: the file that must equal the template
    std::string data;   // the data block in force ("" when none)
    std::vector<std::pair<std::string, std::string>> files;  // name, contents
    std::string tmpl;   // the template, or the configuration's start
    bool expectError = false;  // an "error" or "refused" block
    std::string expected;
    bool checkFilesAfter = false;
    std::string filesAfter;  // the "files" block
    std::string problem;  // set when the blocks do not form an example
};

// Test output names the example by its place in the reference.
void PrintTo(const Example& example, std::ostream* out);

// Every example of every file of the reference, in order: the template examples (with
// any blocks that do not form an example), and the configuration examples.
std::vector<Example> TemplateExamples();
std::vector<Example> ConfigurationExamples();

// The data tree a "data" block describes:
//   name: text        a text (the rest of the line after ": ", taken as it is)
//   name:             an empty text, unless rows follow:
//     - key: text     starts a row of the loop "name"
//       key: text     another key of that row
//   name: []          a loop without rows
// Throws std::runtime_error for a line it cannot read.
std::unique_ptr<template_parser_ns::param_data> ParseData(const std::string& text);

}  // namespace reference_doc

#endif  // KORVELIN_TESTS_DOCS_REFERENCE_DOC_H
