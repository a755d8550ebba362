// CONFDOC: the configuration-document parser.
//
// A ConfDocument reads one configuration file (plus the files its IncludeFile
// options name) into a tree of ConfDocumentNode objects: options (a name and
// any number of values) and sections (<Name values...> ... </Name>, holding
// child nodes). Values may contain ${NAME} and ${NAME:-default} macros, which
// are replaced from the environment or from earlier nodes while loading.
//
// Diagnostics are written to standard error, prefixed with "CONFDOC: ", by the
// virtual error(); callers only see the result codes.
//
// Ownership: the document owns every node, every name and value text and the
// file name texts the nodes point at. Pointers returned by getFirstNode(),
// findNode() and the node accessors stay valid until the document is
// destroyed. A document is built and read by one thread.
//
// Heap exhaustion throws std::bad_alloc.
#ifndef KORVELIN_CONFDOC_H
#define KORVELIN_CONFDOC_H

#include <cstddef>
#include <cstdio>
#include <list>

class ConfDocument;
class MemPool;

// Byte-wise comparison as unsigned values: -1 when a sorts first, 1 when b
// does, 0 when both are equal.
int my_strcmp(const char* a, const char* b);
// ASCII case-insensitive comparison (no locale): 0 when equal, otherwise the
// difference of the first differing bytes after folding 'A'..'Z' to 'a'..'z'.
int my_strcasecmp(const char* a, const char* b);

// One option or section of a document. Created, linked and destroyed only by
// its document; readers get const pointers and use the getters (the fields
// are public for reading).
class ConfDocumentNode {
public:
    ConfDocumentNode();
    ~ConfDocumentNode();
    ConfDocumentNode(const ConfDocumentNode&) = delete;
    ConfDocumentNode& operator=(const ConfDocumentNode&) = delete;

    // Appends a heap copy of value.
    void pushValue(const char* value);
    // The value at index, or null when index is outside 0 .. valuesCount-1.
    const char* getValue(int index) const;
    const char* getName() const { return name; }
    // Next sibling, or null for the last one.
    const ConfDocumentNode* getNextNode() const { return nextNode; }
    // First child, or null (options never have children).
    const ConfDocumentNode* getChildNode() const { return childNode; }

    ConfDocumentNode* previousNode;  // previous sibling
    ConfDocumentNode* nextNode;      // next sibling
    ConfDocumentNode* parentNode;    // enclosing section, null at the top level
    ConfDocumentNode* childNode;     // first child
    char** values;                   // heap copies of the values
    int valuesCount;
    char* name;                      // heap copy; a section's name has no '<'
    ConfDocument* document;          // the document that created the node
    int lineNumber;                  // line (from 1) where its logical line ended
    const char* fileName;            // real path of its file, owned by the document
    bool closed;                     // false for a section until its closing tag
};

class ConfDocument {
public:
    enum CaseSensitive {
        CASE_SENSITIVE = 0,    // names compare byte for byte
        CASE_INSENSITIVE = 1   // any value but 0: names compare without ASCII case
    };

    // An empty document whose names compare as caseSensitive says.
    explicit ConfDocument(CaseSensitive caseSensitive);

    // Writes one diagnostic line to standard error: with lineNum != 0
    // "CONFDOC: file '<fileName>', line <lineNum>: <message>", otherwise
    // "CONFDOC: <message>" (fileName unused). The message is fmt formatted
    // like printf; fileName is written as it is, never interpreted.
    // A derived document may override it to route diagnostics elsewhere.
    virtual void error(int lineNum, const char* fileName, const char* fmt, ...)
        __attribute__((format(printf, 4, 5)));
    virtual ~ConfDocument();
    ConfDocument(const ConfDocument&) = delete;
    ConfDocument& operator=(const ConfDocument&) = delete;

    // names: array of texts ended by a null pointer; copies of them are
    // appended to the names that setContent requires to occur somewhere.
    void setRequiredOptionNames(const char* const* names);

    // Loads fileName, its includes, substitutes the macros and checks the
    // required options. Returns -1 after a reported failure (the tree may be
    // incomplete), 0 on success, or 1 when the last file read ended inside a
    // continued logical line (for the main file: nothing after reading it was
    // done; the words of the unfinished line are discarded). With required
    // option names set, the result is that of their check (0 or -1).
    int setContent(const char* fileName);

    // The first node of the document, or null.
    const ConfDocumentNode* getFirstNode() const;

    // The next node named name (by the document's comparison) whose parent is
    // parentNode (null: top level), searched in document order after
    // startNode, or after parentNode when startNode is null; null if none.
    const ConfDocumentNode* findNode(const char* name,
                                     const ConfDocumentNode* parentNode,
                                     const ConfDocumentNode* startNode) const;

protected:
    int parseFile(ConfDocumentNode* parent);
    int cleanupLine(char* line);
    int parseLine();
    int checkConfig(std::list<ConfDocumentNode*>::iterator from);
    int macroSubstitute(ConfDocumentNode* node, int index);
    const char* getSubstitution(const char* macro, int lineNum);
    int checkRequiredOptions();

    MemPool* pool;
    ConfDocumentNode* currentParent;
    ConfDocumentNode* currentPrevious;
    int currentLine;
    bool insideQuotes;
    std::list<ConfDocumentNode*> nodes;
    std::list<char*> requiredOptionNames;
    std::list<char*> openedFiles;
    FILE* file;
    char* currentFileName;
    std::list<char*> lineWords;
    int (*compareNames)(const char*, const char*);

private:
    ConfDocumentNode* createNode(const char* name, bool closed);
    void addWord(const char* word, size_t len, bool& joinMode);
    void discardLine();
    void setCurrentFileName(const char* path);
    int readIncludes();

    // True when the previous physical line ended in a continuation inside
    // quotes right after the text of an unfinished word (or carried such a
    // join on without adding text); the next line's text continues that word.
    bool joinNextWord;
};

#endif
