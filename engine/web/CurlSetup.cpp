/*
 * Translates headers, method, time-outs and redirect limits into libcurl options, and parses raw
 * response header lines back into HttpHeaders. The only state kept here is the flag for libcurl's
 * global start-up, which must be done before a handle is used. BuildHeaderList hands its caller a
 * list to free, while the Apply functions act on the caller's easy handle before the transfer
 * starts. ReadHeaderLine runs during it, one line per call, with its progress held in the caller's
 * headers, status and reason.
 */
#include "engine/web/CurlSetup.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Engine::Web {

void EnsureCurlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {
// Accepts visible ASCII (33 to 126) other than separators: "X-Total" passes, "X Total" and "X:Y"
// fail. Colon and semicolon must stay barred, since BuildHeaderList gives them meaning right after
// the name.
bool IsToken(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c <= 32 || c >= 127) return false;
        switch (c) {
            case '(':
            case ')':
            case '<':
            case '>':
            case '@':
            case ',':
            case ';':
            case ':':
            case '\\':
            case '"':
            case '/':
            case '[':
            case ']':
            case '?':
            case '=':
            case '{':
            case '}':
                return false;
            default:
                break;
        }
    }
    return true;
}
// An empty value passes. NUL is refused too because the line reaches libcurl as a C string, which
// would end there.
bool IsCleanValue(std::string_view value) {
    for (char c : value) {
        if (c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}
}  // namespace

curl_slist* BuildHeaderList(const HttpHeaders& headers, bool hasBody, std::string& error) {
    curl_slist* list = nullptr;
    // On failure curl_slist_append returns null and leaves the old list alone, so `list` keeps its
    // nodes for the clean-up below.
    auto append = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (!next) {
            error = "Out of memory for the header list";
            return false;
        }
        list = next;
        return true;
    };
    for (const auto& [name, value] : headers.Fields()) {
        if (!IsToken(name)) {
            error = "Invalid header name";
            break;
        }
        if (!IsCleanValue(value)) {
            error = "Invalid value of header " + name;
            break;
        }
        // libcurl reads "Name:" as "remove this header"; "Name;" sends it empty.
        if (!append(value.empty() ? name + ";" : name + ": " + value)) break;
    }
    if (error.empty() && hasBody && !headers.Has("Content-Type")) append("Content-Type:");
    if (error.empty() && !headers.Has("Expect")) append("Expect:");
    // `error` doubles as the failure flag, so it must be empty on entry; otherwise even a good
    // list is freed and null returned.
    if (!error.empty()) {
        curl_slist_free_all(list);
        return nullptr;
    }
    return list;
}

namespace {
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

bool ReadHeaderLine(std::string_view line, HttpHeaders& headers, int& status, std::string& reason) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        headers.Clear();
        status = 0;
        reason.clear();
        const size_t sp = line.find(' ');
        if (sp != std::string_view::npos) {
            std::string_view rest = line.substr(sp + 1);
            size_t i = 0;
            // "HTTP/1.1 404 Not Found" leaves "404 Not Found" in `rest`: three digits give 404,
            // then the text after the space is the reason. "HTTP/2 200" gives 200 and an empty
            // reason.
            while (i < rest.size() && i < 3 && rest[i] >= '0' && rest[i] <= '9')
                status = status * 10 + (rest[i++] - '0');
            if (i < rest.size() && rest[i] == ' ') reason = std::string(rest.substr(i + 1));
        }
        return true;
    }
    // The blank line that ends a header block stops here, before front() is called on an empty
    // view.
    if (line.empty()) return false;
    if (line.front() == ' ' || line.front() == '\t') {
        headers.ExtendLast(TrimBlanks(line));
        return false;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    headers.Add(std::string(line.substr(0, colon)), std::string(TrimBlanks(line.substr(colon + 1))));
    return false;
}

namespace {
// Rounds to whole milliseconds: 0.2 gives 200. 0.0004 would round to 0, which means "not set" to
// the caller, so it is raised to 1. The negated test also sends NaN to 0.
long Milliseconds(float seconds) {
    if (!(seconds > 0)) return 0;
    return std::max(1L, static_cast<long>(std::lround(static_cast<double>(seconds) * 1000.0)));
}
}  // namespace

void ApplyCommonOptions(CURL* e, bool isFile, int maxRedirects, float connectSeconds, float totalSeconds) {
    const long connectMs = Milliseconds(connectSeconds);
    const long totalMs = Milliseconds(totalSeconds);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, isFile ? "file" : "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    const int redirects = maxRedirects < 0 ? 8 : maxRedirects;
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, redirects > 0 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(redirects));
    if (connectMs > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    if (totalMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, totalMs);
}

void ApplyMethod(CURL* e, HttpMethod method, const std::string& body) {
    if (method == HttpMethod::Get) return;
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The explicit size lets a body with NUL bytes go out whole. PUT uses the same POST set-up and
    // then changes just the verb.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    if (method == HttpMethod::Put) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
}

}  // namespace Engine::Web
