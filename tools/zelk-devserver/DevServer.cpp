#include "tools/zelk-devserver/DevServer.h"

#include <chrono>
#include <cstdio>
#include <limits>

#include "engine/base/Gzip.h"
#include "engine/base/JsonParse.h"
#include "engine/base/NumberText.h"
#include "lib/foundation/crypto/Base64.h"
#include "lib/foundation/crypto/Encrypter.h"
#include "lib/foundation/crypto/Hmac.h"
#include "lib/foundation/crypto/SecureRandom.h"
#include "lib/network/HttpData.h"
#include "lib/network/NetworkKeys.h"

namespace Zelk::Network::Dev {

using Engine::Testing::LoopbackAnswer;
using Engine::Testing::LoopbackFault;
using Engine::Testing::LoopbackRequest;
using Json = nlohmann::ordered_json;

std::optional<DevFault> DevFault::Parse(std::string_view text, std::string* error) {
    DevFault f;
    static const std::pair<const char*, Kind> plain[] = {
        {"none", Kind::None},       {"stall", Kind::Stall},   {"drop", Kind::Drop},
        {"badhash", Kind::BadHash}, {"nohash", Kind::NoHash}, {"notgzip", Kind::NotGzip},
        {"bomb", Kind::Bomb},       {"flaky", Kind::Flaky},   {"breakkey", Kind::BreakKey}};
    for (const auto& [name, kind] : plain) {
        if (text == name) {
            f.kind = kind;
            return f;
        }
    }
    // Numbers as on every command line: decimal, range-checked, nothing skipped.
    if (text.starts_with("delay:")) {
        f.kind = Kind::Delay;
        const auto seconds = Engine::ParseDecimalNumber(text.substr(6));
        if (seconds && *seconds <= 3600) {
            f.seconds = *seconds;
            return f;
        }
    } else if (text.starts_with("result:")) {
        f.kind = Kind::Result;
        std::string_view digits = text.substr(7);
        const bool negative = digits.starts_with('-');
        if (negative) digits.remove_prefix(1);
        const auto magnitude = Engine::ParseWholeNumber(digits, uint64_t(std::numeric_limits<int>::max()));
        if (magnitude) {
            f.result = negative ? -int(*magnitude) : int(*magnitude);
            return f;
        }
    }
    if (error) *error = "unknown fault '" + std::string(text) + "'";
    return std::nullopt;
}

std::string DevFault::ToString() const {
    switch (kind) {
        case Kind::None:
            return "none";
        case Kind::Delay: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "delay:%g", seconds);
            return buf;
        }
        case Kind::Stall:
            return "stall";
        case Kind::Drop:
            return "drop";
        case Kind::BadHash:
            return "badhash";
        case Kind::NoHash:
            return "nohash";
        case Kind::NotGzip:
            return "notgzip";
        case Kind::Bomb:
            return "bomb";
        case Kind::Result:
            return "result:" + std::to_string(result);
        case Kind::Flaky:
            return "flaky";
        case Kind::BreakKey:
            return "breakkey";
    }
    return "none";
}

DevServer::DevServer(DevServerOptions o) : options(std::move(o)) {
    if (!options.logPath.empty()) log.reset(std::fopen(options.logPath.c_str(), "a"));
    server.Handle("POST", R"(/(.+)/)", [this](const LoopbackRequest& r) { return Handle(r); });
    server.SetMaxRequestBodyBytes(options.maxRequestBodyBytes);
}

DevServer::~DevServer() {
    Stop();
}

bool DevServer::Start(std::string* error) {
    if (!options.logPath.empty() && !log) {
        if (error) *error = "cannot open the log file " + options.logPath;
        return false;
    }
    if (!server.Start(options.port)) {
        if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(options.port);
        return false;
    }
    return true;
}

void DevServer::Stop() {
    server.Stop();
}

std::string DevServer::BaseUrl() const {
    return server.BaseUrl() + "/";
}

// Applies to requests that take the mutex after this call. It has no visible effect while a
// chooser is set, because Handle asks the chooser first.
void DevServer::SetFault(const DevFault& fault) {
    std::lock_guard<std::mutex> lock(mutex);
    options.fault = fault;
}

// Handle calls the chooser with the mutex held, so it must not call back into members that lock,
// such as SetFault or Requests: the mutex is not recursive.
void DevServer::SetFaultChooser(std::function<DevFault(int64_t)> c) {
    std::lock_guard<std::mutex> lock(mutex);
    chooser = std::move(c);
}

void DevServer::SetRecording(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    recording = on;
    server.SetRecording(on);
}

std::vector<DevServer::Seen> DevServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
}

int64_t DevServer::RequestCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return requestCount;
}

std::string DevServer::SessionKey(const std::string& sid) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = sessions.find(sid);
    return it == sessions.end() ? std::string() : it->second.key;
}

std::vector<std::string> DevServer::Sessions() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> ids;
    for (const auto& [id, s] : sessions) ids.push_back(id);
    return ids;
}

std::string DevServer::Sign(const std::string& body, const std::string& key) {
    return HttpData::Signature(key, body);
}

// Returns an empty string when no AES key can be made from the given key. The IV is put in front
// of the cipher text because Open takes it from the first 16 bytes.
std::string DevServer::Seal(const std::string& json, const std::string& key) {
    const std::optional<std::string> aesKey = NetworkKeys::AesKey(key);
    if (!aesKey) return {};
    const Encrypter::Bytes iv = Encrypter::GetIVForAES(128);
    const Encrypter::Bytes cipher =
        Encrypter::EncryptByAES({reinterpret_cast<const uint8_t*>(json.data()), json.size()}, *aesKey, iv);
    Encrypter::Bytes joined(iv);
    joined.insert(joined.end(), cipher.begin(), cipher.end());
    return Engine::Gzip::Compress(Base64::Encode(joined));
}

std::optional<std::string> DevServer::Open(const std::string& body, const std::string& key) {
    try {
        const std::optional<std::string> aesKey = NetworkKeys::AesKey(key);
        if (!aesKey) return std::nullopt;
        std::string text;
        if (Engine::Gzip::Decompress(body, MaxOpenedBytes, text) != Engine::GzipStatus::Ok)
            return std::nullopt;
        const std::vector<uint8_t> raw = Base64::Decode(text);
        if (raw.size() < 32) return std::nullopt;
        const Encrypter::Bytes plain =
            Encrypter::DecryptByAES({raw.data() + 16, raw.size() - 16}, *aesKey, {raw.data(), 16});
        std::string json(plain.begin(), plain.end());
        while (!json.empty() && json.back() == '\0') json.pop_back();
        return json;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Takes one random byte per letter and maps it by remainder: with the 16 hex digits, byte 200
// gives 200 % 16 = 8, the letter '8'. The alphabet must not be empty, as its size is the divisor.
std::string DevServer::NewToken(size_t length, const char* alphabet) {
    const std::string letters(alphabet);
    const std::vector<uint8_t> random = SecureRandom::Bytes(length);
    std::string out;
    for (uint8_t b : random) out += letters[b % letters.size()];
    return out;
}

// Runs without the mutex, so several handlers may be in here at once and a sink must cope with
// that. The newline is joined to the line first so that both go out in one write, and the flush
// lets a reader follow the file while the server runs.
void DevServer::Log(const std::string& line) {
    if (log) {
        std::fputs((line + "\n").c_str(), log.get());
        std::fflush(log.get());
    }
    if (options.logSink) options.logSink(line);
}

// Built at the first use and then kept. Filling it is not guarded here, so the caller must hold
// the mutex, as Handle does.
const std::string& DevServer::Bomb() {
    // 80 members of 1 MiB of zeros each: 80 MiB inflated, past the client's 64 MiB cap, from
    // about 80 KB on the wire (and cheap to make).
    if (bomb.empty()) {
        const std::string member = Engine::Gzip::Compress(std::string(1u << 20, '\0'), 9);
        for (int i = 0; i < 80; ++i) bomb += member;
    }
    return bomb;
}

LoopbackAnswer DevServer::Handle(const LoopbackRequest& request) {
    using Kind = DevFault::Kind;
    std::unique_lock<std::mutex> lock(mutex);
    const int64_t number = ++requestCount;
    const DevFault fault = chooser ? chooser(number) : options.fault;
    Seen s;
    s.api = request.path.substr(1, request.path.size() - 2);
    s.fault = fault.ToString();
    s.hadSession = request.HasHeader("sid");

    // The key in force: the session's, or the initial key without a session.
    std::string key = options.initialSharedKey;
    int result = DevResult::Ok;
    std::string message;
    Json data = Json::object();
    const std::string sid = request.Header("sid");
    auto session = sessions.end();
    if (s.hadSession) {
        session = sessions.find(sid);
        if (session == sessions.end()) {
            result = DevResult::SessionBroken;
            message = "unknown session";
        } else {
            key = session->second.key;
        }
    }
    if (result == DevResult::Ok && fault.kind == Kind::BreakKey && session != sessions.end()) {
        sessions.erase(session);
        session = sessions.end();
        key = options.initialSharedKey;
        result = DevResult::SessionBroken;
        message = "session key broken";
    }

    Json req;
    if (result == DevResult::Ok) {
        const std::string hash = request.Header("hash");
        const std::string expected = Sign(request.body, key);
        const bool signatureOk =
            Hmac::Equals({reinterpret_cast<const uint8_t*>(hash.data()), hash.size()},
                         {reinterpret_cast<const uint8_t*>(expected.data()), expected.size()});
        const std::optional<std::string> json = signatureOk ? Open(request.body, key) : std::nullopt;
        if (json) {
            s.json = *json;
            req = Engine::ParseJson<Json>(*json);
        }
        const Json* api =
            req.is_object() && req.contains("api") && req["api"].is_object() ? &req["api"] : nullptr;
        const Json* user =
            req.is_object() && req.contains("user") && req["user"].is_object() ? &req["user"] : nullptr;
        auto text = [](const Json* o, const char* name) {
            return o && o->contains(name) && (*o)[name].is_string() ? (*o)[name].get<std::string>()
                                                                    : std::string();
        };
        const bool common = api && user && !text(api, "atime").empty() && (*api).contains("platform") &&
                            (*api)["platform"].is_number_integer() && (*api).contains("cver") &&
                            (*api)["cver"].is_string();
        if (!signatureOk) {
            result = DevResult::BadRequest;
            message = "hash does not match";
        } else if (!json || !common) {
            result = DevResult::BadRequest;
            message = json ? "members missing" : "body cannot be opened";
        } else if (s.api == "gate/open" || s.api == "user/entry") {
            const std::string uuid = text(api, "uuid");
            if (uuid.empty()) {
                result = DevResult::BadRequest;
                message = "uuid missing";
            } else if (s.api == "gate/open") {
                const std::string base = BaseUrl();
                data["ep_api"] = base;
                data["ep_res"] = base + "res/";
                data["ep_webview"] = base + "webview/";
                data["res_ver"] = "1";
                data["manifest_ver"] = "1";
            } else {
                const std::string uid = std::to_string(nextUid++);
                const std::string pwd = NewToken(16, "0123456789abcdef");
                accounts[uid] = {pwd, uuid};
                const std::string newSid = NewToken(32, "0123456789abcdef");
                const std::string newKey =
                    NewToken(64, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
                sessions[newSid] = {newKey, uid};
                data["sessionid"] = newSid;
                data["shared_key"] = newKey;
                data["uid"] = uid;
                data["pwd"] = pwd;
            }
        } else if (s.api == "user/login") {
            auto account = accounts.find(text(user, "uid"));
            const std::string pwd = text(user, "pwd");
            const bool known = account != accounts.end() &&
                               Hmac::Equals({reinterpret_cast<const uint8_t*>(pwd.data()), pwd.size()},
                                            {reinterpret_cast<const uint8_t*>(account->second.pwd.data()),
                                             account->second.pwd.size()});
            if (!known) {
                result = DevResult::AccountNotFound;
                message = "account not found";
            } else {
                const std::string newSid = NewToken(32, "0123456789abcdef");
                const std::string newKey =
                    NewToken(64, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
                sessions[newSid] = {newKey, account->first};
                data["sessionid"] = newSid;
                data["shared_key"] = newKey;
            }
        } else if (s.api == "echo") {
            data["request"] = req;
        } else {
            result = DevResult::UnknownApi;
            message = "unknown API " + s.api;
        }
        s.verified = signatureOk && json && common;
    }
    if (fault.kind == Kind::Flaky && number % 2 == 0) {
        result = DevResult::TryAgain;
        message = "try again";
    }
    if (fault.kind == Kind::Result) {
        result = fault.result;
        message = "fault result " + std::to_string(fault.result);
    }
    s.result = result;

    Json answer = Json::object();
    answer["timestamp"] = static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    answer["message"] = message;
    answer["data"] = data;

    LoopbackAnswer out;
    out.headers.emplace_back("ZelkF_RESULT", std::to_string(result));
    if (fault.kind == Kind::NotGzip) {
        const std::string sealed = Seal(answer.dump(), key);
        std::string text;
        Engine::Gzip::Decompress(sealed, 1u << 24, text);
        out.body = text;
    } else if (fault.kind == Kind::Bomb) {
        out.body = Bomb();
    } else {
        out.body = Seal(answer.dump(), key);
    }
    std::string hash = Sign(out.body, key);
    if (fault.kind == Kind::BadHash) hash.back() = hash.back() == '0' ? '1' : '0';
    if (fault.kind != Kind::NoHash) out.headers.emplace_back("ZelkFHASH", hash);
    if (fault.kind == Kind::Delay || fault.kind == Kind::Stall || fault.kind == Kind::Drop) {
        auto f = std::make_shared<LoopbackFault>();
        f->delaySeconds = fault.kind == Kind::Delay ? fault.seconds : 0;
        f->stallAfterBytes = fault.kind == Kind::Stall ? 0 : -1;
        f->drop = fault.kind == Kind::Drop;
        out.fault = f;
    }

    Json line = Json::object();
    line["n"] = number;
    line["api"] = s.api;
    line["session"] = s.hadSession;
    line["verified"] = s.verified;
    line["result"] = result;
    line["fault"] = s.fault;
    line["bytes"] = request.body.size();
    if (recording) {
        s.body = request.body;
        s.headers = request.headers;
        seen.push_back(std::move(s));
    }
    lock.unlock();
    Log(line.dump());
    return out;
}

}  // namespace Zelk::Network::Dev
