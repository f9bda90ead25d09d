/*
 * Compares two JSON texts in two separate ways and renders the outcome as colour-tagged lines.
 * DiffKey walks both objects recursively and builds a JSON object of "+" and "-" marks, which
 * ToColoredString prints and colours by those marks. Diff instead normalizes both texts so that
 * member order stops mattering, splits them into lines and colours each run of deleted, inserted
 * or equal lines. Text given to DiffKey, Normalize or Diff must hold an object at its top level.
 */
#include "lib/network/JsonDiffAnalyzer.h"

#include <dtl/dtl.hpp>

#include <algorithm>

#include "engine/base/JsonParse.h"

namespace Zelk::Network {

namespace {
using Json = JsonDiffAnalyzer::Json;

// A failed parse comes back as a discarded value, so the text is parsed again just to raise the
// library's exception. Valid JSON that is no object, such as [1], throws a type_error instead.
Json ParseObject(std::string_view text) {
    Json value = Engine::ParseJson<Json>(text);
    if (value.is_discarded()) value = Json::parse(text);  // throws with the parser's reason
    if (!value.is_object()) throw Json::type_error::create(302, "a JSON object was expected", nullptr);
    return value;
}

// Each line keeps its line feed, so joining the result restores the text: "a\nb" gives "a\n" and
// "b". An empty text gives no lines.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        const size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        lines.emplace_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
}  // namespace

Json JsonDiffAnalyzer::DiffKey(const std::string& left, const std::string& right) {
    return DiffKey(ParseObject(left), ParseObject(right));
}

// Marks for members found only in right come last. A member on both sides whose kinds differ, say
// 1 against {}, gets no mark, and equal key sets give an empty object.
Json JsonDiffAnalyzer::DiffKey(const Json& left, const Json& right) {
    Json result = Json::object();
    for (auto it = left.begin(); it != left.end(); ++it) {
        auto other = right.find(it.key());
        if (other == right.end()) {
            result[it.key()] = "-";
        } else if (it->is_object() && other->is_object()) {
            Json d = DiffKey(*it, *other);
            if (!d.empty()) result[it.key()] = d;
        } else if (it->is_array() && other->is_array() && !it->empty() && !other->empty() &&
                   it->front().is_object() && other->front().is_object()) {
            Json d = DiffKey(it->front(), other->front());
            if (!d.empty()) result[it.key()] = d;
        }
    }
    for (auto it = right.begin(); it != right.end(); ++it) {
        if (!left.contains(it.key())) result[it.key()] = "+";
    }
    return result;
}

Json& JsonDiffAnalyzer::ExcludeEssentialParam(Json& obj) {
    // The contains test comes first because operator[] on a mutable object would insert a null
    // "data".
    if (obj.is_object() && obj.contains("data") && obj["data"].is_object()) {
        for (const char* name : {"sessionid", "pwd", "shared_key", "url_update", "uid"})
            obj["data"].erase(name);
    }
    return obj;
}

std::string JsonDiffAnalyzer::ToColoredString(const Json& obj) {
    std::string out;
    for (std::string line : Lines(obj.dump(2))) {
        if (!line.empty() && line.back() == '\n') line.pop_back();
        // A member followed by another ends in a comma, hence two endings for each mark.
        const char* tag = EndsWith(line, "\"+\"") || EndsWith(line, "\"+\",")   ? "<color=magenta>"
                          : EndsWith(line, "\"-\"") || EndsWith(line, "\"-\",") ? "<color=cyan>"
                                                                                : "<color=white>";
        out += tag;
        out += line;
        out += "</color>\n";
    }
    return out;
}

std::string JsonDiffAnalyzer::Normalize(std::string_view json) {
    return Normalize(ParseObject(json)).dump(2);
}

// Only object members are sorted; array elements keep their order. Json remembers insertion order,
// so adding the sorted names in turn fixes the printed order: {"b":1,"a":2} becomes {"a":2,"b":1}.
Json JsonDiffAnalyzer::Normalize(const Json& value) {
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& item : value) {
            if (item.is_object() || item.is_array())
                out.push_back(Normalize(item));
            else if (item.is_primitive())
                out.push_back(item);
        }
        return out;
    }
    if (!value.is_object()) return value;
    std::vector<std::string> names;
    for (auto it = value.begin(); it != value.end(); ++it) names.push_back(it.key());
    std::sort(names.begin(), names.end());
    Json out = Json::object();
    for (const std::string& name : names) {
        const Json& v = value[name];
        if (v.is_object() || v.is_array())
            out[name] = Normalize(v);
        else if (v.is_primitive())
            out[name] = v;
    }
    return out;
}

std::vector<JsonDiffAnalyzer::DiffItem> JsonDiffAnalyzer::DiffLineMode(std::string_view text1,
                                                                       std::string_view text2) {
    const std::vector<std::string> a = Lines(text1), b = Lines(text2);
    dtl::Diff<std::string, std::vector<std::string>> diff(a, b);
    diff.compose();
    std::vector<DiffItem> items;
    for (const auto& [line, info] : diff.getSes().getSequence()) {
        const Operation op = info.type == dtl::SES_DELETE ? Operation::Delete
                             : info.type == dtl::SES_ADD  ? Operation::Insert
                                                          : Operation::Equal;
        // Neighbouring lines with one operation join into one item: "x\na\nb\n" against
        // "x\na\nc\n" gives Equal "x\na\n", Delete "b\n", Insert "c\n".
        if (!items.empty() && items.back().operation == op) {
            items.back().text += line;
        } else {
            items.push_back({op, line});
        }
    }
    return items;
}

std::string JsonDiffAnalyzer::Diff(std::string_view beforeJson, std::string_view afterJson) {
    std::string out;
    // The items own copies of their lines, so they do not depend on the temporary normalized
    // texts.
    for (const DiffItem& item : DiffLineMode(Normalize(beforeJson), Normalize(afterJson))) {
        out += item.operation == Operation::Delete   ? "<color=cyan>"
               : item.operation == Operation::Insert ? "<color=magenta>"
                                                     : "<color=white>";
        // Line feeds at the ends go because the closing tag brings its own; those inside a run
        // stay, so several lines can share one tag.
        std::string_view text = item.text;
        while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
        while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        out += text;
        out += "</color>\n";
    }
    return out;
}

}  // namespace Zelk::Network
