/*
 * Builds the avatar item catalogue in memory and turns it into JSON text. lines() makes ten
 * categories for sex 'w', then the same ten for 'm', composing most item names from the sex
 * letter, a category word and a number. text() takes such a list and writes one JSON object per
 * category line, numbering the items as it goes. Nothing is kept between calls, so the order of
 * lines and items alone decides the ids.
 */
#include "Catalogue.h"

#include <nlohmann/json.hpp>

namespace tovira::assets {

namespace {

std::string s(char sex) { return std::string(1, sex); }

// The type is the sex letter plus the word: 'w' and "hair" give "whair", and with thumb set the
// item whair_0001 gets the picture whair_0001.png.
Catalogue::Item model(char sex, const std::string& word, const std::string& name, const std::string& title, bool thumb = true)
{
    return {name, title, s(sex) + word, "model", thumb ? name + ".png" : ""};
}

}  // namespace

std::vector<Catalogue::Line> Catalogue::lines()
{
    std::vector<Line> out;
    for (char sex : {'w', 'm'}) {
        const bool w = sex == 'w';
        const std::string S = s(sex);
        Line hair{"hair", sex, {}};
        // The first row is for 'w', the second for 'm'. Item numbers start at 1, so the title for
        // number i sits at i - 1.
        const char* hairTitles[2][3] = {{"短发", "长发", "丸子头"}, {"短发", "飞机头", "刺猬头"}};
        for (int i = 1; i <= 3; ++i)
            hair.items.push_back(model(sex, "hair", S + "hair_000" + std::to_string(i), hairTitles[w ? 0 : 1][i - 1]));
        Line face{"face", sex, {}};
        const char* faceTitles[6] = {"圆脸", "鹅蛋脸", "宽脸", "瓜子脸", "方脸", "娃娃脸"};
        for (int i = 1; i <= 6; ++i)
            face.items.push_back(model(sex, "face", S + "face_000" + std::to_string(i), faceTitles[i - 1]));
        Line glasses{"glasses", sex, {}};
        glasses.items.push_back({S + "glasses_0001", w ? "粉框眼镜" : "黑框眼镜", S + "glasses", "glasses", S + "glasses_0001.png"});
        glasses.items.push_back({S + "glasses_0002", w ? "紫色墨镜" : "蓝色墨镜", S + "glasses", "glasses", S + "glasses_0002.png"});
        Line suit{"suit", sex, {}};
        suit.items.push_back(model(sex, "suit", S + "suit_0001", w ? "波点连衣裙" : "运动服"));
        suit.items.push_back(model(sex, "suit", S + "suit_5000", w ? "晚礼服" : "西装"));
        suit.items.push_back(model(sex, "suit", S + "suit_5001", w ? "运动套装" : "宇航服"));
        suit.items.push_back(model(sex, "suit", S + "suit_5002", w ? "工装连体衣" : "潜水服"));
        Line yifu{"yifu", sex, {}};
        yifu.items.push_back(model(sex, "yifu", S + "yifu_0001", "T恤"));
        // The sex letter goes in twice here, giving for example wyifu_wyifuT01_0001.
        yifu.items.push_back(model(sex, "yifu", S + "yifu_" + S + "yifuT01_0001", "条纹卫衣"));
        yifu.items.push_back(model(sex, "yifu", S + "yifu_" + S + "yifuT01_0002", "格子卫衣"));
        Line kuzi{"kuzi", sex, {}};
        kuzi.items.push_back(model(sex, "kuzi", S + "kuzi_0001", w ? "牛仔短裙" : "牛仔裤"));
        kuzi.items.push_back(model(sex, "kuzi", S + "kuzi_" + S + "kuziT01_0001", "短裤"));
        kuzi.items.push_back(model(sex, "kuzi", S + "kuzi_" + S + "kuziT01_0002", "格子短裤"));
        Line shoe{"shoe", sex, {}};
        shoe.items.push_back(model(sex, "shoe", S + "shoe_0001", "运动鞋"));
        shoe.items.push_back(model(sex, "shoe", S + "shoe_" + S + "shoeT01_0001", "棕色靴子"));
        shoe.items.push_back(model(sex, "shoe", S + "shoe_" + S + "shoeT01_0002", "红色靴子"));
        Line bg{"shinei", sex, {}};
        // Backgrounds carry no sex letter, so both sexes list the same three names; text() still
        // gives each listing its own id.
        bg.items.push_back({"bg_0001", "公园", "shinei", "background", "bg_0001.jpg"});
        bg.items.push_back({"bg_0002", "海滩", "shinei", "background", "bg_0002.jpg"});
        bg.items.push_back({"bg_0003", "星空", "shinei", "background", "bg_0003.jpg"});
        Line mocy{"mocy", sex, {}};
        mocy.items.push_back({S + "mocy_a000", "你好呀", S + "mocy", "motion", S + "mocy_a000.png"});
        mocy.items.push_back({S + "mocy_a001", "比心心", S + "mocy", "motion", S + "mocy_a001.png"});
        mocy.items.push_back({S + "mocy_b001", "一起跳舞", S + "mocy", "motion", ""});
        mocy.items.push_back({S + "mocy_b002", "跳起来", S + "mocy", "motion", S + "mocy_b002.png"});
        Line body{"body", sex, {}};
        body.items.push_back(model(sex, "body", S + "body_0001", "身体"));
        // This list fixes the output order within a sex. It holds pointers because elements of an
        // initializer list are const and could only be copied, not moved.
        for (Line* line : {&hair, &face, &glasses, &suit, &yifu, &kuzi, &shoe, &bg, &mocy, &body})
            out.push_back(std::move(*line));
    }
    return out;
}

std::string Catalogue::text(const std::vector<Line>& lines)
{
    std::string out;
    // Both counters run on across all lines, so an id is unique within one text. The 64 items from
    // lines() get ids 11 to 74.
    int id = 11;
    long long created = 1400000000;
    for (const auto& line : lines) {
        // ordered_json keeps keys in the order they are set; plain nlohmann::json would sort them
        // by name.
        nlohmann::ordered_json data = nlohmann::ordered_json::array();
        for (const auto& item : line.items) {
            nlohmann::ordered_json j;
            j["id"] = std::to_string(id++);
            j["name"] = item.name;
            j["title"] = item.title;
            j["prices"] = "0";
            j["body"] = "0";
            j["level"] = "1";
            j["create_time"] = std::to_string(created++);
            j["type"] = item.itemType;
            j["bigtype"] = item.bigtype;
            j["bz_click"] = "0";
            j["is_app"] = "1";
            j["src"] = item.src;
            j["word"] = "";
            data.push_back(j);
        }
        nlohmann::ordered_json j;
        j["type"] = line.type;
        j["sex"] = std::string(1, line.sex);
        j["status"] = "y";
        j["total"] = std::to_string(line.items.size());
        j["data"] = data;
        // The separator goes before every object but the first, so an empty list gives an empty
        // text. dump() without an indent stays on one line, as newlines inside strings are
        // escaped.
        if (!out.empty())
            out += '\n';
        out += j.dump();
    }
    return out;
}

}  // namespace tovira::assets
