/*
 * Reads a text of commands ended by ';' and turns each into a tree of single values and lists.
 * ReadDescriptorFile gathers a statement with CollectStatement, and ParseStatement splits it and
 * passes the tree to HandleCommand; the first failure stops the reading. The DataTo methods then
 * turn parts of such a tree into strings, numbers or lists, looking names up in mDefineMap on the
 * way. A list owns its elements, so a define's value is copied into a result and never shared with
 * it. Failures return false, and some also leave a text in mError.
 */
#include "engine/foundation/DescParser.h"

#include <algorithm>

#include "engine/foundation/Common.h"
#include "engine/foundation/PakInterface.h"

namespace Vell {

// ---------------------------------------------------------------------------------------------------------------

DataElement::~DataElement() = default;

SingleDataElement::SingleDataElement() = default;
SingleDataElement::SingleDataElement(const std::string& text) : mString(text) {}
SingleDataElement::SingleDataElement(const SingleDataElement& other) : DataElement(other), mString(other.mString) {}
DataElement* SingleDataElement::Duplicate() const { return new SingleDataElement(*this); }

// The parser tests mIsList before it casts an element to one of the two types, so a list without
// it would be read as a single value.
ListDataElement::ListDataElement() { mIsList = true; }

// Copies deeply: Duplicate is virtual, so a nested list copies its own elements in turn and the
// two trees share nothing.
ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(other) {
    mElementVector.reserve(other.mElementVector.size());
    for (const DataElement* el : other.mElementVector) mElementVector.push_back(el->Duplicate());
}

ListDataElement::~ListDataElement() { Clear(); }

ListDataElement& ListDataElement::operator=(const ListDataElement& other) {
    // Without this test Clear would delete the very elements about to be copied.
    if (this == &other) return *this;
    Clear();
    for (const DataElement* el : other.mElementVector) mElementVector.push_back(el->Duplicate());
    return *this;
}

DataElement* ListDataElement::Duplicate() const { return new ListDataElement(*this); }

void ListDataElement::Clear() {
    // A nested list frees its own elements in its destructor, so one call releases the whole tree.
    for (DataElement* el : mElementVector) delete el;
    mElementVector.clear();
}

// ---------------------------------------------------------------------------------------------------------------

DescParser::DescParser() = default;
DescParser::~DescParser() = default;

// Returns false so that a failing method can record its text and leave in one statement.
bool DescParser::Error(const std::string& text) {
    mError = text;
    return false;
}

// Entries must be stored under the same StringToUpper form or they are not found. The pointer
// still belongs to the map: callers copy the value and do not delete it.
DataElement* DescParser::FindDefine(const std::string& name) {
    auto it = mDefineMap.find(StringToUpper(name));
    return it == mDefineMap.end() ? nullptr : it->second;
}

bool DescParser::DereferenceError(const std::string& name) { return Error("Unable to Dereference \"" + name + "\""); }

bool DescParser::ReadDescriptorFile(const std::string& fileName) {
    mCurrentLineNum = 0;
    mError.clear();
    PakFile* file = PakOpen(fileName.c_str(), "r");
    // A file that cannot be opened gives false with mError left empty, unlike a statement that
    // fails to split.
    if (!file) return false;
    int lineCounter = 0;
    bool ok = true, more = true;
    while (ok && more && !PakAtEnd(file)) {
        more = CollectStatement(file, &lineCounter);
        // Tested even when the input has just run out, so a last statement without its ';' is
        // still carried out.
        if (!mCurrentLine.empty()) {
            ok = ParseStatement(mCurrentLine);
            if (ok) mCurrentLine.clear();
        }
    }
    mCurrentLine.clear();
    mCurrentLineNum = 0;
    PakClose(file);
    return ok;
}

// Collects one statement into mCurrentLine; false once the input is exhausted. A read error counts as the end too,
// since the end-of-file flag alone would never be raised by it.
bool DescParser::CollectStatement(PakFile* file, int* lineCounter) {
    // These start afresh for each statement, so blanks or a '#' comment right after a ';' are
    // skipped as at the start of a line.
    bool atLineStart = true, inSingle = false, inDouble = false, escape = false, inComment = false;
    auto keep = [&](int c) {
        if (mCurrentLine.empty()) mCurrentLineNum = *lineCounter + 1;
        mCurrentLine += char(c);
    };
    for (;;) {
        int c = PakGetChar(file);
        if (c < 0) return false;
        // Dropped everywhere, quoted text included, so both styles of line ending read the same.
        if (c == '\r') continue;
        // Counted before comments and blank lines are skipped, so mCurrentLineNum gives the real
        // line, from 1, on which the statement starts.
        if (c == '\n') ++*lineCounter;
        if (inComment) {
            if (c == '\n') inComment = false, atLineStart = true;
            continue;
        }
        if (atLineStart) {
            if (c == ' ' || c == '\t' || c == '\n') continue;
            atLineStart = false;
            // Only the first character of a line that is not blank can open a comment; a '#'
            // further on is ordinary text.
            if (c == '#') {
                inComment = true;
                continue;
            }
        }
        if (escape) {
            // The escaped character travels with its backslash; the split resolves it.
            escape = false;
            keep('\\');
        } else if (c == '\\' && (inSingle || inDouble)) {
            // Held back until the next character is known, so an escaped quote does not end the
            // quoted text here. Outside quotes a backslash is kept at once like any other
            // character.
            escape = true;
            continue;
        } else if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
        } else if (c == '"' && !inSingle) {
            inDouble = !inDouble;
        } else if (c == ';' && !inSingle && !inDouble) {
            // The ';' itself is not kept; inside quotes it is ordinary text.
            return true;
        }
        keep(c);
        if (c == '\n') atLineStart = true;
    }
}

bool DescParser::ParseStatement(const std::string& text) {
    ListDataElement statement;
    size_t pos = 0;
    if (!SplitStatement(text, &statement, false, &pos)) return false;
    // A statement of separators alone, such as a single comma, is no error.
    if (statement.mElementVector.empty()) return true;
    if (statement.mElementVector[0]->mIsList) return Error("Missing Command");
    return HandleCommand(statement);
}

bool DescParser::SplitStatement(const std::string& text, ListDataElement* dest, bool inList, size_t* pos) {
    return SplitList(text, dest, inList, pos, 0);
}

// Splits from *pos on, one call for each level of brackets. All levels advance the same pos, so
// after a nested call the outer one resumes behind its ')'. For example, "size (1, 2)" gives the
// single value "size" and a list of "1" and "2". On failure dest keeps what was split so far.
bool DescParser::SplitList(const std::string& text, ListDataElement* dest, bool inList, size_t* pos, int depth) {
    bool inSingle = false, inDouble = false, escape = false;
    SingleDataElement* current = nullptr;
    auto append = [&](char c) {
        if (!current) {
            current = new SingleDataElement;
            dest->mElementVector.push_back(current);
        }
        current->mString += c;
    };
    while (*pos < text.size()) {
        char c = text[(*pos)++];
        if (escape) {
            escape = false;
            // The backslash is gone and the character goes in as plain text: an escaped comma does
            // not separate, and an escaped bracket opens no list.
            append(c);
            continue;
        }
        if (c == '\\') {
            escape = true;
            continue;
        }
        if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
        } else if (c == '"' && !inSingle) {
            inDouble = !inDouble;
        } else if (!inSingle && !inDouble) {
            if (c == ')') return inList ? true : Error("Unexpected List End");
            if (c == '(') {
                // A bracket must follow a separator or another bracket: "a (1)" is two elements,
                // "a(1)" an error.
                if (current) return Error("Unexpected List Start");
                if (depth >= kMaxListDepth) return Error("List Nested Too Deeply");
                auto* list = new ListDataElement;
                // Handed to dest before the nested call, so a failure inside it leaves the list
                // owned and freed with the tree.
                dest->mElementVector.push_back(list);
                if (!SplitList(text, list, true, pos, depth + 1)) return false;
                continue;
            }
            // Only ends the current value; the next is made when its first character arrives.
            // Repeated separators thus add no empty elements: "1,,2" gives two.
            if (c == ' ' || c == '\t' || c == '\n' || c == ',') {
                current = nullptr;
                continue;
            }
        }
        // Quote characters come through here too and stay in the text, since ExpandInto tells a
        // quoted text from a define's name by them.
        append(c);
    }
    if (inSingle) return Error("Unterminated Single Quotes");
    if (inDouble) return Error("Unterminated Double Quotes");
    if (inList) return Error("Unterminated List");
    return true;
}

// ---------------------------------------------------------------------------------------------------------------

bool DescParser::IsImmediate(const std::string& text) {
    if (text.empty()) return false;
    // The first character alone decides, so "3abc" counts as immediate and ExpandInto never looks
    // it up as a define.
    char c = text[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '\'' || c == '"';
}

// Drops the quote characters; a quote doubled inside the text stands for one.
std::string DescParser::Unquote(const std::string& text) {
    if (text.empty() || (text[0] != '\'' && text[0] != '"')) return text;
    char q = text[0];
    std::string out;
    // A quote is kept only when the character before it is one too: 'a''b' gives a'b. Starting
    // that test at the third character stops the opening quote from counting, so '' gives an empty
    // text.
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] != q || (i >= 2 && text[i - 1] == q)) out += text[i];
    return out;
}

std::string DescParser::DataElementToString(const DataElement* value) {
    if (!value->mIsList) return static_cast<const SingleDataElement*>(value)->mString;
    std::string out = "(";
    const auto& elements = static_cast<const ListDataElement*>(value)->mElementVector;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i) out += ", ";
        out += DataElementToString(elements[i]);
    }
    return out + ")";
}

// Elements in a value, lists counted with their contents; stops counting once past the limit.
static size_t CountElements(const DataElement* value, size_t limit) {
    // A list counts as one besides its contents, so (1, 2, 3) is 4. Past the limit the result only
    // says "too many" and is not the full total.
    if (!value->mIsList) return 1;
    size_t count = 1;
    for (const DataElement* el : static_cast<const ListDataElement*>(value)->mElementVector) {
        // The nested call gets what is left of the limit; the min keeps this unsigned subtraction
        // from wrapping when the limit is 0.
        count += CountElements(el, limit - std::min(limit, count));
        if (count > limit) break;
    }
    return count;
}

// Source and dest may be the same list. ExpandInto clears dest first, so that case goes through a
// temporary, and a failure then leaves the list as it was. The result has lost its quotes;
// expanding it again would take a quoted text for a define's name.
bool DescParser::ExpandList(const ListDataElement& source, ListDataElement* dest) {
    size_t count = 0;
    if (&source != dest) return ExpandInto(source, dest, count);
    ListDataElement expanded;
    if (!ExpandInto(source, &expanded, count)) return false;
    std::swap(dest->mElementVector, expanded.mElementVector);
    return true;
}

bool DescParser::ExpandInto(const ListDataElement& source, ListDataElement* dest, size_t& count) {
    dest->Clear();
    for (const DataElement* el : source.mElementVector) {
        if (el->mIsList) {
            auto* list = new ListDataElement;
            dest->mElementVector.push_back(list);
            // The list itself is counted here, and the nested call adds to the same count, so the
            // limit holds for the whole tree and not for each level.
            if (!ExpandInto(*static_cast<const ListDataElement*>(el), list, ++count)) return false;
            continue;
        }
        const std::string& text = static_cast<const SingleDataElement*>(el)->mString;
        if (text.empty()) continue;
        if (text[0] == '\'' || text[0] == '"') {
            dest->mElementVector.push_back(new SingleDataElement(Unquote(text)));
            ++count;
        } else if (IsImmediate(text)) {
            dest->mElementVector.push_back(new SingleDataElement(text));
            ++count;
        } else {
            DataElement* define = FindDefine(text);
            if (!define) return DereferenceError(text);
            // Counted before it is copied: defines built from defines double at each step.
            count += CountElements(define, kMaxExpandedElements);
            if (count > kMaxExpandedElements) break;
            // Goes in as it stands: names inside the define are not looked up here, and a define
            // that is a list becomes a nested list.
            dest->mElementVector.push_back(define->Duplicate());
        }
        if (count > kMaxExpandedElements) break;
    }
    return count <= kMaxExpandedElements || Error("Values expand too far");
}

bool DescParser::DataToString(const DataElement* value, std::string* out) {
    out->clear();
    if (value->mIsList) return false;
    const std::string& text = static_cast<const SingleDataElement*>(value)->mString;
    // A name without a define is no error here, as it is in ExpandInto: the text itself is the
    // result, less its quotes.
    const DataElement* define = FindDefine(text);
    if (define && define->mIsList) return false;
    *out = Unquote(define ? static_cast<const SingleDataElement*>(define)->mString : text);
    return true;
}

// Appends the texts of a list that holds single values only.
static bool AppendTexts(const ListDataElement& list, std::vector<std::string>* out) {
    for (const DataElement* el : list.mElementVector) {
        if (el->mIsList) {
            // Emptied so that a caller never sees the part of the list before the nested one.
            out->clear();
            return false;
        }
        out->push_back(static_cast<const SingleDataElement*>(el)->mString);
    }
    return true;
}

// Takes a list written in place, which is expanded, or the name of a define that is a list, whose
// texts are taken unchanged. Either way a nested list makes it fail with out empty.
bool DescParser::DataToStringVector(const DataElement* value, std::vector<std::string>* out) {
    out->clear();
    if (value->mIsList) {
        ListDataElement expanded;
        if (!ExpandList(*static_cast<const ListDataElement*>(value), &expanded)) return false;
        return AppendTexts(expanded, out);
    }
    const std::string& name = static_cast<const SingleDataElement*>(value)->mString;
    const DataElement* define = FindDefine(name);
    if (!define) return DereferenceError(name);
    if (!define->mIsList) return false;
    return AppendTexts(*static_cast<const ListDataElement*>(define), out);
}

bool DescParser::DataToList(const DataElement* value, ListDataElement* out) {
    if (value->mIsList) return ExpandList(*static_cast<const ListDataElement*>(value), out);
    const DataElement* define = FindDefine(static_cast<const SingleDataElement*>(value)->mString);
    // Unlike DataToStringVector, an unknown name sets no error text here.
    if (!define || !define->mIsList) return false;
    *out = *static_cast<const ListDataElement*>(define);
    return true;
}

template <class T, class Convert>
static bool ConvertTexts(DescParser* parser, const DataElement* value, std::vector<T>* out, Convert convert) {
    out->clear();
    std::vector<std::string> texts;
    if (!parser->DataToStringVector(value, &texts)) return false;
    // Stops at the first text that does not convert; the numbers before it stay in out, so callers
    // must go by the return value.
    for (const std::string& text : texts) {
        T number;
        if (!convert(text, number)) return false;
        out->push_back(number);
    }
    return true;
}

bool DescParser::DataToIntVector(const DataElement* value, std::vector<int>* out) {
    return ConvertTexts(this, value, out, [](const std::string& t, int& v) { return StringToInt(t, v); });
}

bool DescParser::DataToDoubleVector(const DataElement* value, std::vector<double>* out) {
    return ConvertTexts(this, value, out, [](const std::string& t, double& v) { return StringToDouble(t, v); });
}

} // namespace Vell
