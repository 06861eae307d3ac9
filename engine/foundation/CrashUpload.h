#pragma once
// The crash report's upload: a multipart form posted to the report server with the report, the player's text,
// the product details and, only when the player agreed, the demo recording of the run.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vell {

inline constexpr const char* kCrashUploadBoundary = "---------------------------7d3e1f30eec";

struct CrashUploadForm {
    std::map<std::string, std::string> mFields;  // the application's extra fields, in the map's order
    std::string mProduct;
    std::string mVersion;
    std::string mUserText;
    std::string mErrorTitle;
    std::string mErrorText;
    bool mAttach = false;
    std::vector<std::uint8_t> mAttachment;  // sent as an empty file part when it could not be read
};

std::string BuildCrashUploadBody(const CrashUploadForm& form);
// The whole request for the server at this address (its Host header carries the address's host and port only).
std::string BuildCrashUploadRequest(const std::string& server, const CrashUploadForm& form);

} // namespace Vell
