#pragma once
// String, path, file and system helpers shared by the whole engine. Engine texts are narrow strings of
// Windows-1252 bytes; wide strings serve only for displayed text.
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Vell {

// printf-style formatting into a new string. Short texts never touch the heap.
std::string StrFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatString(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
// Formats like StrFormat and writes the text to the diagnostic stream (standard error).
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string StringToUpper(std::string_view text);
std::string StringToLower(std::string_view text);
// Each byte widens as an unsigned value, so Windows-1252 text survives a round trip through the wide form.
std::wstring StringToWString(std::string_view text);
std::wstring ToWideString(std::string_view text);
// The inverse of StringToWString, byte for byte and whatever the C locale: a character above 0xFF has no byte, and
// a text holding one converts to "".
std::string WStringToString(std::wstring_view text);
std::string ToNarrowString(std::wstring_view text);
std::string CopyString(std::string_view text);
std::string TrimString(std::string_view text);
// Index of the first match at or after start, letters compared without regard to case; -1 when absent.
int StrFindNoCase(std::string_view text, std::string_view search, int start = 0);
bool StringLessNoCase(std::string_view a, std::string_view b);
int StringCompareNoCase(std::string_view a, std::string_view b);
std::string DecodeXmlEntities(std::string_view text);
std::wstring DecodeXmlEntitiesW(std::wstring_view text);

// Decimal, or hexadecimal after "0x"; the value wraps to 32 bits instead of overflowing. On failure the value is 0.
bool StringToInt(std::string_view text, int& value);
bool StringToDouble(std::string_view text, double& value);
std::string CommaSeparate(int value);
// Appends a 32-bit number low byte first, as the files the engine writes store their numbers.
void AppendLittleEndian32(std::vector<uint8_t>& out, uint32_t value);

// Paths: '\' and '/' both count as separators.
std::string GetPathFileName(std::string_view path, bool withoutExtension = false);
std::string GetPathFolder(std::string_view path, bool keepSeparator = false);
std::string RemoveTrailingSlash(std::string_view path);
std::string AddTrailingSlash(std::string_view path);
std::string GetCurrentFolder();
std::string ResolveRelativePath(std::string_view relative, std::string_view base);
std::string MakeAbsolutePath(std::string_view path);
void MakeFolderPath(std::string_view path, unsigned mode = 0755);
// Never follows a symbolic link: a link in the tree is removed, not what it points to.
bool DeleteFolderTree(std::string_view folder);
// Seconds since 1970 (UTC); 0 when the file is missing.
long long GetFileLastWriteTime(std::string_view file);
std::string GetAppDataFolder();
void SetAppDataFolder(std::string_view folder);

// A re-entrant lock; usable directly or through std::lock_guard.
class CriticalSection {
public:
    void Enter() { mMutex.lock(); }
    void Leave() { mMutex.unlock(); }
    void lock() { mMutex.lock(); }
    void unlock() { mMutex.unlock(); }

private:
    std::recursive_mutex mMutex;
};

// Questions the engine asks about the operating system; this platform is none of the old family.
bool IsWindows9x();
bool IsVistaOrLater();
bool IsSpecialOsVersion();

// The symbolic name of a display, 3-D or sound device result code ("DDERR_SURFACELOST"); an unknown code gives its
// value in lower-case hexadecimal.
std::string GetDirectXErrorString(int32_t result);

// Single-precision square root.
float FloatSqrt(float value);

// A ratio kept reduced by its greatest common divisor.
struct Fraction {
    int mNumerator = 1;
    int mDenominator = 1;
    Fraction() = default;
    Fraction(int numerator, int denominator) { Set(numerator, denominator); }
    void Set(int numerator, int denominator);
};

} // namespace Vell
