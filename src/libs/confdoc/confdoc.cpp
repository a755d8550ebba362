/*
 * Reads configuration text into a document-ordered list of nodes that also carry parent, child and
 * sibling links. For each file, parseFile feeds lines to cleanupLine, which strips comments,
 * quotes and escapes into words and joins backslash-continued lines; parseLine then turns those
 * words into nodes and values through createNode. After each file, checkConfig rejects unclosed
 * tags and expands ${name} macros, readIncludes pulls in IncludeFile targets, and required names
 * are checked last. Line words, macro scratch and error texts live in the MemPool, reset after
 * every line and substitution; node strings are heap copies freed by the destructor.
 */
#include "confdoc.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <unistd.h>

#include "mempool.h"

namespace {

// Chunk size of the MemPool; a larger request gets a chunk of its own size.
const unsigned kPoolChunkSize = 1024;
const int kLineBufferSize = 512;

// ASCII-only lower-casing table built once at static initialisation; bytes outside A–Z map to
// themselves, so my_strcasecmp ignores case only for ASCII letters.
struct CaseTable {
    unsigned char map[256];
    CaseTable()
    {
        for (int i = 0; i < 256; ++i)
            map[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i - 'A' + 'a' : i);
    }
};
const CaseTable caseTable;

// Heap copy released with free(); names, values and paths are kept this way.
char* HeapCopy(const char* s)
{
    char* copy = ::strdup(s);
    if (copy == nullptr)
        throw std::bad_alloc();
    return copy;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

int my_strcmp(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        if (*p != *q)
            return *p < *q ? -1 : 1;
        if (*p == 0)
            return 0;
    }
}

// Returns the difference of the first differing lowered bytes, e.g. "Abc" against "abd" gives 'c'
// - 'd' = -1.
int my_strcasecmp(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        unsigned char x = caseTable.map[*p];
        unsigned char y = caseTable.map[*q];
        if (x != y)
            return static_cast<int>(x) - static_cast<int>(y);
        if (x == 0)
            return 0;
    }
}

ConfDocumentNode::ConfDocumentNode()
    : previousNode(nullptr), nextNode(nullptr), parentNode(nullptr), childNode(nullptr),
      values(nullptr), valuesCount(0), name(nullptr), document(nullptr), lineNumber(0),
      fileName(nullptr), closed(true)
{
}

// fileName is not freed: it points into the document's openedFiles list.
ConfDocumentNode::~ConfDocumentNode()
{
    std::free(name);
    for (int i = 0; i < valuesCount; ++i)
        std::free(values[i]);
    std::free(values);
}

// The copy is made before growing the array and freed if realloc fails, so a failure leaves values
// and valuesCount unchanged.
void ConfDocumentNode::pushValue(const char* value)
{
    char* copy = HeapCopy(value);
    char** grown = static_cast<char**>(std::realloc(values, (valuesCount + 1) * sizeof(char*)));
    if (grown == nullptr) {
        std::free(copy);
        throw std::bad_alloc();
    }
    values = grown;
    values[valuesCount++] = copy;
}

const char* ConfDocumentNode::getValue(int index) const
{
    if (index < 0 || index >= valuesCount)
        return nullptr;
    return values[index];
}

// compareNames is fixed here and used for every name match: closing tags, IncludeFile, lookups,
// macros and required options.
ConfDocument::ConfDocument(CaseSensitive caseSensitive)
    : pool(new MemPool(kPoolChunkSize)), currentParent(nullptr), currentPrevious(nullptr),
      currentLine(0), insideQuotes(false), file(nullptr), currentFileName(nullptr),
      compareNames(caseSensitive == CASE_SENSITIVE ? my_strcmp : my_strcasecmp),
      joinNextWord(false)
{
    // A failed chunk array leaves the arena empty; alloc() still works then.
    pool->initialize();
}

ConfDocument::~ConfDocument()
{
    // setContent closes every file it opens unless an exception cut it short.
    if (file != nullptr)
        std::fclose(file);
    // Nodes go before openedFiles because each node's fileName borrows one of those paths.
    for (ConfDocumentNode* node : nodes)
        delete node;
    for (char* name : requiredOptionNames)
        std::free(name);
    for (char* path : openedFiles)
        std::free(path);
    std::free(currentFileName);
    delete pool;
}

void ConfDocument::error(int lineNum, const char* fileName, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    // This call only measures and consumes args, so the copy made above is needed to format a
    // second time.
    int len = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    const char* message = fmt;
    // If measuring fails, the raw format is printed. The formatted text comes from the pool and
    // lives only until the next pool reset.
    if (len >= 0) {
        char* text = static_cast<char*>(pool->alloc(static_cast<unsigned>(len) + 1));
        std::vsnprintf(text, static_cast<size_t>(len) + 1, fmt, again);
        message = text;
    }
    va_end(again);

    // The file name is an argument, never part of a format.
    if (lineNum != 0)
        std::fprintf(stderr, "CONFDOC: file '%s', line %d: %s\n", fileName != nullptr ? fileName : "",
                     lineNum, message);
    else
        std::fprintf(stderr, "CONFDOC: %s\n", message);
}

// names must end with a null pointer; each name is copied, and a later call appends to the earlier
// names.
void ConfDocument::setRequiredOptionNames(const char* const* names)
{
    for (; *names != nullptr; ++names)
        requiredOptionNames.push_back(HeapCopy(*names));
}

void ConfDocument::setCurrentFileName(const char* path)
{
    char* copy = HeapCopy(path);
    std::free(currentFileName);
    currentFileName = copy;
}

int ConfDocument::setContent(const char* fileName)
{
    char realPath[PATH_MAX];
    if (realpath(fileName, realPath) == nullptr) {
        int err = errno;
        error(0, nullptr, "realpath(%s) failed: %s", fileName, std::strerror(err));
        return -1;
    }
    // The canonical path is recorded so readIncludes can recognise this file under another
    // spelling; nodes take their fileName from the last entry.
    setCurrentFileName(realPath);
    openedFiles.push_back(HeapCopy(realPath));
    file = std::fopen(realPath, "r");
    if (file == nullptr) {
        int err = errno;
        error(0, nullptr, "failed to open file '%s': %s", realPath, std::strerror(err));
        return -1;
    }
    int result = parseFile(nullptr);
    std::fclose(file);
    file = nullptr;
    // A -1, or a 1 for a file ending inside a continued line, returns here before the checks and
    // includes run.
    if (result != 0)
        return result;

    // checkConfig runs before readIncludes because it expands macros, so an IncludeFile value may
    // itself be built from ${...}.
    if (checkConfig(nodes.begin()) == -1)
        return -1;
    result = readIncludes();
    if (result == -1)
        return -1;
    if (!requiredOptionNames.empty())
        return checkRequiredOptions();
    return result;
}

// Reads the files named by IncludeFile options. The walk also visits the
// nodes the included files append, so includes nest; a file already read is
// skipped, which also ends include cycles. Returns -1 after a reported error,
// otherwise the result of the last file read (0, or 1 for an unfinished line).
int ConfDocument::readIncludes()
{
    int result = 0;
    char realPath[PATH_MAX];
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        ConfDocumentNode* node = *it;
        if (compareNames(node->name, "IncludeFile") != 0)
            continue;
        for (int i = 0; i < node->valuesCount; ++i) {
            const char* path = node->values[i];
            if (access(path, R_OK) != 0) {
                int err = errno;
                error(node->lineNumber, node->fileName, "%s: %s", path, std::strerror(err));
                return -1;
            }
            if (realpath(path, realPath) == nullptr) {
                int err = errno;
                error(node->lineNumber, node->fileName, "realpath(%s) failed: %s", path, std::strerror(err));
                return -1;
            }
            bool seen = std::any_of(openedFiles.begin(), openedFiles.end(),
                                    [&](const char* p) { return my_strcmp(p, realPath) == 0; });
            if (seen)
                break;
            openedFiles.push_back(HeapCopy(realPath));
            file = std::fopen(path, "r");
            if (file == nullptr) {
                int err = errno;
                error(node->lineNumber, node->fileName, "failed to open file '%s': %s", path, std::strerror(err));
                return -1;
            }
            setCurrentFileName(realPath);

            // nodes holds at least the IncludeFile node, so prev is valid; after parsing,
            // next(last) is the first node this file added, and only those are checked.
            auto last = std::prev(nodes.end());
            result = parseFile(nullptr);
            std::fclose(file);
            file = nullptr;
            if (result == -1)
                return -1;
            if (checkConfig(std::next(last)) == -1)
                return -1;
        }
    }
    return result;
}

// Both go together: the words point into pool memory that pool->free hands out again.
void ConfDocument::discardLine()
{
    lineWords.clear();
    pool->free();
}

int ConfDocument::parseFile(ConfDocumentNode* parent)
{
    // Resets per-file state; currentPrevious is kept, so the first top-level node of an included
    // file is linked after the node created last.
    currentLine = 0;
    currentParent = parent;
    insideQuotes = false;
    joinNextWord = false;

    char buffer[kLineBufferSize];
    int result = 0;
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        ++currentLine;
        // A line that fills the buffer is only warned about; its remainder comes with the next
        // fgets and is counted as a new line.
        if (std::strlen(buffer) == kLineBufferSize - 1)
            error(currentLine, currentFileName, "warning: line too long");
        result = cleanupLine(buffer);
        if (result == -1) {
            discardLine();
            return -1;
        }
        // 1 means a backslash continued the line: its words stay in lineWords and the next
        // physical line adds to them before parseLine runs.
        if (result == 1)
            continue;
        if (!lineWords.empty()) {
            int parsed = parseLine();
            discardLine();
            if (parsed == -1)
                return -1;
        }
    }
    // The words of a logical line the file leaves unfinished are dropped so
    // they cannot run into the first line of another file.
    if (result == 1)
        discardLine();
    return result;
}

// Empty words are dropped, so "" or doubled separators add nothing. In join mode the text extends
// the last word: a quoted "a b followed by a backslash, then c" on the next line, gives the single
// word a bc.
void ConfDocument::addWord(const char* word, size_t len, bool& joinMode)
{
    if (len == 0)
        return;
    if (joinMode && !lineWords.empty()) {
        const char* previous = lineWords.back();
        size_t previousLen = std::strlen(previous);
        char* joined = static_cast<char*>(pool->alloc(static_cast<unsigned>(previousLen + len + 1)));
        std::memcpy(joined, previous, previousLen);
        std::memcpy(joined + previousLen, word, len);
        joined[previousLen + len] = '\0';
        lineWords.back() = joined;
        joinMode = false;
        return;
    }
    char* copy = static_cast<char*>(pool->alloc(static_cast<unsigned>(len + 1)));
    std::memcpy(copy, word, len);
    copy[len] = '\0';
    lineWords.push_back(copy);
}

int ConfDocument::cleanupLine(char* line)
{
    // A quoted word cut by a continuation resumes on this line only while its quotes are still
    // open.
    bool joinMode = joinNextWord && insideQuotes && !lineWords.empty();
    joinNextWord = false;
    bool continued = false;
    // The pending word is written from the start of the buffer: the write
    // position never passes the read position, and every finished word is
    // copied out before the next one starts.
    char* read = line;
    char* write = line;
    while (*read != '\0') {
        char c = read[0];
        char next = read[1];
        // Comments start at # or ; outside quotes and end the line.
        if ((c == '#' || c == ';') && !insideQuotes)
            break;
        if (c == '\\' && (next == '"' || next == '\'')) {
            *write++ = next;
            read += 2;
        } else if (c == '\\' && next == 'n') {
            *write++ = '\n';
            read += 2;
        } else if (c == '\\' && next == 'r') {
            *write++ = '\r';
            read += 2;
        } else if (c == '\\' && (next == '\n' || next == '\r')) {
            continued = true;
            break;
        } else if (c == '"' || c == '\'') {
            insideQuotes = !insideQuotes;
            ++read;
        } else if ((IsBlank(c) || c == '=') && !insideQuotes) {
            addWord(line, write - line, joinMode);
            // Only text directly at the start of the line continues the
            // quoted word; after a blank a new word starts even when the
            // line closed the quotes without adding text.
            joinMode = false;
            write = line;
            ++read;
        } else {
            *write++ = c;
            ++read;
        }
    }
    // A line that added nothing (only the backslash) leaves a pending join
    // for the line after it; quoted text opened just before the backslash
    // with nothing attached is a word of its own.
    if (continued && insideQuotes && (write != line || joinMode))
        joinNextWord = true;
    addWord(line, write - line, joinMode);

    // A quote still open at the line end is allowed only before a continuation.
    if (insideQuotes && !continued) {
        error(currentLine, currentFileName, "unterminated quote");
        return -1;
    }
    return continued ? 1 : 0;
}

// After a closed node the new node becomes the next sibling of currentPrevious under
// currentParent; right after an open tag it becomes that tag's first child and the tag becomes
// currentParent. E.g. <P> then k 1 makes k the child of P.
ConfDocumentNode* ConfDocument::createNode(const char* name, bool closed)
{
    ConfDocumentNode* node = new ConfDocumentNode();
    try {
        node->name = HeapCopy(name);
    } catch (...) {
        delete node;
        throw;
    }
    node->document = this;
    node->fileName = openedFiles.empty() ? nullptr : openedFiles.back();
    node->lineNumber = currentLine;
    node->closed = closed;

    ConfDocumentNode* previous = nodes.empty() ? nullptr : nodes.back();
    if (previous == nullptr) {
        // The first node of the document has no links.
    } else if (previous->closed) {
        if (currentPrevious != nullptr)
            currentPrevious->nextNode = node;
        node->previousNode = currentPrevious;
        node->parentNode = currentParent;
    } else {
        previous->childNode = node;
        node->parentNode = previous;
        currentParent = previous;
    }
    nodes.push_back(node);
    currentPrevious = node;
    return node;
}

// Each word after a name is a value; a word starting with < or following one ending in > starts a
// new name. E.g. <P x> gives an open node P with the value x.
int ConfDocument::parseLine()
{
    bool haveName = false;     // a name was read; the following words are its values
    bool newNode = false;      // the next word starts a node
    // Values go to the node created last on this line, also after a closing
    // tag's name (`k 1 </P x>` gives k the value x); when the line created
    // no node yet there is none to take them and they are ignored.
    ConfDocumentNode* last = nullptr;
    for (char* word : lineWords) {
        if (word[0] == '<')
            newNode = true;
        if (newNode) {
            haveName = false;
            newNode = false;
        }
        size_t len = std::strlen(word);
        if (len > 0 && word[len - 1] == '>') {
            word[len - 1] = '\0';
            newNode = true;
        }
        if (haveName) {
            if (last != nullptr)
                last->pushValue(word);
            continue;
        }
        haveName = true;
        // A closing tag closes the newest still-open node of that name, so nested tags of one name
        // close innermost first, and the nodes after it become its siblings.
        if (word[0] == '<' && word[1] == '/') {
            const char* name = word + 2;
            auto open = std::find_if(nodes.rbegin(), nodes.rend(), [&](const ConfDocumentNode* n) {
                return !n->closed && compareNames(n->name, name) == 0;
            });
            if (open == nodes.rend()) {
                error(currentLine, currentFileName, "not matched closing tag </%s>", name);
                return -1;
            }
            (*open)->closed = true;
            currentParent = (*open)->parentNode;
            currentPrevious = *open;
        } else if (word[0] == '<') {
            last = createNode(word + 1, false);
        } else {
            last = createNode(word, true);
        }
    }
    return 0;
}

// Only nodes from `from` onward are checked, so the nodes of an earlier file are not expanded
// twice.
int ConfDocument::checkConfig(std::list<ConfDocumentNode*>::iterator from)
{
    for (auto it = from; it != nodes.end(); ++it) {
        ConfDocumentNode* node = *it;
        if (!node->closed) {
            error(node->lineNumber, node->fileName, "unclosed tag %s", node->name);
            return -1;
        }
        for (int i = 0; i < node->valuesCount; ++i) {
            const char* value = node->values[i];
            // Only values holding both ${ and } are rewritten; the pool is reset after each
            // because getSubstitution allocates its name and default there.
            if (std::strstr(value, "${") == nullptr || std::strchr(value, '}') == nullptr)
                continue;
            int result = macroSubstitute(node, i);
            pool->free();
            if (result == -1)
                return -1;
        }
    }
    return 0;
}

// On a failed macro the value becomes the text expanded so far, and -1 is returned. E.g.
// ${DIR:-/tmp}/log, with DIR neither in the environment nor an option, gives /tmp/log.
int ConfDocument::macroSubstitute(ConfDocumentNode* node, int index)
{
    const char* value = node->values[index];
    std::string text;
    int result = 0;
    const char* p = value;
    while (*p != '\0') {
        if (p[0] != '$' || p[1] != '{') {
            text += *p++;
            continue;
        }
        const char* replacement = getSubstitution(p, node->lineNumber);
        if (replacement == nullptr) {
            result = -1;
            break;
        }
        // Appended as it is: macros inside a replacement are not expanded.
        text += replacement;
        // getSubstitution returns non-null only when it found this }, so p lands just past the
        // macro.
        p = std::strchr(p + 2, '}') + 1;
    }
    char* copy = HeapCopy(text.c_str());
    std::free(node->values[index]);
    node->values[index] = copy;
    return result;
}

// The name is looked up in the environment first, then as the first value of the first node with
// that name anywhere in the document, then the default after :- is used.
const char* ConfDocument::getSubstitution(const char* macro, int lineNum)
{
    const char* nameStart = macro + 2;
    const char* close = std::strchr(nameStart, '}');
    if (close == nullptr) {
        error(lineNum, currentFileName, "unterminated '{'");
        return nullptr;
    }
    const char* colon = static_cast<const char*>(std::memchr(nameStart, ':', close - nameStart));
    const char* nameEnd = colon != nullptr ? colon : close;
    char* name = static_cast<char*>(pool->alloc(static_cast<unsigned>(nameEnd - nameStart + 1)));
    std::memcpy(name, nameStart, nameEnd - nameStart);
    name[nameEnd - nameStart] = '\0';

    const char* defaultValue = nullptr;
    if (colon != nullptr) {
        if (colon[1] != '-') {
            error(lineNum, currentFileName, "incorrect macro substitution syntax");
            return nullptr;
        }
        const char* start = colon + 2;
        size_t len = close - start;
        // A default starting with a quote loses its first and last character, so ${X:-"a b"}
        // defaults to a b.
        if (len > 0 && (*start == '"' || *start == '\'')) {
            // Drop the first and the last character (one and the same when
            // the default is a lone quote).
            ++start;
            len = len >= 2 ? len - 2 : 0;
        }
        char* copy = static_cast<char*>(pool->alloc(static_cast<unsigned>(len + 1)));
        std::memcpy(copy, start, len);
        copy[len] = '\0';
        defaultValue = copy;
    }

    const char* env = std::getenv(name);
    if (env != nullptr)
        return env;
    for (const ConfDocumentNode* node : nodes) {
        if (node->valuesCount > 0 && compareNames(node->name, name) == 0)
            return node->values[0];
    }
    if (defaultValue != nullptr)
        return defaultValue;
    error(lineNum, currentFileName, "substitution not found and default value not given");
    return nullptr;
}

int ConfDocument::checkRequiredOptions()
{
    for (const char* required : requiredOptionNames) {
        bool found = std::any_of(nodes.begin(), nodes.end(), [&](const ConfDocumentNode* node) {
            return compareNames(node->name, required) == 0;
        });
        if (!found) {
            error(0, nullptr, "required option '%s' not specified", required);
            return -1;
        }
    }
    return 0;
}

const ConfDocumentNode* ConfDocument::getFirstNode() const
{
    return nodes.empty() ? nullptr : nodes.front();
}

// Searches the nodes after start (startNode, else parentNode, else from the first node) for one
// with this name whose parent is parentNode; a null parentNode matches top-level nodes. Passing
// the last result as startNode finds the next one; a start not in the document gives nullptr.
const ConfDocumentNode* ConfDocument::findNode(const char* name, const ConfDocumentNode* parentNode,
                                               const ConfDocumentNode* startNode) const
{
    const ConfDocumentNode* start = startNode != nullptr ? startNode : parentNode;
    auto it = nodes.begin();
    if (start != nullptr) {
        it = std::find(nodes.begin(), nodes.end(), start);
        if (it == nodes.end())
            return nullptr;
        ++it;
    }
    for (; it != nodes.end(); ++it) {
        if ((*it)->parentNode == parentNode && compareNames((*it)->name, name) == 0)
            return *it;
    }
    return nullptr;
}
