// The request envelope and the response decoder, checked against OpenSSL and zlib directly.
#include <gtest/gtest.h>

#include "engine/base/Gzip.h"
#include "lib/foundation/config/BasicConfig.h"
#include "lib/foundation/core/ArgumentException.h"
#include "lib/network/CommandBase.h"
#include "lib/network/EnvelopeReference.h"
#include "lib/network/NetworkLog.h"
#include "lib/network/NetworkManager.h"
#include "lib/network/NetworkTestSupport.h"
#include "lib/network/RequestEncoder.h"
#include "lib/network/ResponseDecoder.h"
#include "tools/zelk-devserver/DevServer.h"

namespace Zelk::Network {
namespace {
using Testing::InitialKey;
using namespace Testing::Reference;

// Serializes no fields, so its JSON is exactly "{}", which tests can compare literally.
struct EmptyBody {
    void Serialize(Engine::Archive&) {}
};
// The defaults differ from the values most tests send, so a member left out of the JSON can be
// told from one that was read.
struct Greeting {
    std::string text = "hello";
    int count = 3;
    void Serialize(Engine::Archive& ar) {
        ar.Field("text", text);
        ar.Field("count", count);
    }
};

RequestEncoderPtr<EmptyBody> StandardChain(const std::string& key) {
    return MakeStandardEncoder<EmptyBody>(key);
}

// Peels the request from the outside in. The hash is checked on the compressed body first, then
// gzip, Base64 and AES are undone in the reverse of the order in which they were applied.
TEST(EnvelopeTest, RequestWireMatchesAnIndependentReading) {
    HttpDataPtr data = StandardChain(InitialKey)->Encode(EmptyBody{});
    const std::string body = data->GetBody();
    const auto& headers = data->GetHeaders().Fields();
    ASSERT_EQ(3u, headers.size());
    EXPECT_EQ((std::pair<std::string, std::string>("Content-Type", "application/json")), headers[0]);
    EXPECT_EQ((std::pair<std::string, std::string>("Accept-Encoding", "gzip")), headers[1]);
    EXPECT_EQ("hash", headers[2].first);
    // The signature covers the compressed bytes exactly as sent.
    EXPECT_EQ(HmacHex(InitialKey, body), headers[2].second);
    const std::string base64 = Gunzip(body);
    // Those 32 bytes fill eleven groups of three, the last one padded, and each group becomes four
    // characters: 11 * 4 = 44.
    EXPECT_EQ(44u, base64.size());  // 16-byte IV + one 16-byte block of "{}"
    // AES takes only the first 32 characters of the shared key, whereas the HMAC above uses the
    // whole key.
    EXPECT_EQ("{}", AesDecrypt(Unbase64(base64), InitialKey.substr(0, 32)));
    EXPECT_EQ("{}", data->ToString());
    // Share: the same bytes and headers on every read.
    EXPECT_EQ(body, data->GetBody());
    // Without a cached result, a second read of the headers would add the same names again and
    // throw, so a steady count of three also shows that the additions ran once.
    EXPECT_EQ(3u, data->GetHeaders().Size());
}

// Body and key are the same both times, so only the random IV can make the bytes differ. The hash
// covers those bytes and has to change with them.
TEST(EnvelopeTest, EveryEncodingHasAFreshIvAndSignature) {
    auto chain = StandardChain(InitialKey);
    HttpDataPtr a = chain->Encode(EmptyBody{}), b = chain->Encode(EmptyBody{});
    EXPECT_NE(a->GetBody(), b->GetBody());
    EXPECT_NE(a->GetHeaders().Get("hash"), b->GetHeaders().Get("hash"));
}

TEST(EnvelopeTest, EncryptionNeedsThirtyTwoAsciiCharacters) {
    // The second key is one character short. The third is 33 bytes but 32 characters, because its
    // first character takes two bytes in UTF-8; it shows that length alone is not enough and that
    // non-ASCII text is refused.
    const std::string keys[] = {"short", std::string(31, 'k'), "\xc3\xa9" + std::string(31, 'k')};
    for (const auto& key : keys) {
        try {
            StandardChain(key)->Encode(EmptyBody{});
            // Nothing here reads the body, so the exception has to come from building the chain or
            // from Encode itself, not from a later GetBody.
            ADD_FAILURE() << "no failure for key of " << key.size() << " bytes";
        } catch (const NetworkException& e) {
            EXPECT_EQ(ClientErrorType::FailedEncrypt, e.ClientErrorType());
            EXPECT_EQ(ErrorLevel::Critical, e.ErrorLevel());
        }
    }
}

// Calls leave out several arguments at once where they can, so the name reported reveals the order
// of the checks. With encoder, key and value all missing, "encoder" must win; with only the
// encoder given, "key" is next.
TEST(EnvelopeTest, ArgumentErrorsNameTheMissingParameterInOrder) {
    RequestEncoderPtr<EmptyBody> json = std::make_shared<JsonEncoder<EmptyBody>>();
    auto param = [](auto&& f) {
        // Only ArgumentException is turned into a name. Any other exception leaves the lambda and
        // fails the test, and a call that does not throw yields "(none)", which matches no
        // expected name.
        try {
            f();
        } catch (const ArgumentException& e) {
            return e.ParamName();
        }
        return std::string("(none)");
    };
    EXPECT_EQ("encoder",
              param([&] { RequestEncoder::AddHeader<EmptyBody>(nullptr, std::nullopt, std::nullopt); }));
    EXPECT_EQ("key", param([&] { RequestEncoder::AddHeader<EmptyBody>(json, std::nullopt, std::nullopt); }));
    EXPECT_EQ("value",
              param([&] { RequestEncoder::AddHeader<EmptyBody>(json, std::string("k"), std::nullopt); }));
    EXPECT_EQ("converter",
              param([&] { RequestEncoder::Select<EmptyBody>(json, RequestEncoder::ByteConverter()); }));
    EXPECT_EQ("value", param([&] {
                  RequestEncoder::SelectAndAddHeader<EmptyBody>(
                      json, RequestEncoder::ByteConverter(&RequestEncoder::CompressByGZip), std::string("k"),
                      std::nullopt);
              }));
    EXPECT_EQ("encoder", param([&] { RequestEncoder::Share<EmptyBody>(nullptr); }));
    EXPECT_EQ("encode", param([&] { RequestEncoder::Create<EmptyBody>(nullptr); }));
    EXPECT_EQ("body", param([&] { SimpleHttpData(std::nullopt, std::make_shared<HeaderDictionary>()); }));
    // An empty Bytes() passes the body check and the error moves on to "header": an empty body is
    // valid, and only an absent one is refused.
    EXPECT_EQ("header", param([&] { SimpleHttpData(Bytes(), nullptr); }));
    EXPECT_EQ("getBody", param([&] { HttpData::Create(nullptr, nullptr); }));
    EXPECT_EQ("getHeaders", param([&] { HttpData::Create([] { return Bytes(); }, nullptr); }));
}

// The view adds its header on every GetHeaders call, and always to the same underlying dictionary.
// The first read adds "sid"; the second finds it there and throws. ToString passes through to the
// source, which was given no text and so returns its fixed label.
TEST(EnvelopeTest, AnAddHeaderViewWithoutShareAddsAgainAndFails) {
    auto headers = std::make_shared<HeaderDictionary>();
    HttpDataPtr view = HttpData::AddHeader(std::make_shared<SimpleHttpData>(Bytes("x"), headers), "sid", "s");
    EXPECT_EQ("s", view->GetHeaders().Get("sid"));
    EXPECT_THROW(view->GetHeaders(), ArgumentException);
    EXPECT_EQ("[SimpleRequestData]", view->ToString());
}

// --- The response side.
struct Answer {
    std::string body;
    HeaderDictionary headers;
};
HttpDataPtr AsData(Answer a) {
    // Copies the headers into a dictionary of their own, so decoding cannot change the Answer and
    // a test can use it again.
    auto headers = std::make_shared<HeaderDictionary>(a.headers);
    return std::make_shared<SimpleHttpData>(a.body, headers);
}
// Encrypts and signs with the same key. An answer made with a foreign key is therefore consistent
// in itself and fails only because the decoder holds another key.
Answer Sealed(const std::string& json, const std::string& key = InitialKey) {
    Answer a;
    a.body = Dev::DevServer::Seal(json, key);
    // The hash is taken over the sealed body, so the body has to be set first.
    a.headers.Add("ZelkFHASH", HmacHex(key, a.body));
    return a;
}

class DecoderTest : public ::testing::Test {
protected:
    // The debug override and the log are static state that outlives a test; resetting them keeps
    // one test from affecting the next.
    void TearDown() override {
        BasicConfig::SetDebugModeOverride(std::nullopt);
        NetworkLog::Clear();
    }
    // Must stay declared above the decoder, whose initializer uses it and which reads the key from
    // it again at each decoding.
    NetworkActivity activity{InitialKey};
    ResponseDecoderPtr decoder = NetworkManager::BuildDecoder(activity);
    // Both Decode and Get run inside the try, so a failure is caught whichever of them raises it.
    // None means that no NetworkException was thrown.
    ClientErrorType Failure(Answer a) {
        try {
            decoder->Decode(AsData(std::move(a)))->Get<Greeting>();
        } catch (const NetworkException& e) {
            return e.ClientErrorType();
        }
        return ClientErrorType::None;
    }
};

TEST_F(DecoderTest, ASignedAnswerDecodes) {
    auto greeting = decoder->Decode(AsData(Sealed(R"({"text":"hi","count":7})")))->Get<Greeting>();
    ASSERT_TRUE(greeting);
    EXPECT_EQ("hi", greeting->text);
    EXPECT_EQ(7, greeting->count);
}

TEST_F(DecoderTest, PaddingZerosAreIgnoredAndAbsentMembersKeepDefaults) {
    // 40 bytes of JSON: the decrypted body is 48 bytes, the last 8 zeros.
    const std::string json = R"({"text":"nineteen characters","count":1})";
    ASSERT_EQ(40u, json.size());
    Answer a = Sealed(json);
    std::string base64;
    ASSERT_EQ(Engine::GzipStatus::Ok, Engine::Gzip::Decompress(a.body, 1 << 20, base64));
    const Bytes plain = ResponseDecorder::Decrypt(base64, InitialKey);
    ASSERT_EQ(48u, plain.size());
    // Decrypt leaves the zeros in place, so it is the later parsing step that has to accept them
    // after the closing brace.
    EXPECT_EQ(std::string(8, '\0'), plain.substr(40));
    EXPECT_EQ("nineteen characters", decoder->Decode(AsData(a))->Get<Greeting>()->text);

    auto defaults = decoder->Decode(AsData(Sealed(R"({"count":2})")))->Get<Greeting>();
    EXPECT_EQ("hello", defaults->text);
    EXPECT_EQ(2, defaults->count);
}

TEST_F(DecoderTest, Base64WrappedIntoLinesDecodes) {
    const std::string whole = Dev::DevServer::Seal(R"({"text":"wrapped","count":3})", InitialKey);
    std::string base64;
    ASSERT_EQ(Engine::GzipStatus::Ok, Engine::Gzip::Decompress(whole, 1 << 20, base64));
    std::string wrapped;
    // The 28 bytes of JSON are padded to 32, and with the IV make 48 bytes or 64 Base64
    // characters, hence four lines of 16. The line breaks change the compressed body, so it needs
    // a new hash below.
    for (size_t i = 0; i < base64.size(); i += 16) wrapped += base64.substr(i, 16) + "\r\n";
    Answer a;
    a.body = Engine::Gzip::Compress(wrapped);
    a.headers.Add("ZelkFHASH", HmacHex(InitialKey, a.body));
    auto greeting = decoder->Decode(AsData(a))->Get<Greeting>();
    ASSERT_TRUE(greeting);
    EXPECT_EQ("wrapped", greeting->text);
    EXPECT_EQ(3, greeting->count);
}

// Decoding checks the hash, then unpacks gzip, then decrypts, then parses. To reach a given stage
// an answer must be valid for all the stages before it, which is why most cases are signed
// correctly and broken further in.
TEST_F(DecoderTest, HostileAnswersFailWithTheirStage) {
    Answer noHash = Sealed("{}");
    noHash.headers.Clear();
    Answer upper = Sealed("{}");
    std::string h = upper.headers.Get("ZelkFHASH");
    for (char& c : h) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper.headers.Set("ZelkFHASH", h);
    Answer lowerName = Sealed(R"({"text":"x"})");
    lowerName.headers.Clear();
    lowerName.headers.Add("zelkfhash", HmacHex(InitialKey, lowerName.body));
    // Gives arbitrary bytes a correct hash, so that the failure comes from a stage after the hash
    // check.
    auto signedBody = [](std::string body) {
        Answer a;
        a.body = std::move(body);
        a.headers.Add("ZelkFHASH", HmacHex(InitialKey, a.body));
        return a;
    };
    std::string truncated = Dev::DevServer::Seal(R"({"text":"x"})", InitialKey);
    // A gzip stream ends in an eight-byte trailer of checksum and length. Removing five bytes
    // leaves the compressed data whole but the trailer incomplete.
    truncated.resize(truncated.size() - 5);
    const std::string whole = Dev::DevServer::Seal(R"({"text":"x"})", InitialKey);
    std::string base64;
    Engine::Gzip::Decompress(whole, 1 << 20, base64);
    // Base64 works in groups of four characters, so 21 leave an unfinished group.
    const std::string halfBase64 = base64.substr(0, 21);

    // The type is the stage expected to fail, with None for success. The bomb is 65 MiB of one
    // letter, which travels as a small body and must be stopped by the limit on unpacked size.
    struct Case {
        const char* name;
        Answer answer;
        ClientErrorType type;
    } cases[] = {
        {"no hash header", noHash, ClientErrorType::InvalidResponseHash},
        {"upper-case hex", upper, ClientErrorType::InvalidResponseHash},
        {"signed with another key", Sealed("{}", std::string(64, 'Z')), ClientErrorType::InvalidResponseHash},
        {"lower-case header name", lowerName, ClientErrorType::None},
        {"not gzip", signedBody(base64), ClientErrorType::FailedDecompress},
        {"truncated gzip", signedBody(truncated), ClientErrorType::FailedDecompress},
        {"trailing junk", signedBody(whole + "junk"), ClientErrorType::FailedDecompress},
        {"gzip bomb", signedBody(Engine::Gzip::Compress(std::string(65u << 20, 'a'), 1)),
         ClientErrorType::FailedDecompress},
        {"truncated base64", signedBody(Engine::Gzip::Compress(halfBase64)), ClientErrorType::FailedDecrypt},
        {"not base64", signedBody(Engine::Gzip::Compress("not base64 at all!!")),
         ClientErrorType::FailedDecrypt},
        {"IV only", signedBody(Engine::Gzip::Compress(base64.substr(0, 24))), ClientErrorType::FailedDecrypt},
        {"invalid UTF-8 in the JSON", Sealed("{\"text\":\"\xff\xfe\"}"), ClientErrorType::FailedParse},
        {"a member of the wrong type", Sealed(R"({"count":"three"})"), ClientErrorType::FailedParse},
        {"not an object", Sealed("[1,2]"), ClientErrorType::FailedParse},
        {"nested past the cap", Sealed(std::string(300, '[') + std::string(300, ']')),
         ClientErrorType::FailedParse},
    };
    for (auto& c : cases) EXPECT_EQ(c.type, Failure(c.answer)) << c.name;
}

TEST_F(DecoderTest, ConflictedHashIsLoggedInDebugModeOnly) {
    for (bool debug : {false, true}) {
        BasicConfig::SetDebugModeOverride(debug);
        // Clears what the previous pass logged, so each pass sees only its own output.
        ZelkDebug::BasicLogObject().Clear();
        Answer bad = Sealed("{}", std::string(64, 'Z'));
        EXPECT_EQ(ClientErrorType::InvalidResponseHash, Failure(bad));
        const std::string log = ZelkDebug::BasicLogObject().LogString();
        // One comparison covers both passes: the text must be found when debug is true and be
        // missing when it is false.
        EXPECT_EQ(debug, log.find("Conflicted Hash: [Server] != [Client]\n" + bad.headers.Get("ZelkFHASH") +
                                  "!=") != std::string::npos)
            << log;
    }
}

TEST_F(DecoderTest, TheKeyIsReadFromTheActivityAtDecodingTime) {
    const std::string sessionKey(64, 'S');
    // The decoder was built while the initial key was in place. Decoding with the new key, and
    // refusing the old one below, shows that it keeps no copy of the key.
    activity.Update(sessionKey, "sid-1", 5);
    EXPECT_EQ("hi", decoder->Decode(AsData(Sealed(R"({"text":"hi"})", sessionKey)))->Get<Greeting>()->text);
    EXPECT_EQ(ClientErrorType::InvalidResponseHash, Failure(Sealed("{}")));
}

TEST(DecodedDataTest, AnotherClassIsACastErrorAndAbsenceIsNull) {
    auto other = DecodedData::Create([](const DecodeTarget&) { return std::any(std::make_shared<int>(1)); });
    EXPECT_THROW(other->Get<Greeting>(), std::bad_any_cast);
    // Casting an empty std::any by value would throw just as a wrong type does, so Get has to
    // treat absence as a separate case to return null.
    auto none = DecodedData::Create([](const DecodeTarget&) { return std::any(); });
    EXPECT_EQ(nullptr, none->Get<Greeting>());
    EXPECT_EQ("[AnonymousDecodedData]", none->ToString());
}

}  // namespace
}  // namespace Zelk::Network
