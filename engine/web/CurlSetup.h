#pragma once
// Shared set-up of libcurl transfers for the per-frame request and the blocking client.
#include <curl/curl.h>

#include <string>

#include "engine/web/HttpHeaders.h"
#include "engine/web/WebRequest.h"

namespace Engine::Web {

void EnsureCurlGlobalInit();

// The header list exactly as given, plus the entries that switch off libcurl's own Expect and (with
// a body) Content-Type. Names must be tokens and values must hold no CR, LF or NUL, so that no
// header can smuggle in another; on such a field returns null and sets `error`.
curl_slist* BuildHeaderList(const HttpHeaders& headers, bool hasBody, std::string& error);

// No automatic decoding, protocols limited (file:// only for file URLs, redirects http(s) only),
// redirects (-1: 8), time-outs in seconds (0 or less: none).
void ApplyCommonOptions(CURL* e, bool isFile, int maxRedirects, float connectSeconds, float totalSeconds);

// Reads one raw header line from libcurl into `headers`: a status line starts a new response (an
// interim 1xx or a redirect came first), clearing the fields and giving status and reason; a folded
// line continues the last field. Returns true for a status line.
bool ReadHeaderLine(std::string_view line, HttpHeaders& headers, int& status, std::string& reason);

// GET, or POST/PUT of `body` (which must outlive the transfer).
void ApplyMethod(CURL* e, HttpMethod method, const std::string& body);

}  // namespace Engine::Web
