#pragma once
// Descriptor files: statements of a command followed by values (quoted strings, words, numbers, parenthesised lists
// nested to any depth), ended by ';'. The base only splits; a derived reader gives each statement its meaning.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Vell {

struct PakFile;

class DataElement {
public:
    bool mIsList = false; // callers test this rather than the type

    virtual ~DataElement();
    // A deep copy owned by the caller.
    virtual DataElement* Duplicate() const = 0;
};

class SingleDataElement : public DataElement {
public:
    std::string mString; // as written, quotes included, or as produced by expansion

    SingleDataElement();
    explicit SingleDataElement(const std::string& text);
    SingleDataElement(const SingleDataElement& other);
    DataElement* Duplicate() const override;
};

class ListDataElement : public DataElement {
public:
    std::vector<DataElement*> mElementVector; // owned

    ListDataElement();
    ListDataElement(const ListDataElement& other);
    ~ListDataElement() override;
    ListDataElement& operator=(const ListDataElement& other);
    DataElement* Duplicate() const override;

    void Clear();
};

using DataElementMap = std::map<std::string, DataElement*>;

class DescParser {
public:
    std::string mError;
    int mCurrentLineNum = 0;  // line on which the statement being parsed began
    std::string mCurrentLine; // the statement being parsed
    // Keys are upper-cased. The derived reader fills the map and deletes its values.
    DataElementMap mDefineMap;

    DescParser();
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;

    virtual bool Error(const std::string& text);
    virtual DataElement* FindDefine(const std::string& name);
    // Called for each statement whose first value is a single value; false stops the file.
    virtual bool HandleCommand(const ListDataElement& params) = 0;
    virtual ~DescParser();

    bool ReadDescriptorFile(const std::string& fileName);
    bool ParseStatement(const std::string& text);
    bool SplitStatement(const std::string& text, ListDataElement* dest, bool inList, size_t* pos);

    static bool IsImmediate(const std::string& text);
    static std::string Unquote(const std::string& text);
    static std::string DataElementToString(const DataElement* value);

    bool ExpandList(const ListDataElement& source, ListDataElement* dest);
    bool DataToString(const DataElement* value, std::string* out);
    bool DataToStringVector(const DataElement* value, std::vector<std::string>* out);
    bool DataToList(const DataElement* value, ListDataElement* out);
    bool DataToIntVector(const DataElement* value, std::vector<int>* out);
    bool DataToDoubleVector(const DataElement* value, std::vector<double>* out);

    // Deeper nesting than any descriptor needs is refused rather than recursed into.
    static constexpr int kMaxListDepth = 256;
    // An expansion that would make more elements than this is refused ("Values expand too far"): defines built from
    // defines double at each step and would otherwise exhaust memory within a few lines.
    static constexpr size_t kMaxExpandedElements = 1 << 16;

private:
    bool CollectStatement(PakFile* file, int* lineCounter);
    bool SplitList(const std::string& text, ListDataElement* dest, bool inList, size_t* pos, int depth);
    bool DereferenceError(const std::string& name);
    bool ExpandInto(const ListDataElement& source, ListDataElement* dest, size_t& count);
};

} // namespace Vell
