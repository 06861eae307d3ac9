#include "engine/graphics/ParticleFile.h"
#include "engine/foundation/PakInterface.h"
#include <tinyxml.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cfloat>
#include <climits>
#include <iterator>
#include <cstring>
#include <limits>

namespace Vell {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Effect files write numbers with a '.' whatever the user's locale, so they are read without the C library's
// locale-dependent conversions, but with atoi's and atof's leniency: leading blanks, a sign, then the longest
// number that fits, and 0 when there is none.
int ParseInt(const char* text) {
    if (!text) return 0;
    while (IsBlank(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

float ParseReal(const char* text) {
    if (!text) return 0;
    while (IsBlank(*text)) ++text;
    if (*text == '+' && text[1] != '-') ++text;
    const char* end = text + std::strlen(text);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text, end, value);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (ec == std::errc::result_out_of_range) {
        // Beyond what a double holds: as atof does, infinity for a huge number, 0 for a tiny one.
        const char* exponent = std::find_if(text, ptr, [](char c) { return c == 'e' || c == 'E'; });
        bool tiny = exponent + 1 < ptr && exponent[1] == '-';
        value = tiny ? 0.0 : kInfinity;
        if (*text == '-') value = -value;
    } else if (ec != std::errc()) {
        return 0;
    }
    if (value > FLT_MAX) return kInfinity;
    if (value < -FLT_MAX) return -kInfinity;
    return static_cast<float>(value);
}

int IntAttribute(const TiXmlElement* element, const char* name) { return ParseInt(element->Attribute(name)); }
float RealAttribute(const TiXmlElement* element, const char* name) { return ParseReal(element->Attribute(name)); }
bool FlagAttribute(const TiXmlElement* element, const char* name) { return IntAttribute(element, name) != 0; }
std::string TextAttribute(const TiXmlElement* element, const char* name) {
    const char* text = element->Attribute(name);
    return text ? text : "";
}
// An enumerated setting changes only for one of its listed values 0..last.
void EnumAttribute(const TiXmlElement* element, const char* name, int last, int& setting) {
    int value = IntAttribute(element, name);
    if (value >= 0 && value <= last) setting = value;
}

void ReadColor(const TiXmlElement* element, const char* prefix, float* color) {
    static const char* const kChannels[] = {"R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c) color[c] = RealAttribute(element, (std::string(prefix) + kChannels[c]).c_str());
}

// TinyXML parses nested elements by recursion, so a document nested thousands deep would exhaust the stack.
// DepthScan follows the parser's own tokens (comments, CDATA, the XML declaration with its quoted values, other
// "<!" and "<?" markup up to the first '>', element tags with quoted attribute values, end tags) to bound the
// depth the parser would reach, and deeper documents are refused before parsing.
class DepthScan {
public:
    DepthScan(const char* begin, const char* end) : mP(begin), mEnd(end) {}

    bool Within(int maxDepth) {
        int depth = 0;
        while (mP < mEnd) {
            if (*mP++ != '<') continue;
            if (Starts("!--")) {
                SkipPast("-->");
            } else if (Starts("![CDATA[")) {
                SkipPast("]]>");
            } else if (StartsNoCase("?xml")) {
                if (!SkipDeclaration()) return true; // the parser stops with an error here
            } else if (Starts("/")) {
                if (depth > 0) --depth;
                SkipPast(">");
            } else if (mP < mEnd && IsNameStart(*mP)) {
                bool empty = false;
                if (!SkipTag(empty)) return true;
                if (!empty && ++depth > maxDepth) return false;
            } else {
                SkipPast(">");
            }
        }
        return true;
    }

private:
    // As the parser sees letters: every byte from 127 up counts as one.
    static bool IsNameStart(char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return u >= 127 || std::isalpha(u) || c == '_';
    }
    static bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) ||
                                            c == '-' || c == '.' || c == ':'; }
    bool Starts(const char* token) const {
        size_t n = std::strlen(token);
        return static_cast<size_t>(mEnd - mP) >= n && std::memcmp(mP, token, n) == 0;
    }
    bool StartsNoCase(const char* token) const {
        size_t n = std::strlen(token);
        if (static_cast<size_t>(mEnd - mP) < n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(mP[i])) != token[i]) return false;
        }
        return true;
    }
    void SkipPast(const char* token) {
        size_t n = std::strlen(token);
        const char* found = std::search(mP, mEnd, token, token + n);
        mP = found == mEnd ? mEnd : found + n;
    }
    void SkipBlanks() { while (mP < mEnd && IsBlank(*mP)) ++mP; }
    // name = value, as the parser reads an attribute; false where it would fail.
    bool SkipAttribute() {
        while (mP < mEnd && IsNameChar(*mP)) ++mP;
        SkipBlanks();
        if (mP >= mEnd || *mP != '=') return false;
        ++mP;
        SkipBlanks();
        if (mP < mEnd && (*mP == '"' || *mP == '\'')) {
            const char* close = std::find(mP + 1, mEnd, *mP);
            if (close == mEnd) return false;
            mP = close + 1;
            return true;
        }
        for (; mP < mEnd && !IsBlank(*mP) && *mP != '/' && *mP != '>'; ++mP) {
            if (*mP == '"' || *mP == '\'') return false;
        }
        return true;
    }
    // Only the declaration's three known attributes are read as attributes; anything else up to a blank or '>'.
    bool SkipDeclaration() {
        mP += 4;
        while (mP < mEnd) {
            if (*mP == '>') {
                ++mP;
                return true;
            }
            SkipBlanks();
            if (StartsNoCase("version") || StartsNoCase("encoding") || StartsNoCase("standalone")) {
                if (!SkipAttribute()) return false;
            } else {
                while (mP < mEnd && *mP != '>' && !IsBlank(*mP)) ++mP;
            }
        }
        return false;
    }
    // Leaves mP just past the tag's '>' and tells whether it was "/>"; false where the parser would fail inside it.
    bool SkipTag(bool& empty) {
        while (mP < mEnd && IsNameChar(*mP)) ++mP;
        while (mP < mEnd) {
            SkipBlanks();
            if (mP >= mEnd) return false;
            if (*mP == '>') {
                ++mP;
                return true;
            }
            if (*mP == '/') {
                if (mP + 1 >= mEnd || mP[1] != '>') return false;
                mP += 2;
                empty = true;
                return true;
            }
            if (!IsNameStart(*mP) || !SkipAttribute()) return false;
        }
        return false;
    }

    const char* mP;
    const char* mEnd;
};

// Whether a sentence on what is left out is still wanted: only when asked for, and a few at most.
bool Noting(const ParticleFileNotes* unread) { return unread && unread->size() < ParticleFileLimits::kMaxNotes; }

// "<name> on line N", as the author finds the element in the file.
std::string ElementAt(const TiXmlElement* element) {
    std::string text = "<";
    text += element->Value();
    text += "> on line ";
    text += std::to_string(element->Row());
    return text;
}

// Why an element's "size" reads as none.
std::string NoSize(const TiXmlElement* element) {
    const char* size = element->Attribute("size");
    return size ? "has size " + std::string(size) : "has no size";
}

bool ReadCollisionLines(const TiXmlElement* physics, ParticleEmitter& emitter, const ParticleSystem& system,
                        std::string* error, ParticleFileNotes* unread) {
    const TiXmlElement* list = physics->FirstChildElement("collisionList");
    for (const TiXmlElement* other = physics->FirstChildElement(); other && Noting(unread);
         other = other->NextSiblingElement())
        if (other != list)
            unread->push_back(ElementAt(other) + " was not read, as collision lines go in the first <collisionList>");
    if (!list) return true;
    // The declared sizes are only an upper bound: a list never reads past the elements it really holds.
    int lineCount = IntAttribute(list, "size");
    int points = 0;
    const TiXmlElement* lineElement = list->FirstChildElement();
    for (int i = 0; lineElement; ++i, lineElement = lineElement->NextSiblingElement()) {
        if (i >= lineCount) {
            if (Noting(unread))
                unread->push_back("the line " + ElementAt(lineElement) + (lineElement->NextSiblingElement() ? " and those after it were" : " was") +
                                  " not read, as " + ElementAt(list) + " " + NoSize(list));
            break;
        }
        CollisionLine line;
        int pointCount = IntAttribute(lineElement, "size");
        if (pointCount <= 0 && lineElement->FirstChildElement() && Noting(unread))
            unread->push_back("the line " + ElementAt(lineElement) + " was not read, as it " + NoSize(lineElement));
        const TiXmlElement* pointElement = lineElement->FirstChildElement();
        for (int j = 0; j < pointCount && pointElement; ++j, pointElement = pointElement->NextSiblingElement()) {
            if (++points > ParticleFileLimits::kMaxCollisionPoints) {
                SetError(error, "emitter \"" + emitter.mName + "\" has more than " +
                                    std::to_string(ParticleFileLimits::kMaxCollisionPoints) + " collision points");
                return false;
            }
            float x = RealAttribute(pointElement, "x"), y = RealAttribute(pointElement, "y");
            line.push_back({x + system.GetX(), y + system.GetY(), x, y});
        }
        emitter.mCollisionLines.push_back(std::move(line));
    }
    return true;
}

// The settings each section of an emitter is read for; any other attribute (a misspelt one) is one not written.
constexpr const char* kGeneralSettings[] = {"name", "maxParticles", "timeForGenerate", "numGenerateParticle",
                                            "minLifeTime", "maxLifeTime"};
constexpr const char* kVisualParams[] = {
    "partType",     "posX",         "posY",        "startSize0",     "startSize1",    "endSize",       "typeResp",
    "quadRespSizeX", "quadRespSizeY", "sphereRespRad", "respMaskName", "spriteName",  "numAnimFrame",  "animSpeed",
    "bRndStartFrame", "blendType",  "color1R",     "color1G",        "color1B",       "color1A",       "color2R",
    "color2G",      "color2B",      "color2A",     "color3R",        "color3G",       "color3B",       "color3A",
    "dtColor",      "dtAlpha"};
constexpr const char* kMovingAandDynamic[] = {"startAngleMove0", "startAngleMove1", "startSpeed0", "startSpeed1",
                                              "acceleration0",   "acceleration1",   "posType",     "speedRotation",
                                              "bRotateMoveVector"};
constexpr const char* kGravityAndPhisic[] = {"gravityForce", "windDirX", "windDirY", "windForce",
                                             "bDestroyForCollision"};

template <size_t N>
void NoteUnknownAttributes(const TiXmlElement* section, const char* const (&known)[N], ParticleFileNotes* unread) {
    for (const TiXmlAttribute* a = section->FirstAttribute(); a && Noting(unread); a = a->Next()) {
        const std::string name = a->Name();
        if (std::find(std::begin(known), std::end(known), name) == std::end(known))
            unread->push_back("the attribute " + name + " of " + ElementAt(section) + " was not read, as " +
                              section->Value() + " has no such setting");
    }
}

} // namespace

std::unique_ptr<ParticleEmitter> ReadEmitter(const TiXmlElement* element, ParticleSystemAPI* api,
                                             ParticleSystem* system, std::string* error, ParticleFileNotes* unread) {
    const TiXmlElement* general = element->FirstChildElement("GeneralSettings");
    const TiXmlElement* visual = element->FirstChildElement("VisualParams");
    const TiXmlElement* moving = element->FirstChildElement("MovingAandDynamic");
    const TiXmlElement* physics = element->FirstChildElement("GravityAndPhisic");
    if (!general || !visual || !moving || !physics) {
        std::string lacking;
        const std::pair<const TiXmlElement*, const char*> sections[] = {{general, "GeneralSettings"},
                                                                        {visual, "VisualParams"},
                                                                        {moving, "MovingAandDynamic"},
                                                                        {physics, "GravityAndPhisic"}};
        for (const auto& [section, name] : sections)
            if (!section) lacking += (lacking.empty() ? "<" : " and <") + std::string(name) + ">";
        if (Noting(unread)) unread->push_back("the " + ElementAt(element) + " was not read, as it lacks " + lacking);
        return nullptr;
    }

    NoteUnknownAttributes(general, kGeneralSettings, unread);
    NoteUnknownAttributes(visual, kVisualParams, unread);
    NoteUnknownAttributes(moving, kMovingAandDynamic, unread);
    NoteUnknownAttributes(physics, kGravityAndPhisic, unread);

    auto emitter = std::make_unique<ParticleEmitter>(system, api);
    ParticleEmitter& e = *emitter;
    e.mName = TextAttribute(general, "name");
    e.mMaxParticles = IntAttribute(general, "maxParticles");
    if (e.mMaxParticles > ParticleFileLimits::kMaxParticles) {
        SetError(error, "emitter \"" + e.mName + "\" asks for more than " +
                            std::to_string(ParticleFileLimits::kMaxParticles) + " particles");
        return nullptr;
    }
    e.mTimeForGenerate = RealAttribute(general, "timeForGenerate");
    e.mNumGenerateParticle = IntAttribute(general, "numGenerateParticle");
    e.mMinLifeTime = RealAttribute(general, "minLifeTime");
    e.mMaxLifeTime = RealAttribute(general, "maxLifeTime");

    EnumAttribute(visual, "partType", 2, e.mPartType);
    e.mPosX = RealAttribute(visual, "posX");
    e.mPosY = RealAttribute(visual, "posY");
    e.mStartSize0 = RealAttribute(visual, "startSize0");
    e.mStartSize1 = RealAttribute(visual, "startSize1");
    e.mEndSize = RealAttribute(visual, "endSize");
    EnumAttribute(visual, "typeResp", 2, e.mTypeResp);
    e.mQuadRespSizeX = RealAttribute(visual, "quadRespSizeX");
    e.mQuadRespSizeY = RealAttribute(visual, "quadRespSizeY");
    e.mSphereRespRad = RealAttribute(visual, "sphereRespRad");
    e.SetMask(api, TextAttribute(visual, "respMaskName"));
    // The sprite sets the frame count from its shape; a count in the file is read after it and wins.
    e.SetSprite(api, TextAttribute(visual, "spriteName"));
    e.mNumAnimFrame = IntAttribute(visual, "numAnimFrame");
    e.mAnimSpeed = RealAttribute(visual, "animSpeed");
    e.mRndStartFrame = FlagAttribute(visual, "bRndStartFrame");
    EnumAttribute(visual, "blendType", 2, e.mBlendType);
    ReadColor(visual, "color1", e.mColor1);
    ReadColor(visual, "color2", e.mColor2);
    ReadColor(visual, "color3", e.mColor3);
    e.mDtColor = RealAttribute(visual, "dtColor");
    e.mDtAlpha = RealAttribute(visual, "dtAlpha");

    e.mStartAngleMove0 = RealAttribute(moving, "startAngleMove0");
    e.mStartAngleMove1 = RealAttribute(moving, "startAngleMove1");
    e.mStartSpeed0 = RealAttribute(moving, "startSpeed0");
    e.mStartSpeed1 = RealAttribute(moving, "startSpeed1");
    e.mAcceleration0 = RealAttribute(moving, "acceleration0");
    e.mAcceleration1 = RealAttribute(moving, "acceleration1");
    EnumAttribute(moving, "posType", 1, e.mPosType);
    e.mSpeedRotation = RealAttribute(moving, "speedRotation");
    e.mRotateMoveVector = FlagAttribute(moving, "bRotateMoveVector");

    e.mGravityForce = RealAttribute(physics, "gravityForce");
    e.mWindDirX = RealAttribute(physics, "windDirX");
    e.mWindDirY = RealAttribute(physics, "windDirY");
    e.mWindForce = RealAttribute(physics, "windForce");
    if (!ReadCollisionLines(physics, e, *system, error, unread)) return nullptr;
    e.mDestroyForCollision = FlagAttribute(physics, "bDestroyForCollision");

    return emitter;
}

std::unique_ptr<ParticleSystem> LoadParticleData(const char* data, size_t size, ParticleSystemAPI* api,
                                                 std::string* error, ParticleFileNotes* unread) {
    auto fail = [&](const std::string& text) {
        SetError(error, text);
        return nullptr;
    };
    if (size > ParticleFileLimits::kMaxFileBytes) return fail("file larger than the limit for particle effects");
    if (!DepthScan(data, data + size).Within(ParticleFileLimits::kMaxDepth)) return fail("elements nested too deep");

    // The parser wants a terminated string (a document holding a NUL ends there). It can step a few bytes past a
    // character it misreads before it checks for the end, so the end is padded with several NULs. The files are
    // single-byte text, and reading them so also keeps the parser off its multi-byte paths.
    std::string text(data, size);
    text.append(8, '\0');
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (document.Error()) return fail(document.ErrorDesc());
    const TiXmlElement* root = document.FirstChildElement();
    if (!root) return fail("no root element");

    auto system = std::make_unique<ParticleSystem>();
    int emitters = 0;
    long long particles = 0;
    // Reading stops at the first child that is not an element, as the effect editor never writes one.
    const TiXmlNode* node = root->FirstChild();
    for (; node && node->ToElement(); node = node->NextSibling()) {
        const TiXmlElement* element = node->ToElement();
        if (std::strcmp(element->Value(), "ParticleEmitter") != 0) continue;
        std::string limitError;
        std::unique_ptr<ParticleEmitter> emitter = ReadEmitter(element, api, system.get(), &limitError, unread);
        if (!limitError.empty()) return fail(limitError);
        if (!emitter) continue;
        if (++emitters > ParticleFileLimits::kMaxEmitters) return fail("too many emitters");
        particles += emitter->mMaxParticles > 0 ? emitter->mMaxParticles : 0;
        if (particles > ParticleFileLimits::kMaxParticlesTotal) return fail("too many particles in all emitters");
        system->PlaceCollisionLines(*emitter);
        system->AddEmitter(std::move(emitter));
    }
    if (node) {
        const char* stop = node->ToComment() ? "the comment" : node->ToText() ? "the text" : "the markup";
        const TiXmlElement* after = node->NextSiblingElement("ParticleEmitter");
        if (after && Noting(unread))
            unread->push_back("the " + ElementAt(after) +
                              (after->NextSiblingElement("ParticleEmitter") ? " and those after it were" : " was") +
                              " not read, as " + stop + " on line " + std::to_string(node->Row()) + " ends the reading");
    }
    return system;
}

std::unique_ptr<ParticleSystem> LoadParticleFile(const std::string& path, ParticleSystemAPI* api,
                                                 std::string* error, ParticleFileNotes* unread) {
    // Up to one byte past the limit, so that an oversized file is refused without being read whole.
    std::vector<uint8_t> data;
    if (!PakReadFileUpTo(path, data, ParticleFileLimits::kMaxFileBytes + 1)) {
        SetError(error, "cannot open " + path);
        return nullptr;
    }
    return LoadParticleData(reinterpret_cast<const char*>(data.data()), data.size(), api, error, unread);
}

} // namespace Vell
