#pragma once
// A small pull reader for the engine's XML-like data files: one node per call, no tree. Callers match nodes by kind
// and by section path ("Common/default_name") instead of walking a document.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Vell {

struct PakFile;

// One node, owned by the caller and refilled by every XMLParser::ReadNextNode.
class XMLElement {
public:
    enum Type {
        TYPE_NONE = 0,
        TYPE_START = 1,
        TYPE_END = 2,
        TYPE_TEXT = 3,
        TYPE_INSTRUCTION = 4,
        TYPE_COMMENT = 5,
    };
    using AttributeMap = std::map<std::string, std::string>;

    int mType = TYPE_NONE;
    std::string mSection;     // path of the open elements when the node began
    std::string mValue;       // tag name, text, instruction target or "!--"
    std::string mInstruction; // rest of an instruction or a comment's text
    AttributeMap mAttributes;
    // The attributes in file order; an entry per occurrence, each showing the value last stored.
    std::vector<AttributeMap::iterator> mAttributeOrder;

    XMLElement();
    XMLElement(const XMLElement& other);
    XMLElement(XMLElement&& other) noexcept = default;
    XMLElement& operator=(XMLElement other) noexcept;
    ~XMLElement();

    // Returns whether the name was new. The name "/" is stored but not listed in file order.
    bool AddAttribute(const std::string& name, const std::string& value);
    void Clear();
};

class XMLParser {
public:
    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool OpenFile(const std::string& fileName);
    // Parses bytes already in memory (an unscrambled data file); the name serves only the error texts.
    bool OpenBuffer(const std::string& fileName, std::vector<unsigned char> bytes);
    // False at the end of the input or on an error; HasFailed tells which.
    bool ReadNextNode(XMLElement* element);

    bool HasFailed() const { return mHasFailed; }
    // Deepest nesting a file may open ("Nesting Too Deep" beyond): far more than any data file nests. Each node
    // carries a copy of its section path, so the path's length is bounded too, far above what the depth limit
    // allows with names of ordinary length.
    static constexpr size_t kMaxDepth = 512;
    static constexpr size_t kMaxSectionLength = 65536;
    std::string GetErrorText() const { return mErrorText; }
    int GetCurrentLineNum() const { return mLineNum; }
    std::string GetFileName() const { return mFileName; }

protected:
    void Init();
    void Fail(const std::string& text);

    bool DecodeSingleByte(char16_t* ch);
    bool DecodeUtf8(char16_t* ch);
    bool DecodeUtf16(char16_t* ch);

private:
    // Attribute text as it is read: single bytes while every character fits one, full width from the first that
    // does not (such a text is stored empty unless an entity swallows that character).
    struct AttributeText {
        std::string mNarrow;
        std::wstring mWide;
        bool mIsWide = false;
        bool Empty() const { return mIsWide ? mWide.empty() : mNarrow.empty(); }
        bool IsSlash() const { return !mIsWide && mNarrow.size() == 1 && mNarrow[0] == '/'; }
        bool EndsWithSlash() const {
            return mIsWide ? !mWide.empty() && mWide.back() == L'/' : !mNarrow.empty() && mNarrow.back() == '/';
        }
        void PopBack() { mIsWide ? mWide.pop_back() : mNarrow.pop_back(); }
        void Append(char16_t c);
        void AppendAscii(const unsigned char* run, size_t n);
        // The stored form: entities decoded, narrowed.
        void StoreIn(std::string* dst) const;
        void Clear();
    };
    // Where the node being read stands; kept between nodes so its strings keep their storage.
    struct NodeState {
        bool mPendingSpace = false;
        bool mInQuotes = false;
        bool mQuoteClosed = false;
        bool mInAttributes = false;
        bool mInValue = false;
        AttributeText mAttrName;
        AttributeText mAttrValue;
        // The tag name in full width, for the end tag a self-closing tag puts back; kept only once the name holds a
        // character that does not fit a byte (until then the narrow name is the same).
        bool mNameWide = false;
        std::u16string mWideName;
        void Reset();
    };
    enum class Step { More, Done, Failed };
    using Decoder = bool (XMLParser::*)(char16_t* ch);
    using AttributeNode = XMLElement::AttributeMap::node_type;

    void ChooseDecoder(const unsigned char* sig, size_t n);
    void ForgetInput();
    bool ReadByte(unsigned char* byte);
    bool Available(const unsigned char** bytes, size_t* count);
    void Advance(size_t count);
    Step ScanAscii(XMLElement* e, NodeState* s, const unsigned char* bytes, size_t count, size_t* used);
    size_t TakeRun(XMLElement* e, NodeState* s, const unsigned char* bytes, size_t count);
    size_t TakeQuotedAttribute(XMLElement* e, NodeState* s, const unsigned char* bytes, size_t count);
    bool ReadUnit(char16_t* unit);
    bool Illegal();
    bool NextChar(char16_t* ch);
    void ResetElement(XMLElement* e);
    bool ReadNode(XMLElement* element);
    Step TakeChar(XMLElement* e, NodeState* s, char16_t c);
    Step TakeBlank(XMLElement* e, NodeState* s);
    Step TakeInstructionChar(XMLElement* e, char16_t c);
    Step TakeOrdinary(XMLElement* e, NodeState* s, char16_t c);
    void TakeTagChar(XMLElement* e, NodeState* s, char16_t c);
    void TakeNameChar(XMLElement* e, NodeState* s, char16_t c);
    Step FinishStartTag(XMLElement* e, NodeState* s);
    Step FinishEndTag(XMLElement* e);
    void CommitAttribute(XMLElement* e, NodeState* s);
    void PutBackEndTag(const XMLElement& e, const NodeState& s);

    std::string mFileName;
    std::string mErrorText;
    int mLineNum = 0;
    PakFile* mFile = nullptr;
    bool mFromMemory = false;
    std::vector<unsigned char> mMemory;
    size_t mMemoryPos = 0;
    bool mHasFailed = false;
    std::vector<char16_t> mPutBack; // re-read before new input, last pushed first
    std::string mSection;
    NodeState mNode;
    Decoder mGetChar = &XMLParser::DecodeUtf8;
    bool mAsciiBytes = false; // plain ASCII bytes are characters as they stand (single-byte and UTF-8 input)
    bool mFirstChar = false;
    bool mByteSwap = false;
    bool mIllegal = false; // set by a decoder that stopped on a malformed sequence
    // A self-closing tag whose name reads back plainly owes this end tag to the next call, which then returns it
    // without putting its characters back and reading them again.
    bool mEndTagOwed = false;
    std::string mOwedEndName;
    // Map entries of earlier elements, reused for the next element's attributes instead of allocating anew.
    std::vector<AttributeNode> mSpareNodes;
    std::string mScratchName;
    unsigned char mReadBuffer[4096];
    size_t mReadPos = 0;
    size_t mReadEnd = 0;
};

} // namespace Vell
