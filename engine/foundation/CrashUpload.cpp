// The upload form of the crash report.
#include "engine/foundation/CrashUpload.h"
#include "engine/foundation/HTTPTransfer.h"

namespace Vell {

namespace {

// Writes one part: two dashes and the boundary, the header, a blank line, then the value. The line
// break at the end lets the next boundary start on a line of its own, as the multipart format
// requires.
void AddField(std::string& body, const std::string& name, const std::string& value) {
    body += "--";
    body += kCrashUploadBoundary;
    body += "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
    body += value;
    body += "\r\n";
}

} // namespace

std::string BuildCrashUploadBody(const CrashUploadForm& form) {
    std::string body;
    for (const auto& [name, value] : form.mFields) AddField(body, name, value);
    AddField(body, "prod", form.mProduct);
    AddField(body, "version", form.mVersion);
    AddField(body, "usertext", form.mUserText);
    AddField(body, "errortitle", form.mErrorTitle);
    AddField(body, "errortext", form.mErrorText);
    if (form.mAttach) {
        body += "--";
        body += kCrashUploadBoundary;
        body += "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"kestrun.dmo\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n";
        // Appended by length, so zero bytes in the attachment do not cut it short.
        body.append(form.mAttachment.begin(), form.mAttachment.end());
        body += "\r\n";
    }
    // The two dashes after the boundary mark the end of the form; without them a reader would go
    // on looking for another part.
    body += "--";
    body += kCrashUploadBoundary;
    body += "--\r\n";
    return body;
}

std::string BuildCrashUploadRequest(const std::string& server, const CrashUploadForm& form) {
    // Built before the headers, because Content-Length must give its exact size in bytes.
    const std::string body = BuildCrashUploadBody(form);
    std::string request = "POST /vantly_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=";
    request += kCrashUploadBoundary;
    request += "\r\nUser-Agent: Mozilla/4.0 (compatible; kestrun)\r\n";
    // Only the host part comes from the address; the path in the request line is fixed.
    request += "Host: " + ParseUrl(server).HostHeader() + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "Connection: close\r\n\r\n";
    request += body;
    return request;
}

} // namespace Vell
