/*
 * Checks the key comparison, the line comparison and the parameter removal against exact output
 * strings, so a change of indentation, member order or tags shows up here. The last test covers
 * NetworkActivity, counting notifications while its state is updated and reset.
 */
#include "lib/network/JsonDiffAnalyzer.h"

#include <gtest/gtest.h>

#include "lib/network/NetworkActivity.h"

namespace Zelk::Network {
namespace {

TEST(JsonDiffAnalyzerTest, DiffKeyReportsMembersNotValues) {
    const auto d = JsonDiffAnalyzer::DiffKey(R"({"a":1,"b":{"c":1}})", R"({"b":{"c":2,"d":0},"e":true})");
    EXPECT_EQ(R"({"a":"-","b":{"d":"+"},"e":"+"})", d.dump());
    // The "m" arrays differ, yet leave no entry: the left one is empty, so there is no first
    // element to compare.
    const auto arrays =
        JsonDiffAnalyzer::DiffKey(R"({"l":[{"x":1}],"m":[]})", R"({"l":[{"y":1}],"m":[{"z":1}]})");
    EXPECT_EQ(R"({"l":{"x":"-","y":"+"}})", arrays.dump());
    EXPECT_EQ(
        "<color=white>{</color>\n<color=cyan>  \"a\": \"-\",</color>\n<color=white>  \"b\": {</color>\n"
        "<color=magenta>    \"d\": \"+\"</color>\n<color=white>  },</color>\n<color=magenta>  \"e\": "
        "\"+\"</color>\n"
        "<color=white>}</color>\n",
        JsonDiffAnalyzer::ToColoredString(d));
}

TEST(JsonDiffAnalyzerTest, DiffOfTheSameMembersInAnotherOrderIsAllWhite) {
    const std::string out = JsonDiffAnalyzer::Diff(R"({"b":1,"a":{"y":2,"x":[{"q":1,"p":2}]}})",
                                                   R"({"a":{"x":[{"p":2,"q":1}],"y":2},"b":1})");
    EXPECT_EQ(std::string::npos, out.find("cyan"));
    EXPECT_EQ(std::string::npos, out.find("magenta"));
    const std::string changed = JsonDiffAnalyzer::Diff(R"({"a":1,"b":2})", R"({"a":1,"b":3})");
    // The brace and the "a" line are equal neighbours and share one white tag, while the changed
    // value appears as a deletion followed by an insertion.
    EXPECT_EQ(
        "<color=white>{\n  \"a\": 1,</color>\n<color=cyan>  \"b\": 2</color>\n<color=magenta>  \"b\": "
        "3</color>\n"
        "<color=white>}</color>\n",
        changed);
    // "{" is cut short, so parsing throws before any lines are compared.
    EXPECT_THROW(JsonDiffAnalyzer::Diff("{", "{}"), nlohmann::json::exception);
}

TEST(JsonDiffAnalyzerTest, EssentialParametersLeaveTheData) {
    auto obj = JsonDiffAnalyzer::Json::parse(
        R"({"data":{"sessionid":"s","pwd":"p","shared_key":"k","url_update":"u","uid":"1","keep":1}})");
    EXPECT_EQ(R"({"data":{"keep":1}})", JsonDiffAnalyzer::ExcludeEssentialParam(obj).dump());
}

TEST(NetworkActivityTest, UpdateWithEmptyValuesChangesOnlyTheTimeAndStillNotifies) {
    NetworkActivity activity("initial");
    int heard = 0;
    auto sub = activity.AsObservable().Subscribe([&](NetworkActivity*) { ++heard; });
    EXPECT_EQ(0, heard);
    activity.Update("key2", "sid", 5);
    // The empty key and id leave "key2" and "sid" in force, but the time moves from 5 to 9 and the
    // observer is called a second time.
    activity.Update("", "", 9);
    EXPECT_EQ(2, heard);
    EXPECT_EQ("key2", activity.SharedKey());
    EXPECT_EQ("sid", activity.SessionId());
    EXPECT_EQ(9, activity.TimeStamp());
    // Unlike an Update with an empty id, Initialize does clear the session.
    activity.Initialize("initial");
    EXPECT_EQ(3, heard);
    EXPECT_EQ("", activity.SessionId());
    EXPECT_EQ(0, activity.TimeStamp());
    sub->Dispose();
}

}  // namespace
}  // namespace Zelk::Network
