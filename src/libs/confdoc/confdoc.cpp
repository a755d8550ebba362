// Placeholder until the parser lands: every document loads as a failure.
#include "confdoc.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "mempool.h"

int my_strcmp(const char* a, const char* b) { return strcmp(a, b) < 0 ? -1 : strcmp(a, b) > 0; }
int my_strcasecmp(const char* a, const char* b) { return strcasecmp(a, b); }

ConfDocumentNode::ConfDocumentNode()
    : previousNode(nullptr), nextNode(nullptr), parentNode(nullptr), childNode(nullptr),
      values(nullptr), valuesCount(0), name(nullptr), document(nullptr), lineNumber(0),
      fileName(nullptr), closed(true) {}
ConfDocumentNode::~ConfDocumentNode() {}
void ConfDocumentNode::pushValue(const char*) {}
const char* ConfDocumentNode::getValue(int) const { return nullptr; }

ConfDocument::ConfDocument(CaseSensitive)
    : pool(nullptr), currentParent(nullptr), currentPrevious(nullptr), currentLine(0),
      insideQuotes(false), file(nullptr), currentFileName(nullptr), compareNames(my_strcmp) {}
ConfDocument::~ConfDocument() {}
void ConfDocument::error(int, const char*, const char*, ...) {}
void ConfDocument::setRequiredOptionNames(const char* const*) {}
int ConfDocument::setContent(const char*) { return -1; }
const ConfDocumentNode* ConfDocument::getFirstNode() const { return nullptr; }
const ConfDocumentNode* ConfDocument::findNode(const char*, const ConfDocumentNode*,
                                               const ConfDocumentNode*) const { return nullptr; }
