/*
 * Checks that JsonUtility turns objects into JSON text and reads it back through the one Serialize
 * method each type supplies. The structs visit their fields with Archive::Field, so the same calls
 * serve writing and reading and fix both the key names and their order. FromJsonOverwrite changes
 * an existing object in place, so the tests read into default-constructed ones and use the
 * defaults to see which fields were left alone.
 */
#include "engine/core/Serialize.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {
// The default is 1 rather than 0, so a level that kept its default can be told from one that was
// zeroed.
struct Inner {
    int level = 1;
    void Serialize(Archive& ar) { ar.Field("level", level); }
};
enum class Mode { A, B, C };
struct Record {
    int stage = 1;
    float speed = 2.5f;
    bool on = true;
    std::string name = "x";
    Mode mode = Mode::B;
    Vector3 where{1, 2, 3};
    std::vector<int> list{1, 2};
    Inner inner;
    std::vector<Inner> inners;
    void Serialize(Archive& ar) {
        ar.Field("stage", stage);
        ar.Field("speed", speed);
        ar.Field("on", on);
        ar.Field("name", name);
        ar.Field("mode", mode);
        ar.Field("where", where);
        ar.Field("list", list);
        ar.Field("inner", inner);
        ar.Field("inners", inners);
    }
};
}  // namespace

TEST(JsonUtilityTest, RoundTripIsCompactAndKeyedByName) {
    Record r;
    r.stage = 7;
    // Levels 3 and 4 differ from the default of 1, so finding 4 after the round trip proves it
    // came from the text.
    r.inners = {{3}, {4}};
    std::string text = JsonUtility::ToJson(r);
    // No value in the record contains a space, so one found here could only come from formatting.
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_NE(text.find("\"stage\":7"), std::string::npos);
    Record back;
    ASSERT_TRUE(JsonUtility::FromJsonOverwrite(text, back));
    EXPECT_EQ(back.stage, 7);
    EXPECT_EQ(back.mode, Mode::B);
    ASSERT_EQ(back.inners.size(), 2u);
    EXPECT_EQ(back.inners[1].level, 4);
}

TEST(JsonUtilityTest, MissingFieldsKeepDefaultsAndBadTextFails) {
    Record r;
    ASSERT_TRUE(JsonUtility::FromJsonOverwrite(R"({"stage":3})", r));
    EXPECT_EQ(r.stage, 3);
    EXPECT_FLOAT_EQ(r.speed, 2.5f);
    std::string err;
    struct Case {
        const char* text;
    } cases[] = {{""}, {"[]"}, {"{\"stage\":"}, {"\"s\""}, {"{\"stage\":\"two\"}"}};
    for (auto& c : cases) {
        Record x;
        EXPECT_FALSE(JsonUtility::FromJsonOverwrite(c.text, x, &err)) << c.text;
        EXPECT_FALSE(err.empty());
    }
}

namespace {
// zeta is visited before alpha, so output sorted by key would differ from output in declaration
// order.
struct Base {
    std::string zeta = "z";
    int alpha = 1;
    void Serialize(Archive& ar) {
        ar.Field("zeta", zeta);
        ar.Field("alpha", alpha);
    }
};
struct Derived : Base {
    std::string mid = "m";
    Inner inner;
    void Serialize(Archive& ar) {
        // Passing the same archive to the base puts its fields first in one flat object, not in a
        // nested one.
        Base::Serialize(ar);
        ar.Field("mid", mid);
        ar.Field("inner", inner);
    }
};
struct Widths {
    int8_t i8 = 0;
    uint8_t u8 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    Mode mode = Mode::A;
    void Serialize(Archive& ar) {
        ar.Field("i8", i8);
        ar.Field("u8", u8);
        ar.Field("i32", i32);
        ar.Field("u32", u32);
        ar.Field("i64", i64);
        ar.Field("u64", u64);
        ar.Field("mode", mode);
    }
};
}  // namespace

TEST(JsonUtilityTest, MembersAreWrittenInDeclarationOrderBaseFirst) {
    Derived d;
    EXPECT_EQ(R"({"zeta":"z","alpha":1,"mid":"m","inner":{"level":1}})", JsonUtility::ToJson(d));
}

TEST(JsonUtilityTest, NullReadsAsTheFieldsDefault) {
    Record r;
    ASSERT_TRUE(JsonUtility::FromJsonOverwrite(
        R"({"stage":null,"name":null,"speed":null,"on":null,"mode":null,"where":null,"list":null,"inner":null,"inners":null})",
        r));
    EXPECT_EQ(1, r.stage);
    EXPECT_EQ("x", r.name);
    EXPECT_FLOAT_EQ(2.5f, r.speed);
    EXPECT_TRUE(r.on);
    EXPECT_EQ(Mode::B, r.mode);
    // Null leaves the default two elements in place; it does not empty the list.
    EXPECT_EQ(2u, r.list.size());
    EXPECT_EQ(1, r.inner.level);
    Record nested;
    ASSERT_TRUE(JsonUtility::FromJsonOverwrite(
        R"({"inner":{"level":null},"inners":[{"level":null},{"level":5}]})", nested));
    ASSERT_EQ(2u, nested.inners.size());
    // Elements read into a vector start as default Inner values, so a null level inside one gives
    // 1.
    EXPECT_EQ(1, nested.inners[0].level);
    EXPECT_EQ(5, nested.inners[1].level);
}

TEST(JsonUtilityTest, IntegersOutsideTheFieldsRangeAreRefused) {
    // The first row puts each integer field at one end of its range, and the refused rows mostly
    // step just past an end. A number with a fraction part of zero, such as 3.0, still counts as
    // an integer, while 3.5 does not. The mode value 4294967296 is 2^32, which would turn into 0
    // if it were cut to 32 bits instead of refused.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {R"({"i8":-128,"u8":255,"i32":-2147483648,"u32":4294967295,"i64":-9223372036854775808,"u64":18446744073709551615})",
         true},
        {R"({"i8":128})", false},
        {R"({"i8":-129})", false},
        {R"({"u8":256})", false},
        {R"({"u8":-1})", false},
        {R"({"i32":2147483648})", false},
        {R"({"u32":-1})", false},
        {R"({"u32":4294967296})", false},
        {R"({"i64":9223372036854775808})", false},
        {R"({"u64":-1})", false},
        {R"({"i32":3.0})", true},
        {R"({"i32":3.5})", false},
        {R"({"i32":1e300})", false},
        {R"({"i64":9.3e18})", false},
        {R"({"mode":4294967296})", false},
        {R"({"mode":2})", true},
    };
    for (const auto& c : cases) {
        Widths w;
        EXPECT_EQ(c.ok, JsonUtility::FromJsonOverwrite(c.text, w)) << c.text;
        if (!c.ok) {
            // A refused field keeps its value.
            EXPECT_EQ(0, w.i8);
            EXPECT_EQ(0u, w.u8);
            EXPECT_EQ(0, w.i32);
            EXPECT_EQ(0u, w.u32);
        }
    }
    // The loop looks only at the result for accepted rows, so the limits are read again here to
    // check the stored values.
    Widths w;
    ASSERT_TRUE(JsonUtility::FromJsonOverwrite(cases[0].text, w));
    EXPECT_EQ(-128, w.i8);
    EXPECT_EQ(255, w.u8);
    EXPECT_EQ(INT64_MIN, w.i64);
    // A double would round this value up to 2^64, so it survives only if the reader keeps all 64
    // bits.
    EXPECT_EQ(UINT64_MAX, w.u64);
}
