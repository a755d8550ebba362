// confdoc_dump [-i] [-r <required option>]... <file>
//
// Loads <file> through ConfDocument (case-sensitive names, or without regard
// to case with -i; each -r adds a required option name) and prints the tree
// it built, one node per line, indented by two spaces per level:
//
//   <name> "<value>" "<value>"... @<file>:<line>
//
// where the file is the node's real path, and in values '"' and '\' are
// escaped with a backslash and other control bytes written as \xNN. The last
// line is "setContent: <result>". The document's own diagnostics go to
// standard error. Exit status: 0 when setContent returned 0, 2 when it
// returned 1 (the file ended inside a continued line), 1 otherwise; 64 for a
// bad command line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "confdoc.h"

namespace {

std::string Quote(const char* value) {
  std::string out = "\"";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(value); *p; ++p) {
    if (*p == '"' || *p == '\\') {
      out += '\\';
      out += static_cast<char>(*p);
    } else if (*p < 0x20 || *p == 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", *p);
      out += hex;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out + "\"";
}

void Dump(const ConfDocumentNode* node, int depth) {
  for (; node; node = node->getNextNode()) {
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += node->getName() ? node->getName() : "(null)";
    for (int i = 0; i < node->valuesCount; ++i) line += " " + Quote(node->getValue(i));
    std::printf("%s @%s:%d\n", line.c_str(), node->fileName ? node->fileName : "(null)",
                node->lineNumber);
    Dump(node->getChildNode(), depth + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool case_insensitive = false;
  std::vector<const char*> required;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-i") == 0) {
      case_insensitive = true;
    } else if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
      required.push_back(argv[++i]);
    } else if (!file && argv[i][0] != '-') {
      file = argv[i];
    } else {
      file = nullptr;
      break;
    }
  }
  if (!file) {
    std::fprintf(stderr, "usage: confdoc_dump [-i] [-r <required option>]... <file>\n");
    return 64;
  }
  ConfDocument document(case_insensitive ? ConfDocument::CASE_INSENSITIVE
                                         : ConfDocument::CASE_SENSITIVE);
  if (!required.empty()) {
    required.push_back(nullptr);
    document.setRequiredOptionNames(required.data());
  }
  int result = document.setContent(file);
  Dump(document.getFirstNode(), 0);
  std::printf("setContent: %d\n", result);
  return result == 0 ? 0 : result == 1 ? 2 : 1;
}
