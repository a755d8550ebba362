// The scanner of template_text: splits a text into literal text blocks and tags.
#include "template_text.h"

#include <cstring>

namespace template_parser_ns {

namespace {

struct tag_word {
    const char* word;
    e_token_type kind;
    char next;  // ' ': a blank must follow; '>': the tag ends; 0: anything but '<'; 'x': never complete
};

const tag_word kOpeningWords[] = {
    {"VAR", TMPL_VAR, ' '},          {"IF", TMPL_IF, ' '},          {"UDF", TMPL_UDF, ' '},
    {"UNLESS", TMPL_UNLESS, 0},      {"LOOP", TMPL_LOOP, 0},        {"INCLUDE", TMPL_INCLUDE, 0},
    {"DECLARE", TMPL_DECLARE, 0},    {"BREAK", TMPL_BREAK, 0},      {"ELSE", TMPL_ELSE, '>'},
    // Reserved: the start of a comment word, accepted but never a tag.
    {"COM", TOKEN_NONE, 'x'},
};

const tag_word kClosingWords[] = {
    {"IF", TMPL_IF, '>'},
    {"UNLESS", TMPL_UNLESS, '>'},
    {"LOOP", TMPL_LOOP, '>'},
    {"CO", TOKEN_NONE, 'x'},
};

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The candidate's tag word so far: the entry it completes, or whether it is still
// the start of some word.
const tag_word* match_word(const std::string& word, bool closing, bool& isPrefix) {
    isPrefix = false;
    const tag_word* first = closing ? kClosingWords : kOpeningWords;
    const std::size_t n = closing ? sizeof kClosingWords / sizeof *kClosingWords
                                  : sizeof kOpeningWords / sizeof *kOpeningWords;
    for (std::size_t i = 0; i < n; ++i) {
        const char* w = first[i].word;
        // By length: a NUL byte of the template may stand in `word`.
        const std::size_t length = std::strlen(w);
        if (word.size() > length || std::memcmp(w, word.data(), word.size()) != 0) continue;
        if (word.size() == length && first[i].next != 'x') return &first[i];
        isPrefix = true;
    }
    return nullptr;
}

}  // namespace

void template_text::advance(char c) {
    if (c == '\n') {
        column = 1;
        ++line;
    } else if (c == '\t') {
        column += tabWidth;
    } else {
        ++column;
    }
}

parse_result template_text::parse_block(std::string::const_iterator begin, std::string::const_iterator end) {
    enum phase { PREFIX, WORD, AFTER_WORD };

    std::string pending;
    bool open = false;  // a candidate tag is open
    std::string::const_iterator candidate = begin;
    phase state = PREFIX;
    bool closing = false;
    std::size_t prefixLength = 0;  // characters of "TMPL_" / "/TMPL_" matched
    std::string word;
    const tag_word* tag = nullptr;
    unsigned count = 0;

    std::string::const_iterator it = begin;
    while (it != end) {
        const char c = *it;
        if (c == '<') {
            if (open) pending.append(candidate, it);
            open = true;
            candidate = it;
            state = PREFIX;
            closing = false;
            prefixLength = 0;
            word.clear();
            count = 1;
            advance(c);
            ++it;
            continue;
        }
        if (!open) {
            pending += c;
            advance(c);
            ++it;
            continue;
        }
        ++count;
        bool malformed = false;
        switch (state) {
        case PREFIX: {
            bool fits;
            if (prefixLength == 0 && c == '/') {
                closing = true;
                fits = true;
            } else {
                const char* prefix = closing ? "/TMPL_" : "TMPL_";
                fits = upper(c) == prefix[prefixLength];
            }
            if (!fits) {
                // Short of a complete prefix the candidate is plain text.
                pending.append(candidate, it + 1);
                open = false;
                break;
            }
            ++prefixLength;
            if (prefixLength == (closing ? 6u : 5u)) state = WORD;
            break;
        }
        case WORD: {
            word += upper(c);
            bool isPrefix;
            tag = match_word(word, closing, isPrefix);
            if (tag != nullptr)
                state = AFTER_WORD;
            else if (!isPrefix)
                malformed = true;
            break;
        }
        case AFTER_WORD:
            if (tag->next == '>') {
                if (c != '>') {
                    malformed = true;
                    break;
                }
                advance(c);
                ++it;
                insert_text_block(pending);
                return parse_result{tag->kind, it, line, column};
            }
            if (tag->next == ' ' && c != ' ') {
                malformed = true;
                break;
            }
            insert_text_block(pending);
            open = false;
            // The character after the word also opens the parameter text, where
            // it is counted again: a tag may have at most 126 characters.
            ++count;
            parse_param_string(count, tag->kind, it, end, candidate);
            continue;
        }
        if (malformed) {
            do_rollback_token(it, candidate);
            pending.append(candidate, it + 1);
            open = false;
        }
        advance(c);
        ++it;
    }
    insert_text_block(pending);
    return parse_result{TOKEN_NONE, end, line, column};
}

}  // namespace template_parser_ns
