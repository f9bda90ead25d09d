// The network framework against the same work written directly:
//  - Envelope: a request encoded by the standard chain and decoded by the standard decoder
//    (JSON, AES-256-CBC, Base64, gzip, HMAC-SHA-256 and back) against the same pipeline on
//    nlohmann::json, OpenSSL and zlib alone, at 200 bytes and at 16 KiB of payload.
//  - Round trip: one command through the manager, frames stepped without sleeping, against a
//    bare libcurl POST of the same bytes to the same in-process server (reused connection, and a
//    fresh one per request as the manager uses).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <unistd.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/PersistentSettings.h"
#include "engine/web/WebRequest.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/save/SaveKey.h"
#include "lib/network/NetworkManager.h"
#include "lib/network/SessionCommands.h"
#include "tests/support/EngineHarness.h"
#include "tools/zelk-devserver/DevServer.h"

namespace {
using namespace Zelk::Network;

// Two comparisons share this key. The envelope pair sends the same generated text through encoding
// and decoding, once with the framework's encoder and decoder and once with the helper functions
// below. The round-trip pair builds a Fixture, which starts the server and points NetworkManager
// at it; one side then steps frames until a command ends, while the other posts a request that was
// encoded once beforehand. Aes reads the first 32 bytes of the key without checking its length, so
// it must not get shorter than that; HmacHex uses all of it.
const std::string Key = "BenchKey0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU";

struct Payload {
    std::string text;
    // The same number is written into the JSON of BM_EnvelopeDirect, so both pipelines carry equal
    // content.
    int64_t stamp = 1700000000;
    void Serialize(Engine::Archive& ar) {
        ar.Field("text", text);
        ar.Field("stamp", stamp);
    }
};

// A fixed seed gives both benchmarks the same text on every run, and letters alone need no
// escaping in JSON. The generator relies on 32-bit wraparound and takes the upper bits, as the low
// bits of such a sequence repeat quickly. The first step gives x = 3554416254, then 54236 after
// the shift, and 54236 % 26 = 0, an 'a'.
std::string Text(size_t n) {
    std::string s(n, 'a');
    uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>('a' + (x >> 16) % 26);
    }
    return s;
}

// --- Ours.
void BM_EnvelopeOurs(benchmark::State& state) {
    Engine::Log::SetInfoToStderr(false);
    Payload p;
    p.text = Text(static_cast<size_t>(state.range(0)));
    // Encoder and decoder are built once, so the loop times only their use.
    RequestEncoderPtr<Payload> c = MakeStandardEncoder<Payload>(Key);
    NetworkActivity activity(Key);
    ResponseDecoderPtr decoder = NetworkManager::BuildDecoder(activity);
    for (auto _ : state) {
        HttpDataPtr sent = c->Encode(p);
        auto headers = std::make_shared<HeaderDictionary>();
        // The encoder leaves its hash under "hash", while the decoder is given it under the
        // response's header name. Copying it across lets a request be decoded as if it were an
        // answer.
        headers->Add("ZelkFHASH", sent->GetHeaders().Get("hash"));
        auto back =
            decoder->Decode(std::make_shared<SimpleHttpData>(sent->GetBody(), headers))->Get<Payload>();
        if (back->text.size() != p.text.size()) state.SkipWithError("round trip lost bytes");
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_EnvelopeOurs)->Arg(200)->Arg(16 * 1024);

// --- The same on OpenSSL, zlib and nlohmann::json alone.
std::string Gzip(const std::string& in) {
    // Zeroed allocator fields make zlib use its own allocation functions.
    z_stream z{};
    // Adding 16 to MAX_WBITS selects the gzip wrapper instead of the zlib one.
    deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. Its upper limit leaves enough room for the single
    // Z_FINISH call below to complete, so no loop is needed.
    std::string out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
std::string Gunzip(const std::string& in) {
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    std::string out;
    char buf[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    int rc;
    // Unpacks in pieces of up to 16 KiB, as the final size is not known beforehand. Z_STREAM_END
    // leaves the loop at the normal end; an error leaves it too, and the text unpacked so far is
    // returned.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return out;
}
// Serves both directions; the iv must point to 16 bytes.
std::string Aes(const std::string& in, const unsigned char* iv, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(Key.data()), iv,
                      encrypt);
    // Padding adds between 1 and 16 bytes, so one spare block is always enough.
    std::string out(in.size() + 16, '\0');
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    // Writes behind the n bytes already produced. For 20 bytes of input, encrypting gives 16 here
    // before and 16 now; decrypting those 32 gives 16 and then 4, because the last block is held
    // back until its padding is checked.
    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + m));
    return out;
}
std::string HmacHex(const std::string& data) {
    unsigned char d[32];
    unsigned int len = 0;
    HMAC(EVP_sha256(), Key.data(), static_cast<int>(Key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), d, &len);
    static const char hex[] = "0123456789abcdef";
    std::string out(64, '0');
    for (int i = 0; i < 32; ++i) {
        // The high half of the byte comes first: 0xA7 becomes 'a' and then '7'.
        out[2 * i] = hex[d[i] >> 4];
        out[2 * i + 1] = hex[d[i] & 15];
    }
    return out;
}

void BM_EnvelopeDirect(benchmark::State& state) {
    const std::string text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        const std::string json = nlohmann::json{{"text", text}, {"stamp", 1700000000}}.dump();
        unsigned char iv[16];
        RAND_bytes(iv, 16);
        // The random IV travels in front of the ciphertext, where the decoding half picks it up
        // again.
        std::string raw(reinterpret_cast<char*>(iv), 16);
        raw += Aes(json, iv, true);
        // The extra byte is for the terminating zero that EVP_EncodeBlock writes; the resize to
        // its return value drops it. With 200 bytes of text the JSON is 230 bytes, encrypted 240,
        // with the IV 256, and 344 in Base64.
        std::string b64(4 * ((raw.size() + 2) / 3) + 1, '\0');
        b64.resize(static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                                                       reinterpret_cast<const unsigned char*>(raw.data()),
                                                       static_cast<int>(raw.size()))));
        const std::string body = Gzip(b64);
        // The hash covers the compressed body, so it can be checked before anything is unpacked.
        // The second computation below stands for the receiver's share of the work.
        const std::string hash = HmacHex(body);
        // And back.
        if (HmacHex(body) != hash) state.SkipWithError("hash");
        const std::string back64 = Gunzip(body);
        std::string back(back64.size(), '\0');
        const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(back.data()),
                                      reinterpret_cast<const unsigned char*>(back64.data()),
                                      static_cast<int>(back64.size()));
        // EVP_DecodeBlock counts the bytes that stand for '=' as data. For the 344 characters
        // above it returns 258; the last other character is at 341, so 344 - 341 - 1 = 2 come off
        // and 256 remain.
        back.resize(static_cast<size_t>(n) - (back64.size() - back64.find_last_not_of('=') - 1));
        const std::string plain =
            Aes(back.substr(16), reinterpret_cast<const unsigned char*>(back.data()), false);
        auto parsed = nlohmann::json::parse(plain);
        if (parsed["text"].get_ref<const std::string&>().size() != text.size())
            state.SkipWithError("round trip lost bytes");
        benchmark::DoNotOptimize(parsed);
    }
}
BENCHMARK(BM_EnvelopeDirect)->Arg(200)->Arg(16 * 1024);

// --- Round trips against the in-process development server.
struct Fixture {
    Fixture() {
        Engine::Log::SetInfoToStderr(false);
        dir = std::filesystem::temp_directory_path() / ("plume-net-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Engine::PersistentSettings::Reset((dir / "settings.json").string());
        Zelk::SaveKey::SetProvider([] { return std::string("NetworkBenchSaveKey-0123456789"); });
        Zelk::BasicConfig::SetDebugModeOverride(false);
        harness =
            std::make_unique<Engine::Testing::EngineHarness>(Engine::Testing::EngineHarness::ShippedAssets());
        Dev::DevServerOptions o;
        o.initialSharedKey = Key;
        server = std::make_unique<Dev::DevServer>(o);
        server->SetRecording(false);
        // The server starts before its port is read for the configuration below.
        server->Start();
        nlohmann::json fields = {
            {"settingList",
             {{{"hostName", "127.0.0.1:" + std::to_string(server->Port())}, {"initialSharedKey", Key}}}}};
        // The configuration is in place before the manager initialises, and its key equals the
        // server's, as both sides must agree on it.
        NetworkManager::SetConfig(NetworkConfig::FromJson(fields.dump()));
        NetworkManager::OnInitializeLoad();
    }
    ~Fixture() {
        // The harness goes first, while the server is still there. Left to the members, reverse
        // declaration order would destroy the server before the harness.
        harness.reset();
        NetworkManager::SetConfig(nullptr);
        server.reset();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::unique_ptr<Engine::Testing::EngineHarness> harness;
    std::unique_ptr<Dev::DevServer> server;
};

// Frames back to back; with `waitOnSockets`, a poll on the transfers' sockets between frames
// (what zelk-net does: no fixed sleep, the frame runs as soon as the network has news).
void ThroughTheManager(benchmark::State& state, bool waitOnSockets) {
    Fixture f;
    int64_t frames = 0;
    for (auto _ : state) {
        bool done = false;
        // Both callbacks set done, since a failure that did not would leave the frame loop running
        // forever. They may capture it by reference because the iteration lasts until one of them
        // has run.
        std::make_shared<GateOpen>()->Play([&] { done = true; },
                                           [&](const NetworkException&) {
                                               state.SkipWithError("command failed");
                                               done = true;
                                           });
        while (!done) {
            if (waitOnSockets) Engine::Web::WebRequest::WaitForActivity(5);
            f.harness->Step();
            ++frames;
        }
    }
    // kAvgIterations divides the total by the iterations: 30 frames over 10 commands report 3.
    state.counters["frames/command"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
void BM_CommandThroughTheManager(benchmark::State& state) {
    ThroughTheManager(state, false);
}
void BM_CommandThroughTheManagerPollingSockets(benchmark::State& state) {
    ThroughTheManager(state, true);
}
BENCHMARK(BM_CommandThroughTheManager)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandThroughTheManagerPollingSockets)->Unit(benchmark::kMicrosecond);

// Discards the answer, which libcurl would otherwise print. It must report the full size, as any
// other count makes the transfer fail.
size_t Sink(char*, size_t size, size_t n, void*) {
    return size * n;
}

void BareCurl(benchmark::State& state, bool fresh) {
    Fixture f;
    // The bytes and headers the manager would send for gate/open.
    auto gate = std::make_shared<GateOpen>();
    // Encoded once outside the loop, so the timing holds only the transfer. It must outlive the
    // loop, because libcurl keeps a pointer to the body instead of a copy.
    NetworkRequest request(gate, NetworkManager::Instance()->NetworkRequestEncoder().get(),
                           NetworkManager::BaseApiUrl());
    curl_slist* list = nullptr;
    for (const auto& [k, v] : request.Headers.Fields())
        list = curl_slist_append(list, (k + ": " + v).c_str());
    // An empty value removes the Expect header, which libcurl may add to larger posts and then
    // wait on for the server's go-ahead.
    list = curl_slist_append(list, "Expect:");
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.Body.data());
    // The length is given explicitly because a compressed body can contain zero bytes, where a
    // string length would stop.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.Body.size()));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Sink);
    // Both options are needed: the first refuses an existing connection, the second closes the new
    // one after use.
    if (fresh) {
        curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    }
    for (auto _ : state) {
        if (curl_easy_perform(e) != CURLE_OK) state.SkipWithError("POST failed");
    }
    // The handle refers to the header list, so the list is freed after it.
    curl_easy_cleanup(e);
    curl_slist_free_all(list);
}
void BM_BareCurlPost(benchmark::State& state) {
    BareCurl(state, false);
}
void BM_BareCurlPostFreshConnection(benchmark::State& state) {
    BareCurl(state, true);
}
BENCHMARK(BM_BareCurlPost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareCurlPostFreshConnection)->Unit(benchmark::kMicrosecond);

}  // namespace
