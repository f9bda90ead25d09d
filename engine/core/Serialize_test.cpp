#include "engine/core/Serialize.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {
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
    r.inners = {{3}, {4}};
    std::string text = JsonUtility::ToJson(r);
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
