#include "engine/foundation/XMLParser.h"

#include "engine/foundation/Common.h"
#include "engine/foundation/PakInterface.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Vell {

// Only the C locale's whitespace, and only for characters that fit one byte: a 16-bit character whose low byte
// happens to be a blank is not a blank.
static bool IsXmlSpace(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Names and text keep the low eight bits of each character.
static char Narrow(char16_t c) { return char(c & 0xFF); }

// Attribute text is decoded in full width and then narrowed; most texts hold no entity and skip the decoder.
static std::string NarrowAttribute(const std::wstring& s) {
    return s.find(L'&') == std::wstring::npos ? WStringToString(s) : WStringToString(DecodeXmlEntitiesW(s));
}

// The same characters in full width, for a text that has met one that does not fit a byte.
template <typename Wide>
static void Widen(const std::string& narrow, Wide* wide) {
    wide->resize(narrow.size());
    using Char = typename Wide::value_type;
    for (size_t i = 0; i < narrow.size(); ++i) (*wide)[i] = Char(static_cast<unsigned char>(narrow[i]));
}

// A tag name of exactly "!--" turns into a comment at the next blank.
static bool IsCommentOpener(const std::string& name) { return name.size() == 3 && name.compare(0, 3, "!--", 3) == 0; }

static bool EndsWith(const std::string& s, const char* tail, size_t len) {
    return s.size() >= len && s.compare(s.size() - len, len, tail) == 0;
}

// ---------------------------------------------------------------------------------------------------------------

XMLElement::XMLElement() = default;
XMLElement::~XMLElement() = default;

// The order list points into the map, so a copy must point into its own map.
XMLElement::XMLElement(const XMLElement& other)
    : mType(other.mType), mSection(other.mSection), mValue(other.mValue), mInstruction(other.mInstruction),
      mAttributes(other.mAttributes) {
    mAttributeOrder.reserve(other.mAttributeOrder.size());
    for (const auto& it : other.mAttributeOrder) mAttributeOrder.push_back(mAttributes.find(it->first));
}

XMLElement& XMLElement::operator=(XMLElement other) noexcept {
    std::swap(mType, other.mType);
    mSection.swap(other.mSection);
    mValue.swap(other.mValue);
    mInstruction.swap(other.mInstruction);
    mAttributes.swap(other.mAttributes);
    mAttributeOrder.swap(other.mAttributeOrder);
    return *this;
}

bool XMLElement::AddAttribute(const std::string& name, const std::string& value) {
    auto [it, isNew] = mAttributes.insert_or_assign(name, value);
    if (name != "/") mAttributeOrder.push_back(it);
    return isNew;
}

void XMLElement::Clear() {
    mType = TYPE_NONE;
    mSection.clear();
    mValue.clear();
    mInstruction.clear();
    mAttributeOrder.clear();
    mAttributes.clear();
}

// ---------------------------------------------------------------------------------------------------------------

void XMLParser::AttributeText::Append(char16_t c) {
    if (!mIsWide) {
        if (c <= 0xFF) {
            mNarrow += char(c);
            return;
        }
        Widen(mNarrow, &mWide);
        mIsWide = true;
    }
    mWide += wchar_t(c);
}

void XMLParser::AttributeText::AppendAscii(const unsigned char* run, size_t n) {
    if (mIsWide) mWide.append(run, run + n);
    else mNarrow.append(reinterpret_cast<const char*>(run), n);
}

// Decoding entities before narrowing or after gives the same text when every character fits a byte.
void XMLParser::AttributeText::StoreIn(std::string* dst) const {
    if (mIsWide) *dst = NarrowAttribute(mWide);
    else if (mNarrow.find('&') == std::string::npos) dst->assign(mNarrow);
    else *dst = DecodeXmlEntities(mNarrow);
}

void XMLParser::AttributeText::Clear() {
    mNarrow.clear();
    mWide.clear();
    mIsWide = false;
}

void XMLParser::NodeState::Reset() {
    mPendingSpace = mInQuotes = mQuoteClosed = mInAttributes = mInValue = mNameWide = false;
    mAttrName.Clear();
    mAttrValue.Clear();
    mWideName.clear();
}

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() {
    if (mFile) PakClose(mFile);
}

void XMLParser::Init() {
    mSection.clear();
    mLineNum = 1;
    mHasFailed = false;
    mErrorText.clear();
    mFirstChar = true;
    mByteSwap = false;
}

void XMLParser::Fail(const std::string& text) {
    mHasFailed = true;
    mErrorText = text;
}

bool XMLParser::OpenFile(const std::string& fileName) {
    // A parser reused for another file must not keep the old handle or characters put back from the old file.
    if (mFile) PakClose(mFile);
    ForgetInput();
    mFromMemory = false;
    mMemory.clear();
    mFileName = fileName;
    mFile = PakOpen(fileName.c_str(), "r");
    unsigned char sig[3] = {};
    size_t n = mFile ? PakRead(sig, 1, 3, mFile) : 0;
    // Seeking back rather than ungetting: ungetting through an archive steps back over bytes, not characters.
    mReadPos = mReadEnd = 0;
    if (mFile && PakSeek(mFile, 0, SEEK_SET) != 0) {
        PakClose(mFile);
        mFile = nullptr;
    }
    if (!mFile) {
        mLineNum = 0;
        Fail("Unable to open file " + fileName);
        return false;
    }
    ChooseDecoder(sig, n);
    Init();
    return true;
}

bool XMLParser::OpenBuffer(const std::string& fileName, std::vector<unsigned char> bytes) {
    if (mFile) PakClose(mFile);
    mFile = nullptr;
    ForgetInput();
    mFileName = fileName;
    mMemory = std::move(bytes);
    mMemoryPos = 0;
    mFromMemory = true;
    mReadPos = mReadEnd = 0;
    ChooseDecoder(mMemory.data(), mMemory.size());
    Init();
    return true;
}

// Characters owed from the previous input, put back or as an end tag, belong to that input only.
void XMLParser::ForgetInput() {
    mPutBack.clear();
    mEndTagOwed = false;
}

// The byte-order mark picks the decoding; without one the text is single-byte.
void XMLParser::ChooseDecoder(const unsigned char* sig, size_t n) {
    mGetChar = &XMLParser::DecodeSingleByte;
    mAsciiBytes = true;
    if (n >= 2 && ((sig[0] == 0xFF && sig[1] == 0xFE) || (sig[0] == 0xFE && sig[1] == 0xFF)))
        mGetChar = &XMLParser::DecodeUtf16, mAsciiBytes = false;
    if (n >= 3 && sig[0] == 0xEF && sig[1] == 0xBB && sig[2] == 0xBF) mGetChar = &XMLParser::DecodeUtf8;
}

// ---------------------------------------------------------------------------------------------------------------
// Decoders: each delivers one 16-bit character and returns false at the end of the input; a malformed sequence
// also sets mIllegal.

// Bytes come through the file layer a block at a time: one call per byte would cost more than the parsing.
// The bytes that can be read without another call to the file layer; false at the end of the input.
bool XMLParser::Available(const unsigned char** bytes, size_t* count) {
    if (mFromMemory) {
        *bytes = mMemory.data() + mMemoryPos;
        *count = mMemory.size() - mMemoryPos;
        return *count != 0;
    }
    if (mReadPos == mReadEnd) {
        mReadPos = 0;
        mReadEnd = PakRead(mReadBuffer, 1, sizeof(mReadBuffer), mFile);
    }
    *bytes = mReadBuffer + mReadPos;
    *count = mReadEnd - mReadPos;
    return *count != 0;
}

void XMLParser::Advance(size_t count) { (mFromMemory ? mMemoryPos : mReadPos) += count; }

bool XMLParser::ReadByte(unsigned char* byte) {
    const unsigned char* bytes;
    size_t count;
    if (!Available(&bytes, &count)) return false;
    *byte = *bytes;
    Advance(1);
    return true;
}

bool XMLParser::ReadUnit(char16_t* unit) {
    unsigned char lo, hi;
    if (!ReadByte(&lo) || !ReadByte(&hi)) return false;
    *unit = char16_t(lo | (hi << 8));
    return true;
}

bool XMLParser::Illegal() {
    mIllegal = true;
    return false;
}

bool XMLParser::DecodeSingleByte(char16_t* ch) {
    unsigned char b;
    if (!ReadByte(&b)) return false;
    *ch = b;
    return true;
}

bool XMLParser::DecodeUtf8(char16_t* ch) {
    for (;;) {
        unsigned char lead;
        if (!ReadByte(&lead)) return false;
        unsigned payload = lead;
        if (lead >= 0x80) {
            if ((lead & 0xC0) != 0xC0) return Illegal();
            int extra;
            if ((lead & 0xE0) == 0xC0) extra = 1, payload = lead & 0x1F;
            else if ((lead & 0xF0) == 0xE0) extra = 2, payload = lead & 0x0F;
            else if ((lead & 0xF8) == 0xF0) extra = 3, payload = lead & 0x07;
            else if ((lead & 0xFC) == 0xF8) extra = 4, payload = lead & 0x03;
            else return Illegal();
            unsigned char first = 0;
            for (int i = 0; i < extra; ++i) {
                unsigned char b;
                if (!ReadByte(&b) || (b & 0xC0) != 0x80) return Illegal();
                if (i == 0) first = b;
                payload = (payload << 6) | (b & 0x3F);
            }
            // Overlong forms: the payload would have fitted a shorter sequence.
            static const unsigned char kLeadMask[] = {0, 0x3E, 0x1F, 0x0F, 0x07};
            static const unsigned char kNextMask[] = {0, 0x00, 0x20, 0x30, 0x38};
            if ((lead & kLeadMask[extra]) == 0 && (first & kNextMask[extra]) == 0) return Illegal();
        }
        if ((payload >= 0xD800 && payload <= 0xDFFF) || payload == 0xFFFE || payload == 0xFFFF) return Illegal();
        if (payload == 0xFEFF && mFirstChar) {
            mFirstChar = false;
            continue;
        }
        *ch = char16_t(payload & 0xFFFF);
        return true;
    }
}

bool XMLParser::DecodeUtf16(char16_t* ch) {
    char16_t unit;
    if (!ReadUnit(&unit)) return false;
    if (mFirstChar) {
        mFirstChar = false;
        if (unit == 0xFEFF || unit == 0xFFFE) {
            mByteSwap = unit == 0xFFFE;
            if (!ReadUnit(&unit)) return false;
        }
    }
    auto order = [this](char16_t u) { return mByteSwap ? char16_t((u >> 8) | (u << 8)) : u; };
    unit = order(unit);
    if (unit >= 0xD800 && unit <= 0xDFFF) {
        // Only a high surrogate followed by a low one is a character; anything else is malformed input.
        char16_t second;
        if (unit > 0xDBFF || !ReadUnit(&second)) return Illegal();
        second = order(second);
        if (second < 0xDC00 || second > 0xDFFF) return Illegal();
        unit = char16_t(((unit & 0x3F) << 10) | (second & 0x3FF));
    }
    *ch = unit;
    return true;
}

bool XMLParser::NextChar(char16_t* ch) {
    if (!mPutBack.empty()) {
        *ch = mPutBack.back();
        mPutBack.pop_back();
        return true;
    }
    mIllegal = false;
    return (this->*mGetChar)(ch);
}

// ---------------------------------------------------------------------------------------------------------------

bool XMLParser::ReadNextNode(XMLElement* element) {
    if (!mFile && !mFromMemory) return false;
    for (;;) {
        if (!ReadNode(element)) return false;
        if (element->mType != XMLElement::TYPE_COMMENT) return true;
    }
}

// Like XMLElement::Clear, but the map's entries are kept for the next attributes.
void XMLParser::ResetElement(XMLElement* e) {
    constexpr size_t kMaxSpareNodes = 64;
    e->mType = XMLElement::TYPE_NONE;
    e->mSection.assign(mSection);
    e->mValue.clear();
    e->mInstruction.clear();
    e->mAttributeOrder.clear();
    auto& map = e->mAttributes;
    while (!map.empty() && mSpareNodes.size() < kMaxSpareNodes) mSpareNodes.push_back(map.extract(map.begin()));
    map.clear();
}

bool XMLParser::ReadNode(XMLElement* e) {
    ResetElement(e);
    NodeState& s = mNode;
    s.Reset();
    if (mEndTagOwed) {
        mEndTagOwed = false;
        e->mType = XMLElement::TYPE_END;
        e->mValue.assign(mOwedEndName);
        if (FinishEndTag(e) == Step::Failed) return false;
    } else {
        for (;;) {
            // Plain ASCII bytes are taken straight from the input block; the rest go one character at a time.
            if (mAsciiBytes && mPutBack.empty()) {
                const unsigned char* bytes;
                size_t count;
                if (Available(&bytes, &count)) {
                    size_t used = 0;
                    Step step = ScanAscii(e, &s, bytes, count, &used);
                    Advance(used);
                    if (step == Step::Failed) return false;
                    if (step == Step::Done) break;
                    if (used == count) continue;
                }
            }
            char16_t c;
            if (!NextChar(&c)) {
                // A malformed character is reported as such even inside a node: it is not the end of the file.
                if (mIllegal) Fail("Illegal Character");
                else if (e->mType != XMLElement::TYPE_NONE) Fail("Unexpected End of File");
                return false;
            }
            if (c == '\n') ++mLineNum;
            Step step = TakeChar(e, &s, c);
            if (step == Step::Failed) return false;
            if (step == Step::Done) break;
        }
    }
    if (!s.mAttrName.Empty() || !s.mAttrValue.Empty()) CommitAttribute(e, &s);
    if (e->mValue.find('&') != std::string::npos) e->mValue = DecodeXmlEntities(e->mValue);
    return true;
}

namespace {
// Bytes that end a run: in a comment, inside quotes, and elsewhere in text or a tag.
enum : unsigned char { kEndsComment = 1, kEndsQuoted = 2, kEndsPlain = 4, kBlank = 8 };
struct ByteClasses {
    unsigned char table[256] = {};
    constexpr ByteClasses() {
        for (int b = 0; b < 256; ++b) {
            unsigned char m = 0;
            if (b >= 0x80 || b == '>' || b == '\n') m |= kEndsComment;
            if (b >= 0x80 || b < 0x20 || b == '"') m |= kEndsQuoted;
            if (b >= 0x80 || b <= 32 || b == '<' || b == '>' || b == '"' || b == '=') m |= kEndsPlain;
            if (b == ' ' || (b >= '\t' && b <= '\r')) m |= kBlank;
            table[b] = m;
        }
    }
};
constexpr ByteClasses kBytes;

// Sixteen bytes at a time where the processor has the instructions: most runs (names, values, words) end
// within the first step. As signed bytes, those from 0x80 up are negative, so one comparison finds them together
// with the low controls.
template <unsigned char Stop>
size_t RunLength(const unsigned char* bytes, size_t count) {
    size_t n = 0;
#if defined(__SSE2__)
    for (; n + 16 <= count; n += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
        const auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        __m128i m;
        if constexpr (Stop == kEndsPlain)
            m = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(33)), is('"')),
                             _mm_or_si128(_mm_or_si128(is('<'), is('>')), is('=')));
        else if constexpr (Stop == kEndsQuoted)
            m = _mm_or_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x20)), is('"'));
        else
            m = _mm_or_si128(_mm_cmplt_epi8(v, _mm_setzero_si128()), _mm_or_si128(is('>'), is('\n')));
        if (const int mask = _mm_movemask_epi8(m)) return n + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    while (n < count && !(kBytes.table[bytes[n]] & Stop)) ++n;
    return n;
}
} // namespace

// Feeds the ASCII bytes at the front of the block through the node, stopping at the first other byte, at the end
// of the block or at the end of the node; *used tells how many it took. Each byte has exactly the effect it has
// through TakeChar: runs that would each only be appended to the same string are appended at once, and blanks
// outside quotes and tags' special forms are taken as a block.
XMLParser::Step XMLParser::ScanAscii(XMLElement* e, NodeState* s, const unsigned char* bytes, size_t count,
                                     size_t* used) {
    size_t i = 0;
    Step step = Step::More;
    while (i < count) {
        const unsigned char c = bytes[i];
        if (c >= 0x80) break;
        const int kind = e->mType;
        if (!s->mPendingSpace) {
            const unsigned char stop = kind == XMLElement::TYPE_COMMENT ? kEndsComment
                                       : s->mInQuotes                   ? kEndsQuoted
                                                                        : kEndsPlain;
            if (!(kBytes.table[c] & stop)) {
                if (const size_t n = TakeRun(e, s, bytes + i, count - i)) {
                    i += n;
                    continue;
                }
            }
        } else if (kind == XMLElement::TYPE_START && !s->mInQuotes) {
            if (const size_t n = TakeQuotedAttribute(e, s, bytes + i, count - i)) {
                i += n;
                continue;
            }
        }
        const bool plainKind = kind == XMLElement::TYPE_NONE || kind == XMLElement::TYPE_TEXT ||
                               kind == XMLElement::TYPE_START || kind == XMLElement::TYPE_END;
        if (plainKind && !s->mInQuotes) {
            if (kind == XMLElement::TYPE_TEXT && c == '<') {
                // The '<' begins the next node: it is left in the input rather than put back.
                step = Step::Done;
                break;
            }
            // A blank straight after "<!--" turns the tag into a comment, where the next blanks are text.
            if ((kBytes.table[c] & kBlank) && !(kind == XMLElement::TYPE_START && IsCommentOpener(e->mValue))) {
                size_t n = 0;
                for (; i + n < count && (kBytes.table[bytes[i + n]] & kBlank); ++n)
                    if (bytes[i + n] == '\n') ++mLineNum;
                i += n;
                TakeBlank(e, s);
                continue;
            }
        }
        ++i;
        if (c == '\n') ++mLineNum;
        step = TakeChar(e, s, c);
        if (step != Step::More) break;
    }
    *used = i;
    return step;
}

// After a blank in a start tag, takes a whole name="value" (plain name, quoted value without controls) when the
// block holds all of it, with the effect its characters have one by one; returns its length, or 0 to leave the
// bytes to the general path.
size_t XMLParser::TakeQuotedAttribute(XMLElement* e, NodeState* s, const unsigned char* bytes, size_t count) {
    // A blank between '=' and a value not yet begun keeps the attribute open: the name would go to the value.
    if (s->mInAttributes && s->mInValue && s->mAttrValue.Empty() && !s->mQuoteClosed) return 0;
    const size_t name = RunLength<kEndsPlain>(bytes, count);
    if (name == 0 || name + 2 > count || bytes[name] != '=' || bytes[name + 1] != '"') return 0;
    const size_t value = RunLength<kEndsQuoted>(bytes + name + 2, count - name - 2);
    const size_t end = name + 2 + value;
    if (end >= count || bytes[end] != '"') return 0;
    if (s->mInAttributes) CommitAttribute(e, s);
    s->mInAttributes = true;
    s->mPendingSpace = false;
    s->mAttrName.AppendAscii(bytes, name);
    s->mAttrValue.AppendAscii(bytes + name + 2, value);
    s->mInValue = true;
    s->mQuoteClosed = true;
    return end + 1;
}

// Takes a run of plain ASCII bytes that would each only be appended to the same string; returns its length.
// Everything else (blanks, delimiters, line ends) is left to the character-by-character path.
size_t XMLParser::TakeRun(XMLElement* e, NodeState* s, const unsigned char* bytes, size_t count) {
    const int kind = e->mType;
    std::string* narrow = nullptr;
    AttributeText* attribute = nullptr;
    bool nameToo = false;
    if (kind == XMLElement::TYPE_TEXT || kind == XMLElement::TYPE_END) {
        narrow = &e->mValue;
    } else if (kind == XMLElement::TYPE_START) {
        // An empty tag name still waits for '/' or '?' to pick the kind of node.
        if (!s->mInAttributes) {
            if (e->mValue.empty()) return 0;
            narrow = &e->mValue;
            nameToo = s->mNameWide;
        } else {
            attribute = s->mInValue ? &s->mAttrValue : &s->mAttrName;
        }
    } else if (kind == XMLElement::TYPE_COMMENT) {
        narrow = &e->mInstruction;
    } else {
        return 0;
    }
    const size_t n = kind == XMLElement::TYPE_COMMENT ? RunLength<kEndsComment>(bytes, count)
                     : s->mInQuotes                    ? RunLength<kEndsQuoted>(bytes, count)
                                                       : RunLength<kEndsPlain>(bytes, count);
    if (n == 0) return 0;
    if (narrow) narrow->append(reinterpret_cast<const char*>(bytes), n);
    if (nameToo) s->mWideName.append(bytes, bytes + n);
    if (attribute) attribute->AppendAscii(bytes, n);
    return n;
}

XMLParser::Step XMLParser::TakeChar(XMLElement* e, NodeState* s, char16_t c) {
    int& kind = e->mType;
    if (kind == XMLElement::TYPE_COMMENT) {
        e->mInstruction += Narrow(c);
        if (c == '>' && EndsWith(e->mInstruction, "-->", 3)) {
            e->mInstruction.resize(e->mInstruction.size() - 3);
            return Step::Done;
        }
        return Step::More;
    }
    if (kind == XMLElement::TYPE_INSTRUCTION) return TakeInstructionChar(e, c);

    if (c == '"') {
        s->mInQuotes = !s->mInQuotes;
        if (!s->mInQuotes) s->mQuoteClosed = true;
        if (kind != XMLElement::TYPE_NONE && kind != XMLElement::TYPE_TEXT) return Step::More;
        return TakeOrdinary(e, s, c);
    }
    if (s->mInQuotes) return TakeOrdinary(e, s, c);

    switch (c) {
    case '<':
        if (kind == XMLElement::TYPE_TEXT) {
            mPutBack.push_back(c);
            return Step::Done;
        }
        if (kind == XMLElement::TYPE_NONE) {
            kind = XMLElement::TYPE_START;
            return Step::More;
        }
        Fail("Unexpected '<'");
        return Step::Failed;
    case '>':
        if (kind == XMLElement::TYPE_START) return FinishStartTag(e, s);
        if (kind == XMLElement::TYPE_END) return FinishEndTag(e);
        Fail("Unexpected '>'");
        return Step::Failed;
    case '/':
    case '?':
        if (kind == XMLElement::TYPE_START && e->mValue.empty()) {
            kind = c == '/' ? XMLElement::TYPE_END : XMLElement::TYPE_INSTRUCTION;
            return Step::More;
        }
        break;
    }
    if (IsXmlSpace(c)) return TakeBlank(e, s);
    if (c <= 32) {
        Fail("Illegal Character");
        return Step::Failed;
    }
    return TakeOrdinary(e, s, c);
}

XMLParser::Step XMLParser::TakeBlank(XMLElement* e, NodeState* s) {
    if (!e->mValue.empty()) s->mPendingSpace = true;
    if (e->mType == XMLElement::TYPE_START && IsCommentOpener(e->mValue)) e->mType = XMLElement::TYPE_COMMENT;
    return Step::More;
}

// The target runs up to the first blank; the rest, blank included, is the instruction.
XMLParser::Step XMLParser::TakeInstructionChar(XMLElement* e, char16_t c) {
    std::string& dst = (e->mInstruction.empty() && !IsXmlSpace(c)) ? e->mValue : e->mInstruction;
    dst += Narrow(c);
    if (c == '>' && EndsWith(dst, "?>", 2)) {
        dst.resize(dst.size() - 2);
        return Step::Done;
    }
    return Step::More;
}

XMLParser::Step XMLParser::TakeOrdinary(XMLElement* e, NodeState* s, char16_t c) {
    if (e->mType == XMLElement::TYPE_NONE) e->mType = XMLElement::TYPE_TEXT;
    if (e->mType == XMLElement::TYPE_START) {
        TakeTagChar(e, s, c);
        return Step::More;
    }
    // Runs of blanks in text collapse to one space, and blanks at either end are dropped.
    if (s->mPendingSpace) {
        e->mValue += ' ';
        s->mPendingSpace = false;
    }
    e->mValue += Narrow(c);
    return Step::More;
}

void XMLParser::TakeTagChar(XMLElement* e, NodeState* s, char16_t c) {
    if (s->mPendingSpace) {
        if (!s->mInAttributes) {
            s->mInAttributes = true;
        } else {
            // A blank before or after '=', or before a value not yet begun, does not end the attribute.
            bool keep = (!s->mInValue && c == '=') || (s->mInValue && s->mAttrValue.Empty() && !s->mQuoteClosed);
            if (!keep) CommitAttribute(e, s);
        }
        s->mPendingSpace = false;
    }
    if (!s->mInAttributes) {
        TakeNameChar(e, s, c);
    } else if (c == '=' && !s->mInQuotes) {
        s->mInValue = true;
        s->mQuoteClosed = false;
    } else {
        (s->mInValue ? s->mAttrValue : s->mAttrName).Append(c);
    }
}

void XMLParser::TakeNameChar(XMLElement* e, NodeState* s, char16_t c) {
    if (!s->mNameWide && c > 0xFF) {
        Widen(e->mValue, &s->mWideName);
        s->mNameWide = true;
    }
    e->mValue += Narrow(c);
    if (s->mNameWide) s->mWideName += c;
}

// Stores the pending attribute as XMLElement::AddAttribute does, in a map entry left by an earlier element when
// there is one.
void XMLParser::CommitAttribute(XMLElement* e, NodeState* s) {
    auto& map = e->mAttributes;
    XMLElement::AttributeMap::iterator it;
    if (mSpareNodes.empty()) {
        s->mAttrName.StoreIn(&mScratchName);
        it = map.try_emplace(mScratchName).first;
    } else {
        AttributeNode node = std::move(mSpareNodes.back());
        mSpareNodes.pop_back();
        s->mAttrName.StoreIn(&node.key());
        auto result = map.insert(std::move(node));
        it = result.position;
        if (!result.inserted) mSpareNodes.push_back(std::move(result.node));
    }
    s->mAttrValue.StoreIn(&it->second);
    if (it->first != "/") e->mAttributeOrder.push_back(it);
    s->mAttrName.Clear();
    s->mAttrValue.Clear();
    s->mInValue = false;
}

XMLParser::Step XMLParser::FinishStartTag(XMLElement* e, NodeState* s) {
    bool selfClosing = false;
    if (s->mAttrName.IsSlash()) {
        selfClosing = true;
    } else if (!s->mAttrName.Empty()) {
        // A '/' just before '>' ends up on the last value ("images/"); it closes the tag instead.
        if (s->mAttrValue.EndsWithSlash()) {
            s->mAttrValue.PopBack();
            selfClosing = true;
        }
        CommitAttribute(e, s);
    } else if (!e->mValue.empty() && e->mValue.back() == '/') {
        e->mValue.pop_back();
        if (s->mNameWide) s->mWideName.pop_back();
        selfClosing = true;
    }
    if (selfClosing) {
        // The matching end tag is read by the next call.
        PutBackEndTag(*e, *s);
        s->mAttrName.Clear();
    }
    // Every node carries a copy of the path, so an unbounded path would make each node cost as much as all the
    // open elements together: hostile nesting would be quadratic.
    const size_t depth = mSection.empty() ? 1 : static_cast<size_t>(std::count(mSection.begin(), mSection.end(), '/')) + 2;
    if (depth > kMaxDepth || (mSection.empty() ? 0 : mSection.size() + 1) + e->mValue.size() > kMaxSectionLength) {
        Fail("Nesting Too Deep");
        return Step::Failed;
    }
    if (!mSection.empty()) mSection += '/';
    mSection += e->mValue;
    return Step::Done;
}

// A name that reads back as itself (no blanks, controls, quotes or angle brackets, which only quotes could have
// let into it) is owed as a whole; any other is put back character by character to be read as written.
void XMLParser::PutBackEndTag(const XMLElement& e, const NodeState& s) {
    auto plain = [](char16_t c) { return c > 32 && c != '"' && c != '<' && c != '>'; };
    bool owed = mPutBack.empty();
    if (s.mNameWide) {
        for (char16_t c : s.mWideName) owed = owed && plain(c);
    } else {
        for (char c : e.mValue) owed = owed && plain(static_cast<unsigned char>(c));
    }
    if (owed) {
        mEndTagOwed = true;
        mOwedEndName.assign(e.mValue);
        return;
    }
    std::u16string name;
    if (s.mNameWide) name = s.mWideName;
    else Widen(e.mValue, &name);
    mPutBack.push_back('>');
    mPutBack.insert(mPutBack.end(), name.rbegin(), name.rend());
    mPutBack.push_back('/');
    mPutBack.push_back('<');
}

XMLParser::Step XMLParser::FinishEndTag(XMLElement* e) {
    size_t slash = mSection.rfind('/');
    if (slash == std::string::npos && mSection.empty()) {
        Fail("Unexpected End");
        return Step::Failed;
    }
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (mSection.compare(start, std::string::npos, e->mValue) != 0) {
        Fail("End '" + e->mValue + "' Doesn't Match Start '" + mSection.substr(start) + "'");
        return Step::Failed;
    }
    mSection.resize(slash == std::string::npos ? 0 : slash);
    return Step::Done;
}

} // namespace Vell
